// GRVHTTPFetcherService: makes fetchers that share one set of settings, one fetch history and one
// cookie jar, and limits how many of them run at once against the same host.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_credential.h"
#include "platform/foundation/url_request.h"
#include "src/transport/grv_http_fetch_history.h"
#include "src/transport/grv_http_fetcher.h"

// The fetcher factory and per-host admission of a group of fetchers.
//
// Each fetcher made here carries the service's history, delegate queue, run-loop modes, cookie
// method, credentials, background flag and authorizer, and the service itself. At begin a fetcher
// asks for admission: it runs when its host has fewer than maxRunningFetchersPerHost running
// fetchers (0: no limit), otherwise it waits in the host's list. When a running fetcher stops, the
// waiting fetcher with the lowest servicePriority (the earliest among equals) starts, on the
// thread that began it (at once when it has a delegate queue). A URL without a host is never
// tracked or limited. Fetchers are started and stopped only after the service's lock is released,
// so a fetcher that stops at once (a failed begin) cannot deadlock the service.
// Ownership: held by shared_ptr. A tracked fetcher is held by the service's lists and holds the
// service in turn, until it stops.
// Threads: every method may be called from any thread; the lists and settings are under the
// service's lock.
// Failure: nothing here fails; a fetcher that cannot begin reports through its own callbacks and
// releases its place.
class GRVHTTPFetcherService : public ns::Object, public GRVHTTPFetcherServiceProtocol {
  NS_DECLARE_CLASS(GRVHTTPFetcherService)

 public:
  using HostLists = std::map<std::string, std::vector<std::shared_ptr<GRVHTTPFetcher>>>;
  // Makes a fetcher of some class for a request (nullopt: a URL text that did not parse).
  using FetcherClass = std::function<std::shared_ptr<GRVHTTPFetcher>(std::optional<ns::URLRequest> request)>;

  static constexpr uint32_t kDefaultMaxRunningFetchersPerHost = 10;

  template <class T>
  static FetcherClass fetcherClass() {
    return [](std::optional<ns::URLRequest> request) { return std::make_shared<T>(std::move(request)); };
  }

  // No limit changes, a new history (1,048,576-byte ETag cache, ETags off), cookie method 1.
  GRVHTTPFetcherService();
  ~GRVHTTPFetcherService() override;

  // --- Making fetchers.
  std::shared_ptr<GRVHTTPFetcher> fetcherWithRequest(const ns::URLRequest& request,
                                                     const FetcherClass& fetcherClass);
  std::shared_ptr<GRVHTTPFetcher> fetcherWithRequest(const ns::URLRequest& request) override;
  std::shared_ptr<GRVHTTPFetcher> fetcherWithURL(const ns::URL& url);
  // A text that is not a URL gives a fetcher that fails to begin.
  std::shared_ptr<GRVHTTPFetcher> fetcherWithURLString(std::string_view text);

  // --- Admission (called by the fetchers).
  bool fetcherShouldBeginFetching(const std::shared_ptr<GRVHTTPFetcher>& fetcher) override;
  void fetcherDidStop(const std::shared_ptr<GRVHTTPFetcher>& fetcher) override;
  bool isDelayingFetcher(const GRVHTTPFetcher& fetcher) const override;
  // Begin without admission, or stop, on the fetcher's start thread.
  void startFetcher(const std::shared_ptr<GRVHTTPFetcher>& fetcher);
  void stopFetcher(const std::shared_ptr<GRVHTTPFetcher>& fetcher);

  // --- Counting and finding.
  size_t numberOfFetchers() const;  // running plus waiting
  size_t numberOfRunningFetchers() const;
  size_t numberOfDelayedFetchers() const;
  // Running ones first, then waiting ones, whose request URL is url; empty when url has no host.
  std::vector<std::shared_ptr<GRVHTTPFetcher>> issuedFetchersWithRequestURL(const ns::URL& url) const;
  // Stops every waiting fetcher, then every running one; none of the waiting ones starts.
  void stopAllFetchers();
  // Pumps the current run loop (on the main thread, or without a delegate queue) or sleeps in
  // 1 ms steps until no fetcher is held or timeout real seconds passed; whether none is held.
  bool waitForCompletionOfAllFetchersWithTimeout(double timeout);

