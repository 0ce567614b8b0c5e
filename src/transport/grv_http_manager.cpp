/*
 * Implements the process-wide HTTP client whose instance shareInstance creates on first use and
 * then starts. A request goes through getCustomFetcherWithURL, setTimeout and applyBody, then
 * beginWithCustomFetcher, which first tries the response cache, then rewrites the host and starts
 * the fetcher. The fetch's completion hands off to the main thread, where finishFetch updates the
 * cache before the caller's block and owner handle run. Reachability notifications update two
 * atomics. The host map, the status-change block and the weak cache handle are shared under
 * mutex_.
 */
#include "src/transport/grv_http_manager.h"

#include <charconv>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "src/storage/grv_kvdb.h"
#include "src/util/grv_string.h"

NS_DEFINE_CLASS(GRVHTTPManager, ns::Object)

namespace {

std::mutex& instanceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<GRVHTTPManager>& instance() {
  // The shared_ptr is allocated and never freed, so it outlives static destruction at process
  // exit.
  static auto* manager = new std::shared_ptr<GRVHTTPManager>();
  return *manager;
}

// A value as the form shows it: strings as they are, numbers in decimal.
std::string plainText(const ns::Value& value) {
  if (value.isString()) return value.stringValue();
  if (value.isBool()) return value.boolValue() ? "1" : "0";
  if (value.isInteger()) {
    // Unsigned values go through uint64 so that values above the int64 range do not print as
    // negative.
    return value.isUInt() ? std::to_string(value.uint64Value()) : std::to_string(value.int64Value());
  }
  if (value.isDouble()) {
    char text[64];
    // Without a format argument, to_chars writes the shortest text that reads back to the same
    // double, so 0.1 becomes "0.1". 64 bytes is enough for any double.
    auto end = std::to_chars(text, text + sizeof text, value.doubleValue()).ptr;
    return std::string(text, end);
  }
  // Any other kind of value falls back to its description text.
  return value.description();
}

}  // namespace

GRVHTTPManager::GRVHTTPManager(Passkey) {}

// Drops the reachability observer registered in start under this pointer.
GRVHTTPManager::~GRVHTTPManager() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<GRVHTTPManager> GRVHTTPManager::shareInstance() {
  std::lock_guard lock(instanceMutex());
  auto& manager = instance();
  if (!manager) {
    manager = std::make_shared<GRVHTTPManager>(Passkey());
    // start runs only after make_shared has finished, because it calls shared_from_this, which
    // needs an owning shared_ptr.
    manager->start();
  }
  return manager;
}

void GRVHTTPManager::resetForTesting() {
  std::shared_ptr<GRVHTTPManager> manager;
  {
    std::lock_guard lock(instanceMutex());
    // Moving out leaves the stored pointer empty under the lock, and stop then runs without
    // holding instanceMutex. A concurrent shareInstance can already build a fresh instance.
    manager = std::move(instance());
  }
  if (manager) manager->stop();
}

void GRVHTTPManager::start() {
  globalQueue_ = ns::OperationQueue::create("GRVHTTPManager.globalQueue");
  downloadQueue_ = ns::OperationQueue::create("GRVHTTPManager.downloadQueue");
  fetcherService_ = std::make_shared<GRVHTTPFetcherService>();
  // Only the ordinary service gets the per-host cap; the download service keeps its default.
  fetcherService_->setMaxRunningFetchersPerHost(10);
  downloadService_ = std::make_shared<GRVHTTPFetcherService>();

  fetcherReachability_ = Reachability::reachabilityWithHostname(kProbeHost);
  // Only our own monitor: other monitors post the same name for other targets.
  std::weak_ptr<GRVHTTPManager> weak = std::static_pointer_cast<GRVHTTPManager>(shared_from_this());
  // The handler holds only a weak pointer, so the notification center does not keep the manager
  // alive. Passing fetcherReachability_ as the sender filter limits it to this monitor.
  ns::NotificationCenter::defaultCenter().addObserver(this, kReachabilityChangedNotification, fetcherReachability_,
                                                      [weak](const ns::Notification&) {
                                                        if (auto manager = weak.lock()) manager->reachabilityChanged();
                                                      });
  // The notifier starts after the observer is added, so a notification posted as soon as it starts
  // already finds the observer.
  fetcherReachability_->startNotifier();
}

