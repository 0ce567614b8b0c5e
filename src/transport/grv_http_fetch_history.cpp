/*
 * Remembers, per request, the last successful reply that carried an Etag, in a GRVURLCache, and
 * hands that tag back so the next identical GET carries If-None-Match. A fetcher calls
 * updateRequest before sending and updateFetchHistoryWithRequest after the reply, which stores,
 * keeps or drops the entry; on a 304 it reads the body back with cachedDataForRequest. Reading a
 * tag marks the entry reserved with the current date, and reading its data clears that mark. The
 * flags and the jar are guarded by one recursive lock, so locked methods may call each other.
 */
#include "src/transport/grv_http_fetch_history.h"

NS_DEFINE_CLASS(GRVHTTPFetchHistory, ns::Object)

GRVHTTPFetchHistory::GRVHTTPFetchHistory() : GRVHTTPFetchHistory(GRVURLCache::kDefaultMemoryCapacity, false) {}

// Both flags take the one argument, so a history that caches bodies also remembers tags, and false
// leaves both off.
GRVHTTPFetchHistory::GRVHTTPFetchHistory(uint32_t memoryCapacity, bool shouldCacheETaggedData)
    : etaggedDataCache_(std::make_shared<GRVURLCache>(memoryCapacity)),
      shouldRememberETags_(shouldCacheETaggedData),
      shouldCacheETaggedData_(shouldCacheETaggedData),
      cookieStorage_(std::make_shared<GRVCookieStorage>()) {}

void GRVHTTPFetchHistory::updateRequest(ns::URLRequest& request, bool isHTTPGet) {
  std::lock_guard lock(mutex_);
  // When off, the request is left exactly as it was, cache policy included.
  if (!shouldRememberETags_) return;
  // Conditional requests are ours to make; the platform's own cache must not answer them.
  request.setCachePolicy(ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData);
  // A non-GET request gets the cache policy but never a conditional header.
  if (!isHTTPGet) return;
  if (request.valueForHTTPHeaderField("If-None-Match")) {
    // The caller manages its own entity tag; ours would only go stale.
    etaggedDataCache_->removeCachedResponseForRequest(request);
    return;
  }
  // cachedETagForRequest takes the same recursive lock again on this thread and marks the entry
  // reserved.
  if (auto etag = cachedETagForRequest(request)) request.setValue(*etag, "If-None-Match");
}

void GRVHTTPFetchHistory::updateFetchHistoryWithRequest(const ns::URLRequest& request,
                                                        const ns::HTTPURLResponse& response,
                                                        const std::optional<ns::Data>& downloadedData) {
  std::lock_guard lock(mutex_);
  // A reply with no header fields at all leaves any remembered entry untouched.
  if (!shouldRememberETags_ || response.allHeaderFields().empty()) return;
  const int status = response.statusCode();
  if (status == 304) return;  // the remembered entry stands
  const auto etag = response.valueForHTTPHeaderField("Etag");
  // Only a reply below 300 that has an Etag is stored (for example a 200 with one); a 404 with an
  // Etag, any other 3xx, or a 200 without one removes the entry instead.
  if (etag && status < 300) {
    auto entry = std::make_shared<GRVCachedURLResponse>(
        response, shouldCacheETaggedData_ ? downloadedData : std::optional<ns::Data>());
    etaggedDataCache_->storeCachedResponse(entry, request);
  } else {
    etaggedDataCache_->removeCachedResponseForRequest(request);
  }
}

std::optional<std::string> GRVHTTPFetchHistory::cachedETagForRequest(const ns::URLRequest& request) {
  std::lock_guard lock(mutex_);
  auto entry = etaggedDataCache_->cachedResponseForRequest(request);
  if (!entry) return std::nullopt;
  auto etag = entry->response().valueForHTTPHeaderField("Etag");
  // An entry whose response lacks an Etag gives nullopt and is not reserved.
  if (etag) entry->setReservationDate(ns::Date::now());
  return etag;
}

std::optional<ns::Data> GRVHTTPFetchHistory::cachedDataForRequest(const ns::URLRequest& request) {
  std::lock_guard lock(mutex_);
  auto entry = etaggedDataCache_->cachedResponseForRequest(request);
  if (!entry) return std::nullopt;
  entry->setReservationDate(std::nullopt);
  // The data is nullopt when the entry was stored without a body.
  return entry->data();
}

void GRVHTTPFetchHistory::removeCachedDataForRequest(const ns::URLRequest& request) {
  std::lock_guard lock(mutex_);
  etaggedDataCache_->removeCachedResponseForRequest(request);
}

void GRVHTTPFetchHistory::clearETaggedDataCache() { etaggedDataCache_->removeAllCachedResponses(); }

void GRVHTTPFetchHistory::clearHistory() {
  clearETaggedDataCache();
  removeAllCookies();
}

void GRVHTTPFetchHistory::removeAllCookies() {
  if (auto jar = cookieJar()) jar->removeAllCookies();
}

bool GRVHTTPFetchHistory::shouldRememberETags() const {
  std::lock_guard lock(mutex_);
  return shouldRememberETags_;
}

void GRVHTTPFetchHistory::setShouldRememberETags(bool remember) {
  std::lock_guard lock(mutex_);
  const bool wasOn = shouldRememberETags_;
  shouldRememberETags_ = remember;
  // The cache is cleared only on a change from on to off, so setting off twice clears it once.
  if (wasOn && !remember) clearETaggedDataCache();
}

bool GRVHTTPFetchHistory::shouldCacheETaggedData() const {
  std::lock_guard lock(mutex_);
  return shouldCacheETaggedData_;
}

void GRVHTTPFetchHistory::setShouldCacheETaggedData(bool cache) {
  std::lock_guard lock(mutex_);
  const bool wasOn = shouldCacheETaggedData_;
  shouldCacheETaggedData_ = cache;
  // Turning caching off later leaves shouldRememberETags on, so tags keep being sent after the
  // bodies are dropped.
  if (cache) shouldRememberETags_ = true;
  if (wasOn && !cache) clearETaggedDataCache();
}

// The same jar as cookieJar, seen through the protocol.
std::shared_ptr<GRVCookieStorageProtocol> GRVHTTPFetchHistory::cookieStorage() const { return cookieJar(); }

std::shared_ptr<GRVCookieStorage> GRVHTTPFetchHistory::cookieJar() const {
  std::lock_guard lock(mutex_);
  return cookieStorage_;
}

void GRVHTTPFetchHistory::setCookieStorage(std::shared_ptr<GRVCookieStorage> storage) {
  std::lock_guard lock(mutex_);
  cookieStorage_ = std::move(storage);
}