  // --- The history's switches.
  bool shouldCacheETaggedData() const;
  void setShouldCacheETaggedData(bool cache);
  uint32_t ETaggedDataCacheCapacity() const;
  void setETaggedDataCacheCapacity(uint32_t capacity);
  bool shouldRememberETags() const;
  void setShouldRememberETags(bool remember);
  void clearETaggedDataCache();
  // Clears the ETag cache, then every cookie of the history's jar.
  void clearHistory();

  // --- Settings handed to each new fetcher.
  uint32_t maxRunningFetchersPerHost() const { return maxRunningFetchersPerHost_.load(); }
  void setMaxRunningFetchersPerHost(uint32_t max) { maxRunningFetchersPerHost_ = max; }
  std::shared_ptr<GRVHTTPFetchHistory> fetchHistory() const;
  void setFetchHistory(std::shared_ptr<GRVHTTPFetchHistory> history);
  std::shared_ptr<ns::OperationQueue> delegateQueue() const override;
  void setDelegateQueue(std::shared_ptr<ns::OperationQueue> queue) override;
  std::vector<std::string> runLoopModes() const;
  void setRunLoopModes(std::vector<std::string> modes);
  // "User-Agent" for requests that have none; empty: none set.
  std::string userAgent() const;
  void setUserAgent(std::string userAgent);
  // The request time-out when above 0.
  double timeout() const;
  void setTimeout(double seconds);
  std::optional<ns::URLCredential> credential() const;
  void setCredential(std::optional<ns::URLCredential> credential);
  std::optional<ns::URLCredential> proxyCredential() const;
  void setProxyCredential(std::optional<ns::URLCredential> credential);
  int cookieStorageMethod() const { return cookieStorageMethod_.load(); }
  void setCookieStorageMethod(int method) { cookieStorageMethod_ = method; }
  bool shouldFetchInBackground() const { return shouldFetchInBackground_.load(); }
  void setShouldFetchInBackground(bool value) { shouldFetchInBackground_ = value; }
  std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer() const;
  // Detaches the previous authorizer from this service and attaches the new one.
  void setAuthorizer(std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer);

  // --- The lists themselves (snapshots), and replacing them.
  HostLists runningHosts() const;
  void setRunningHosts(HostLists hosts);
  HostLists delayedHosts() const;
  void setDelayedHosts(HostLists hosts);

 private:
  std::shared_ptr<GRVHTTPFetcherServiceProtocol> selfAsService();
  // Hands the service's settings to a new fetcher.
  std::shared_ptr<GRVHTTPFetcher> configureFetcher(std::shared_ptr<GRVHTTPFetcher> fetcher);
  static size_t countLocked(const HostLists& lists);

  mutable std::mutex mutex_;
  HostLists delayedHosts_;
  HostLists runningHosts_;
  std::atomic<uint32_t> maxRunningFetchersPerHost_{kDefaultMaxRunningFetchersPerHost};
  std::shared_ptr<GRVHTTPFetchHistory> fetchHistory_;
  std::shared_ptr<ns::OperationQueue> delegateQueue_;
  std::vector<std::string> runLoopModes_;
  std::string userAgent_;
  double timeout_ = 0;
  std::optional<ns::URLCredential> credential_;
  std::optional<ns::URLCredential> proxyCredential_;
  std::atomic<int> cookieStorageMethod_{kGRVHTTPFetcherCookieStorageMethodFetchHistory};
  std::atomic<bool> shouldFetchInBackground_{false};
  std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer_;
};