void GRVHTTPManager::stop() {
  // Removing the observer first keeps reachabilityChanged from running while the fetches are being
  // cancelled.
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (fetcherReachability_) fetcherReachability_->stopNotifier();
  cancelAllFetcher();
}

// --- Reachability

void GRVHTTPManager::reachabilityChanged() {
  // One reading of the flags, so the status and isNetWorkOK agree with each other. A target that
  // does not count as reachable reports no network whatever its other bits say.
  uint32_t flags = Reachability::readFlags(fetcherReachability_->reachabilityRef()).value_or(0);
  int status = 0;
  if (fetcherReachability_->isReachableWithFlags(flags)) {
    isNetWorkOK_ = true;
    // For example, flags that count as reachable and carry the WWAN bit give 2 (cellular); without
    // that bit they give 1.
    status = (flags & dev::kReachabilityFlagsIsWWAN) ? 2 : 1;
  } else {
    isNetWorkOK_ = false;
  }
  reachabilityStatus_ = status;
  // The block is copied under the lock and called after the lock is released. A block that calls
  // setReachabilityStatusChangeBlock then cannot deadlock on the non-recursive mutex_.
  ReachabilityStatusBlock block;
  {
    std::lock_guard lock(mutex_);
    block = reachabilityStatusBlock_;
  }
  if (block) block(status);
}

void GRVHTTPManager::setReachabilityStatusChangeBlock(ReachabilityStatusBlock block) {
  std::lock_guard lock(mutex_);
  reachabilityStatusBlock_ = std::move(block);
}

void GRVHTTPManager::networkStatus(ReachabilityStatusBlock block) {
  if (!block) return;
  auto self = std::static_pointer_cast<GRVHTTPManager>(shared_from_this());
  // The status is read when the block runs, not when it was queued, and self keeps the manager
  // alive until then.
  ns::dispatch::mainQueue()->after(0.001, [self, block] { block(self->reachabilityStatus()); });
}

// --- Host map

std::optional<GRVHTTPManager::HostDictionary> GRVHTTPManager::hostDictionary() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so callers never see the map while it changes.
  return hostDictionary_;
}

void GRVHTTPManager::setHostDictionary(std::optional<HostDictionary> hosts) {
  std::lock_guard lock(mutex_);
  hostDictionary_ = std::move(hosts);
}

ns::URLRequest GRVHTTPManager::addHostToRequest(const ns::URLRequest& request) const {
  const auto& host = request.url().host();
  if (!host) return request;
  std::string replacement;
  {
    std::lock_guard lock(mutex_);
    if (!hostDictionary_) return request;
    auto it = hostDictionary_->find(*host);
    if (it == hostDictionary_->end()) return request;
    replacement = it->second;
  }
  // Only the authority's host changes; the same text elsewhere in the URL (a path, a query that
  // names the host) stays as it is.
  const std::string& text = request.url().absoluteString();
  size_t authority = text.find("//");
  if (authority == std::string::npos) return request;
  authority += 2;
  // The authority runs from after "//" to the first '/', '?' or '#', or to the end of the text.
  size_t authorityEnd = text.find_first_of("/?#", authority);
  if (authorityEnd == std::string::npos) authorityEnd = text.size();
  size_t hostStart = text.rfind('@', authorityEnd);
  // An '@' found before the authority does not belong to it, so the host then starts right at the
  // authority.
  hostStart = (hostStart == std::string::npos || hostStart < authority) ? authority : hostStart + 1;
  size_t hostEnd = hostStart;
  // A bracketed IPv6 literal runs through its ']', so the colons inside it are not taken for a
  // port.
  if (hostEnd < authorityEnd && text[hostEnd] == '[') {
    hostEnd = text.find(']', hostEnd);
    // A '[' without a closing ']' inside the authority leaves the request unchanged.
    if (hostEnd == std::string::npos || hostEnd > authorityEnd) return request;
    ++hostEnd;
  } else {
    hostEnd = text.find(':', hostStart);
    // With no port, the host runs to the end of the authority.
    if (hostEnd == std::string::npos || hostEnd > authorityEnd) hostEnd = authorityEnd;
  }
  std::string mapped = text.substr(0, hostStart) + replacement + text.substr(hostEnd);
  auto url = ns::URL::URLWithString(mapped);
  // If the rewritten text does not parse as a URL, the original request is returned.
  if (!url) return request;
  ns::URLRequest result = request;
  result.setURL(*url);
  // The Host field carries the original host as the URL reported it, which the port text in the
  // URL does not affect.
  result.setValue(*host, "Host");
  return result;
}

