// GRVHTTPFetchHistory: what a fetcher service remembers across its fetches: the entity tags of
// earlier GET replies (to make a repeated GET conditional), optionally their bodies (to answer a
// 304), and the service's cookie jar.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/http_url_response.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url_request.h"
#include "src/transport/grv_cookie_storage.h"
#include "src/transport/grv_url_cache.h"

// What a fetcher asks of its history. Implementations are called from fetchers' threads and must
// be thread-safe.
class GRVHTTPFetchHistoryProtocol {
 public:
  virtual ~GRVHTTPFetchHistoryProtocol() = default;
  // Before sending: makes a GET conditional when an entity tag is remembered for it.
  virtual void updateRequest(ns::URLRequest& request, bool isHTTPGet) = 0;
  virtual bool shouldCacheETaggedData() const = 0;
  // The remembered body for the request, to stand in for a 304 reply; nullopt when none.
  virtual std::optional<ns::Data> cachedDataForRequest(const ns::URLRequest& request) = 0;
  // The jar of the fetcher cookie method "fetch history"; may be nullptr.
  virtual std::shared_ptr<GRVCookieStorageProtocol> cookieStorage() const = 0;
  // After a reply: remembers or forgets the request's entity tag. downloadedData is nullopt when
  // the body went to a file.
  virtual void updateFetchHistoryWithRequest(const ns::URLRequest& request, const ns::HTTPURLResponse& response,
                                             const std::optional<ns::Data>& downloadedData) = 0;
  virtual void removeCachedDataForRequest(const ns::URLRequest& request) = 0;
};

// The entity-tag memory and cookie jar that a fetcher service shares among its fetchers.
//
// The default history (as every service of the application uses it) remembers no entity tags, so
// only its cookie jar is active. shouldRememberETags makes each repeated GET carry
// "If-None-Match"; shouldCacheETaggedData also keeps the bodies, so that a 304 can be answered
// with the remembered body. Turning either off drops what was remembered.
// Ownership: held by shared_ptr by the service and each fetcher it made. Threads: every method may
// be called from any thread; updates and data operations run under the history's lock.
// Failure: nothing here fails; an unknown request simply has no entity tag and no data.
class GRVHTTPFetchHistory : public ns::Object, public GRVHTTPFetchHistoryProtocol {
  NS_DECLARE_CLASS(GRVHTTPFetchHistory)

 public:
  // A 1,048,576-byte ETag cache, nothing remembered, a new jar.
  GRVHTTPFetchHistory();
  // Sets the cache's capacity and both flags to shouldCacheETaggedData.
  GRVHTTPFetchHistory(uint32_t memoryCapacity, bool shouldCacheETaggedData);

  void updateRequest(ns::URLRequest& request, bool isHTTPGet) override;
  void updateFetchHistoryWithRequest(const ns::URLRequest& request, const ns::HTTPURLResponse& response,
                                     const std::optional<ns::Data>& downloadedData) override;
  // The remembered "Etag" of the request's reply; marks the entry reserved (its 304 may follow).
  std::optional<std::string> cachedETagForRequest(const ns::URLRequest& request);
  // Also clears the entry's reservation.
  std::optional<ns::Data> cachedDataForRequest(const ns::URLRequest& request) override;
  void removeCachedDataForRequest(const ns::URLRequest& request) override;
  void clearETaggedDataCache();
  // Clears the ETag cache, then every cookie of the jar.
  void clearHistory();
  void removeAllCookies();

  bool shouldRememberETags() const;
  // Turning it off (from on) clears the ETag cache.
  void setShouldRememberETags(bool remember);
  bool shouldCacheETaggedData() const override;
  // On also turns shouldRememberETags on; off (from on) clears the ETag cache.
  void setShouldCacheETaggedData(bool cache);

  uint32_t memoryCapacity() const { return etaggedDataCache_->memoryCapacity(); }
  void setMemoryCapacity(uint32_t capacity) { etaggedDataCache_->setMemoryCapacity(capacity); }
  const std::shared_ptr<GRVURLCache>& etaggedDataCache() const { return etaggedDataCache_; }

  std::shared_ptr<GRVCookieStorageProtocol> cookieStorage() const override;
  std::shared_ptr<GRVCookieStorage> cookieJar() const;
  void setCookieStorage(std::shared_ptr<GRVCookieStorage> storage);

 private:
  mutable std::recursive_mutex mutex_;
  const std::shared_ptr<GRVURLCache> etaggedDataCache_;
  bool shouldRememberETags_ = false;
  bool shouldCacheETaggedData_ = false;
  std::shared_ptr<GRVCookieStorage> cookieStorage_;
};
