// GRVHTTPManager: the application's one HTTP client, over two fetcher services, with a response
// cache for GET replies in the named store "networkCache" and a three-valued network status.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"
#include "src/storage/level_db.h"
#include "src/transport/reachability.h"
#include "src/transport/grv_http_fetcher.h"
#include "src/transport/grv_http_fetcher_service.h"
#include "src/transport/grv_http_result.h"

// The process-wide HTTP client.
//
// Requests: each request method makes a fetcher on the ordinary service (at most 10 running per
// host), sets its priority, time-out and body, and starts it; it returns the fetcher. With a body
// the request is a POST carrying the caller's headers (a form dictionary is sent as
// application/x-www-form-urlencoded, keys and values percent-encoded); without one it is a GET and
// the caller's headers are not applied.
// Response cache, keyed by the URL text as the caller gave it: cacheTime above 0 answers from an
// unexpired cached reply first; 0 stores without expiry and reads nothing; below 0 removes the
// entry and reads nothing. Only GET replies with a body and a 2xx status are stored.
// Completions: a network answer (success or failure) reaches the completion block, then the
// owner's selector, on the main thread, always with a GRVHTTPResult. A cache hit is answered on
// the calling thread before the method returns, and the fetcher is then left unstarted.
// Reachability: a monitor of a probe host, started at creation; reachabilityStatus is 0 no
// network, 1 Wi-Fi, 2 cellular, kept from the monitor's change notification, and the change
// block is called where that notification is posted (the main thread).
// Ownership: shareInstance() makes the one instance, which lives until resetForTesting(). A fetch
// holds its owner and blocks until its completion has run.
// Threads: the request methods may be called from any thread (the application calls them from the
// main thread); the main thread must run its loop for network answers to arrive.
class GRVHTTPManager : public ns::Object {
  NS_DECLARE_CLASS(GRVHTTPManager)

 public:
  using CompletionBlock = std::function<void(const std::shared_ptr<GRVHTTPResult>& result, const ns::ErrorPtr& error)>;
  // A selector called on the owner after the completion block.
  using CompletionHandle =
      std::function<void(ns::Object& owner, const std::shared_ptr<GRVHTTPResult>& result, const ns::ErrorPtr& error)>;
  using CompleteDownloadBlock = std::function<void(const ns::ErrorPtr& error)>;
  using CompleteDownloadHandle = std::function<void(ns::Object& owner, const ns::ErrorPtr& error)>;
  // (bytes done, bytes in all); the total is -1 when unknown.
  using DataLengthBlock = std::function<void(int64_t done, int64_t total)>;
  using ReachabilityStatusBlock = std::function<void(int status)>;
  // Host name to the host text that replaces it.
  using HostDictionary = std::map<std::string, std::string>;

  static constexpr const char* kCacheDatabaseName = "networkCache";
  // The host whose reachability stands for "the network".
  static constexpr const char* kProbeHost = "www.example.com";
  static constexpr const char* kUploadBoundary = "0xLhTaLbOkNdArZ";

  template <class T>
  static CompletionHandle selector(void (T::*method)(const std::shared_ptr<GRVHTTPResult>&, const ns::ErrorPtr&));
  template <class T>
  static CompleteDownloadHandle selector(void (T::*method)(const ns::ErrorPtr&));

  static std::shared_ptr<GRVHTTPManager> shareInstance();
  // Stops every fetch and the monitor and forgets the instance; the next shareInstance() makes a
  // fresh one (with the reachability provider installed at that time).
  static void resetForTesting();

  // GET with a 60 s time-out on cellular, 10 s otherwise; no cache, priority 0.
  static std::shared_ptr<GRVHTTPFetcher> simpleGet(const std::string& url, CompletionBlock completionBlock);
  // Form POST with a 60 s time-out; no cache, priority 0.
  static std::shared_ptr<GRVHTTPFetcher> simplePost(const std::string& url, const ns::Dictionary& postInfo,
                                                    CompletionBlock completionBlock);