void GRVHTTPManager::applyHostMap(GRVHTTPFetcher& fetcher) const {
  {
    std::lock_guard lock(mutex_);
    // This check only skips the work; the lock is released before addHostToRequest, which takes
    // mutex_ again itself.
    if (!hostDictionary_) return;
  }
  if (auto request = fetcher.mutableRequest()) fetcher.setMutableRequest(addHostToRequest(*request));
}

// --- Making requests

std::shared_ptr<GRVHTTPFetcher> GRVHTTPManager::getCustomFetcherWithURL(const std::string& url) {
  ns::logf("GRVHTTPManager fetch URL : %s", url.c_str());
  auto fetcher = fetcherService_->fetcherWithURLString(url);
  // Both services deliver their callbacks on globalQueue; downloadQueue is not used here.
  fetcher->setDelegateQueue(globalQueue_);
  return fetcher;
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPManager::getDownloadFetcherWithURL(const std::string& url) {
  ns::logf("GRVHTTPManager fetch URL : %s", url.c_str());
  auto fetcher = downloadService_->fetcherWithURLString(url);
  fetcher->setDelegateQueue(globalQueue_);
  return fetcher;
}

void GRVHTTPManager::setTimeout(GRVHTTPFetcher& fetcher, double timeoutInterval) {
  // A fetcher with no request is left untouched.
  if (auto request = fetcher.mutableRequest()) {
    request->setTimeoutInterval(timeoutInterval);
    fetcher.setMutableRequest(std::move(request));
  }
}

std::string GRVHTTPManager::formText(const ns::Dictionary& postInfo) {
  std::string text;
  // Pairs follow the dictionary's iteration order. For example, {"a":"1","b":true} gives
  // "a=1&b=1", and an empty dictionary gives "".
  for (const auto& [key, value] : postInfo) {
    if (!text.empty()) text += '&';
    text += GRVString::stringByURLEncode(plainText(key));
    text += '=';
    text += GRVString::stringByURLEncode(plainText(value));
  }
  return text;
}

void GRVHTTPManager::applyBody(GRVHTTPFetcher& fetcher, const std::optional<ns::Data>& body,
                               const std::optional<ns::HTTPHeaderFields>& headers) {
  // Without a body, no headers are set, so the caller's headers reach only requests that carry a
  // body.
  if (!body) return;
  ns::logf("GRVHTTPManager request body : %s", ns::stringFromData(*body).c_str());
  fetcher.setPostData(body);
  auto request = fetcher.mutableRequest();
  if (!request) return;
  // The caller's fields replace all existing ones; absent headers clear them.
  request->setAllHTTPHeaderFields(headers.value_or(ns::HTTPHeaderFields{}));
  // The form Content-Type is the default only when the caller's headers name none.
  if (!request->valueForHTTPHeaderField("Content-Type")) {
    request->setValue("application/x-www-form-urlencoded; charset=utf-8", "Content-Type");
  }
  fetcher.setMutableRequest(std::move(request));
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPManager::fetchWithURL(const std::string& url, std::optional<ns::Data> postData,
                                                             double timeoutInterval,
                                                             std::optional<ns::HTTPHeaderFields> headers,
                                                             std::shared_ptr<ns::Object> owner, double cacheTime,
                                                             int fetcherPriority, CompletionHandle comletionHandle,
                                                             CompletionBlock completionBlock) {
  auto fetcher = getCustomFetcherWithURL(url);
  fetcher->setServicePriority(fetcherPriority);
  setTimeout(*fetcher, timeoutInterval);
  applyBody(*fetcher, postData, headers);
  return beginWithCustomFetcher(fetcher, std::move(owner), cacheTime, std::move(comletionHandle),
                                std::move(completionBlock));
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPManager::fetchWithURLPostInfo(
    const std::string& url, std::optional<ns::Dictionary> postInfo, double timeoutInterval,
    std::optional<ns::HTTPHeaderFields> headers, std::shared_ptr<ns::Object> owner, double cacheTime,
    int fetcherPriority, CompletionHandle comletionHandle, CompletionBlock completionBlock) {
  std::optional<ns::Data> body;
  // A present but empty dictionary still gives a body (empty text), so the request keeps its
  // headers and Content-Type.
  if (postInfo) body = ns::dataFromString(formText(*postInfo));
  return fetchWithURL(url, std::move(body), timeoutInterval, std::move(headers), std::move(owner), cacheTime,
                      fetcherPriority, std::move(comletionHandle), std::move(completionBlock));
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPManager::simpleGet(const std::string& url, CompletionBlock completionBlock) {
  auto manager = shareInstance();
  // reachabilityStatus 2 is cellular; any other status, including 0, gets the 10 s time-out.
  double timeout = manager->reachabilityStatus() == 2 ? 60 : 10;
  // A cacheTime of -1 makes finishFetch remove any cached entry for this URL when a GET answers
  // with a body.
  return manager->fetchWithURL(url, std::nullopt, timeout, std::nullopt, nullptr, -1, 0, nullptr,
                               std::move(completionBlock));
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPManager::simplePost(const std::string& url, const ns::Dictionary& postInfo,
                                                           CompletionBlock completionBlock) {
  return shareInstance()->fetchWithURLPostInfo(url, postInfo, 60, std::nullopt, nullptr, -1, 0, nullptr,
                                               std::move(completionBlock));
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPManager::beginWithCustomFetcher(const std::shared_ptr<GRVHTTPFetcher>& fetcher,
                                                                       std::shared_ptr<ns::Object> owner,
                                                                       double cacheTime,
                                                                       CompletionHandle comletionHandle,
                                                                       CompletionBlock completionBlock) {
  // The cache knows a reply by the URL the caller asked for, before any host mapping, so a host
  // map never hides or duplicates entries.
  auto request = fetcher->mutableRequest();
  std::string cacheKey = request ? request->url().absoluteString() : std::string();

  // Only cacheTime above 0 reads the cache, and only for a GET with no post data; 0 and negative
  // values go straight to the network.
  if (cacheTime > 0 && request && !cacheKey.empty() && request->HTTPMethod() == "GET" && !fetcher->postData()) {
    if (auto store = cacheDatabase()) {
      ns::Value cached = store->objectWithCacheForKey(cacheKey);
      if (const ns::Data* bytes = cached.asData()) {
        auto result = GRVHTTPResult::createHTTPResultWithRequest(request, std::nullopt, *bytes);
        // A hit is answered on the calling thread, with no response and a null error. The fetcher
        // is returned without being started.
        if (completionBlock) completionBlock(result, nullptr);
        if (owner && comletionHandle) comletionHandle(*owner, result, nullptr);
        return fetcher;
      }
    }
  }

  // The host map is applied only after cacheKey has been taken from the unmapped URL.
  applyHostMap(*fetcher);
  auto self = std::static_pointer_cast<GRVHTTPManager>(shared_from_this());
  // Held strongly: the report runs later on globalQueue, when the caller may have let the fetcher
  // go, and the result needs its request and response. The fetcher drops this handler once it
  // has reported (or is stopped), which ends the cycle.
  auto heldFetcher = fetcher;
  fetcher->beginFetchWithCompletionHandler([self, heldFetcher, owner, cacheKey, cacheTime, comletionHandle,
                                            completionBlock](const std::optional<ns::Data>& data,
                                                             const ns::ErrorPtr& error) {
    auto result = resultOfFetch(*heldFetcher, data);
    // isGet is judged from the request as it was sent, not as the caller built it.
    bool isGet = result->request() && result->request()->HTTPMethod() == "GET";
    // The delegate-queue thread waits here until the cache update and both callbacks have finished
    // on the main thread.
    ns::dispatch::mainQueue()->sync([&] {
      // The cache is updated before the callbacks run, so a callback that fetches the same URL
      // again sees the new entry.
      self->finishFetch(result, cacheKey, cacheTime, isGet, error);
      if (completionBlock) completionBlock(result, error);
      if (owner && comletionHandle) comletionHandle(*owner, result, error);
    });
  });
  return fetcher;
}

std::shared_ptr<GRVHTTPResult> GRVHTTPManager::resultOfFetch(const GRVHTTPFetcher& fetcher,
                                                             const std::optional<ns::Data>& data) {
  return GRVHTTPResult::createHTTPResultWithRequest(fetcher.mutableRequest(), fetcher.response(), data);
}

void GRVHTTPManager::finishFetch(const std::shared_ptr<GRVHTTPResult>& result, const std::string& cacheKey,
                                 double cacheTime, bool isGet, const ns::ErrorPtr& error) {
  // Nothing is cached or removed for non-GET requests, replies without a body, or an empty key.
  if (!isGet || !result->data() || cacheKey.empty()) return;
  auto store = cacheDatabase();
  if (!store) return;
  // A negative cacheTime removes the entry even when the fetch failed.
  if (cacheTime < 0) {
    store->removeObjectWithCacheForKey(cacheKey);
    return;
  }
  // An error reply stored here would later be served from the cache as a success.
  int status = result->response() ? result->response()->statusCode() : 0;
  if (error || status < 200 || status > 299) return;
  // A cacheTime of 0 is passed to the store as it is.
  store->setObject(ns::Value(*result->data()), cacheKey, cacheTime);
}

// --- The response cache

std::shared_ptr<LevelDB> GRVHTTPManager::cacheDatabase() {
  std::lock_guard lock(mutex_);
  // The store is held only weakly: it opens lazily here and stays open only while some caller
  // still holds it. Once all callers let go, the next call reopens it.
  auto store = cacheDatabase_.lock();
  if (!store) {
    // customDatabase may give no store; every caller checks for null, and cacheSize then reports
    // 0.
    store = GRVKVDB::customDatabase(kCacheDatabaseName);
    cacheDatabase_ = store;
  }
  return store;
}

int64_t GRVHTTPManager::cacheSize() {
  auto store = cacheDatabase();
  return store ? store->currentSize() : 0;
}

void GRVHTTPManager::cleanAllCache() {
  {
    std::lock_guard lock(mutex_);
    // Forgetting the weak handle first makes the next cacheDatabase call open a fresh store after
    // the directory is released.
    cacheDatabase_.reset();
  }
  GRVKVDB::closeAndReleaseSpace(kCacheDatabaseName);
}

void GRVHTTPManager::cleanExpiredCache() {
  // Does nothing when no store can be opened.
  if (auto store = cacheDatabase()) store->removeGarbage();
}