  // --- Requests. A URL text that does not parse still gives a fetcher; its failure comes back
  // through the completion.
  std::shared_ptr<GRVHTTPFetcher> fetchWithURL(const std::string& url, std::optional<ns::Data> postData,
                                               double timeoutInterval, std::optional<ns::HTTPHeaderFields> headers,
                                               std::shared_ptr<ns::Object> owner, double cacheTime,
                                               int fetcherPriority, CompletionHandle comletionHandle,
                                               CompletionBlock completionBlock);
  std::shared_ptr<GRVHTTPFetcher> fetchWithURLPostInfo(const std::string& url, std::optional<ns::Dictionary> postInfo,
                                                       double timeoutInterval,
                                                       std::optional<ns::HTTPHeaderFields> headers,
                                                       std::shared_ptr<ns::Object> owner, double cacheTime,
                                                       int fetcherPriority, CompletionHandle comletionHandle,
                                                       CompletionBlock completionBlock);

  // Downloads to path on the download service. An existing file at path is resumed: the request
  // asks for the bytes from its length on, a 206 reply is appended to it and a 200 reply replaces
  // it. Progress counts the bytes already there.
  std::shared_ptr<GRVHTTPFetcher> downloadWithURL(const std::string& url, std::optional<ns::Dictionary> postInfo,
                                                  double timeoutInterval, std::optional<ns::HTTPHeaderFields> headers,
                                                  std::shared_ptr<ns::Object> owner, const std::string& path,
                                                  DataLengthBlock receiveDataLengthBlock,
                                                  CompleteDownloadHandle completeDownloadHandle,
                                                  CompleteDownloadBlock completeDownloadBlock);
  // Uploads the file at path with the form entries as one multipart/form-data POST on the download
  // service. A file that cannot be read fails the upload (on the main thread) without sending.
  std::shared_ptr<GRVHTTPFetcher> uploadWithURL(const std::string& url, std::optional<ns::Dictionary> postInfo,
                                                double timeoutInterval, std::optional<ns::HTTPHeaderFields> headers,
                                                std::shared_ptr<ns::Object> owner, const std::string& fileKey,
                                                const std::string& fileName, const std::string& path,
                                                DataLengthBlock sendDataLengthBlock,
                                                CompletionHandle completeUploadHandle,
                                                CompletionBlock completeUploadBlock);

  // The multipart body uploadWithURL sends.
  static ns::Data multipartBody(const ns::Dictionary& postInfo, const std::string& fileKey,
                                const std::string& fileName, const ns::Data& file);
  // The form text: "key=value" pairs in the dictionary's order joined by "&", each side
  // percent-encoded as a form field.
  static std::string formText(const ns::Dictionary& postInfo);

  // --- Fetchers on either service, with globalQueue as their delegate queue.
  std::shared_ptr<GRVHTTPFetcher> getCustomFetcherWithURL(const std::string& url);
  std::shared_ptr<GRVHTTPFetcher> getDownloadFetcherWithURL(const std::string& url);

  // --- Cancelling; none reports to the cancelled fetches' completions.
  void cancelFetcherWithURL(const std::string& url);
  void cancelDownloadAndUploadFetcher();
  void cancelAllFetcher();
  // Keeps only the ordinary service's negative-priority fetches.
  void cancelOnlyExceptHighPriorityFetcher();

  // --- The response cache.
  std::shared_ptr<LevelDB> cacheDatabase();
  int64_t cacheSize();
  // Closes the store and deletes its directory.
  void cleanAllCache();
  void cleanExpiredCache();

  // --- Reachability.
  int reachabilityStatus() const { return reachabilityStatus_.load(); }
  bool isNetWorkOK() const { return isNetWorkOK_.load(); }
  void setReachabilityStatusChangeBlock(ReachabilityStatusBlock block);
  // Calls block with reachabilityStatus on the main queue after 1 ms.
  void networkStatus(ReachabilityStatusBlock block);
  const std::shared_ptr<Reachability>& fetcherReachability() const { return fetcherReachability_; }

  // --- Host map, applied to every request before it starts.
  std::optional<HostDictionary> hostDictionary() const;
  void setHostDictionary(std::optional<HostDictionary> hosts);
  // When the URL's host is in the map: the URL with only its host replaced, and a "Host" field
  // naming the original host. Otherwise request unchanged.
  ns::URLRequest addHostToRequest(const ns::URLRequest& request) const;

  const std::shared_ptr<ns::OperationQueue>& globalQueue() const { return globalQueue_; }
  const std::shared_ptr<ns::OperationQueue>& downloadQueue() const { return downloadQueue_; }
  const std::shared_ptr<GRVHTTPFetcherService>& fetcherService() const { return fetcherService_; }
  const std::shared_ptr<GRVHTTPFetcherService>& downloadService() const { return downloadService_; }

  struct Passkey {
   private:
    friend class GRVHTTPManager;
    Passkey() = default;
  };
  explicit GRVHTTPManager(Passkey);
  ~GRVHTTPManager() override;

 private:
  void start();
  void stop();
  void reachabilityChanged();
  // Sets the body, headers and default Content-Type; body may be empty of value (no body).
  void applyBody(GRVHTTPFetcher& fetcher, const std::optional<ns::Data>& body,
                 const std::optional<ns::HTTPHeaderFields>& headers);
  void setTimeout(GRVHTTPFetcher& fetcher, double timeoutInterval);
  void applyHostMap(GRVHTTPFetcher& fetcher) const;
  std::shared_ptr<GRVHTTPFetcher> beginWithCustomFetcher(const std::shared_ptr<GRVHTTPFetcher>& fetcher,
                                                         std::shared_ptr<ns::Object> owner, double cacheTime,
                                                         CompletionHandle comletionHandle,
                                                         CompletionBlock completionBlock);
  // The result of a finished fetch: the request as sent, the response and the body.
  static std::shared_ptr<GRVHTTPResult> resultOfFetch(const GRVHTTPFetcher& fetcher,
                                                      const std::optional<ns::Data>& data);
  // Runs on the main thread after a network answer.
  void finishFetch(const std::shared_ptr<GRVHTTPResult>& result, const std::string& cacheKey, double cacheTime,
                   bool cacheable, const ns::ErrorPtr& error);

  std::shared_ptr<ns::OperationQueue> globalQueue_;
  std::shared_ptr<ns::OperationQueue> downloadQueue_;
  std::shared_ptr<GRVHTTPFetcherService> fetcherService_;
  std::shared_ptr<GRVHTTPFetcherService> downloadService_;
  std::shared_ptr<Reachability> fetcherReachability_;
  std::atomic<bool> isNetWorkOK_{false};
  std::atomic<int> reachabilityStatus_{0};

  mutable std::mutex mutex_;
  std::optional<HostDictionary> hostDictionary_;
  ReachabilityStatusBlock reachabilityStatusBlock_;
  std::weak_ptr<LevelDB> cacheDatabase_;
};

template <class T>
GRVHTTPManager::CompletionHandle GRVHTTPManager::selector(void (T::*method)(const std::shared_ptr<GRVHTTPResult>&,
                                                                            const ns::ErrorPtr&)) {
  return [method](ns::Object& owner, const std::shared_ptr<GRVHTTPResult>& result, const ns::ErrorPtr& error) {
    if (auto* target = dynamic_cast<T*>(&owner)) (target->*method)(result, error);
  };
}

template <class T>
GRVHTTPManager::CompleteDownloadHandle GRVHTTPManager::selector(void (T::*method)(const ns::ErrorPtr&)) {
  return [method](ns::Object& owner, const ns::ErrorPtr& error) {
    if (auto* target = dynamic_cast<T*>(&owner)) (target->*method)(error);
  };
}
