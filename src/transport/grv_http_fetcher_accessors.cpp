// The fetcher's plain accessors, each under the fetcher's lock.
#include <cstdarg>
#include <cstdio>

#include "src/transport/grv_http_fetcher.h"

// Reports 0 when no response has been stored, so a status of 0 cannot by itself tell "no response
// yet" apart from a stored response that carries 0; check response() to tell them apart.
int GRVHTTPFetcher::statusCode() const {
  std::lock_guard lock(mutex_);
  return response_ ? response_->statusCode() : 0;
}

// Yields nullopt, not an empty header set, when no response is stored, so an empty optional means
// the response itself is absent rather than that it had no headers.
std::optional<ns::HTTPHeaderFields> GRVHTTPFetcher::responseHeaders() const {
  std::lock_guard lock(mutex_);
  if (!response_) return std::nullopt;
  return response_->allHeaderFields();
}

std::optional<ns::HTTPURLResponse> GRVHTTPFetcher::response() const {
  std::lock_guard lock(mutex_);
  return response_;
}

void GRVHTTPFetcher::setResponse(std::optional<ns::HTTPURLResponse> response) {
  std::lock_guard lock(mutex_);
  response_ = std::move(response);
}

std::optional<ns::Data> GRVHTTPFetcher::downloadedData() const {
  std::lock_guard lock(mutex_);
  return downloadedData_;
}

void GRVHTTPFetcher::setDownloadedData(std::optional<ns::Data> data) {
  std::lock_guard lock(mutex_);
  downloadedData_ = std::move(data);
}

std::shared_ptr<ns::URLConnection> GRVHTTPFetcher::connection() const {
  std::lock_guard lock(mutex_);
  return connection_;
}

std::optional<ns::URLRequest> GRVHTTPFetcher::mutableRequest() const {
  std::lock_guard lock(mutex_);
  return request_;
}

// Replacing the request reapplies the cookie rule held in cookieStorageMethod_, overwriting
// whatever cookie-handling flag the incoming request carried; an empty optional clears the request
// and skips this step.
void GRVHTTPFetcher::setMutableRequest(std::optional<ns::URLRequest> request) {
  std::lock_guard lock(mutex_);
  request_ = std::move(request);
  // Only the system-default method lets the request handle cookies itself; under static or
  // fetch-history storage the flag is set false, because cookies then come from cookieStorage_
  // instead.
  if (request_) request_->setHTTPShouldHandleCookies(cookieStorageMethod_ == kGRVHTTPFetcherCookieStorageMethodSystemDefault);
}

std::string GRVHTTPFetcher::temporaryDownloadPath() const {
  std::lock_guard lock(mutex_);
  return temporaryDownloadPath_;
}

std::shared_ptr<ns::Object> GRVHTTPFetcher::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void GRVHTTPFetcher::setDelegate(std::shared_ptr<ns::Object> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

GRVHTTPFetcher::FinishedSelector GRVHTTPFetcher::finishedSelector() const {
  std::lock_guard lock(mutex_);
  return finishedSelector_;
}

void GRVHTTPFetcher::setFinishedSelector(FinishedSelector selector) {
  std::lock_guard lock(mutex_);
  finishedSelector_ = std::move(selector);
}

GRVHTTPFetcher::SentDataSelector GRVHTTPFetcher::sentDataSelector() const {
  std::lock_guard lock(mutex_);
  return sentDataSelector_;
}

void GRVHTTPFetcher::setSentDataSelector(SentDataSelector selector) {
  std::lock_guard lock(mutex_);
  sentDataSelector_ = std::move(selector);
}

GRVHTTPFetcher::ReceivedDataSelector GRVHTTPFetcher::receivedDataSelector() const {
  std::lock_guard lock(mutex_);
  return receivedDataSelector_;
}

void GRVHTTPFetcher::setReceivedDataSelector(ReceivedDataSelector selector) {
  std::lock_guard lock(mutex_);
  receivedDataSelector_ = std::move(selector);
}

GRVHTTPFetcher::RetrySelector GRVHTTPFetcher::retrySelector() const {
  std::lock_guard lock(mutex_);
  return retrySelector_;
}

void GRVHTTPFetcher::setRetrySelector(RetrySelector selector) {
  std::lock_guard lock(mutex_);
  retrySelector_ = std::move(selector);
}

GRVHTTPFetcher::CompletionHandler GRVHTTPFetcher::completionBlock() const {
  std::lock_guard lock(mutex_);
  return completionBlock_;
}

void GRVHTTPFetcher::setCompletionBlock(CompletionHandler block) {
  std::lock_guard lock(mutex_);
  completionBlock_ = std::move(block);
}

GRVHTTPFetcher::ReceivedDataBlock GRVHTTPFetcher::receivedDataBlock() const {
  std::lock_guard lock(mutex_);
  return receivedDataBlock_;
}

void GRVHTTPFetcher::setReceivedDataBlock(ReceivedDataBlock block) {
  std::lock_guard lock(mutex_);
  receivedDataBlock_ = std::move(block);
}

GRVHTTPFetcher::SentDataBlock GRVHTTPFetcher::sentDataBlock() const {
  std::lock_guard lock(mutex_);
  return sentDataBlock_;
}

void GRVHTTPFetcher::setSentDataBlock(SentDataBlock block) {
  std::lock_guard lock(mutex_);
  sentDataBlock_ = std::move(block);
}

GRVHTTPFetcher::RetryBlock GRVHTTPFetcher::retryBlock() const {
  std::lock_guard lock(mutex_);
  return retryBlock_;
}

void GRVHTTPFetcher::setRetryBlock(RetryBlock block) {
  std::lock_guard lock(mutex_);
  retryBlock_ = std::move(block);
}

std::shared_ptr<ns::OperationQueue> GRVHTTPFetcher::delegateQueue() const {
  std::lock_guard lock(mutex_);
  return delegateQueue_;
}

void GRVHTTPFetcher::setDelegateQueue(std::shared_ptr<ns::OperationQueue> queue) {
  std::lock_guard lock(mutex_);
  delegateQueue_ = std::move(queue);
}

// Returns a copy of the mode list taken under the lock, so a later setRunLoopModes call does not
// alter a list already handed to a caller.
std::vector<std::string> GRVHTTPFetcher::runLoopModes() const {
  std::lock_guard lock(mutex_);
  return runLoopModes_;
}

void GRVHTTPFetcher::setRunLoopModes(std::vector<std::string> modes) {
  std::lock_guard lock(mutex_);
  runLoopModes_ = std::move(modes);
}

std::optional<ns::Data> GRVHTTPFetcher::postData() const {
  std::lock_guard lock(mutex_);
  return postData_;
}

void GRVHTTPFetcher::setPostData(std::optional<ns::Data> data) {
  std::lock_guard lock(mutex_);
  postData_ = std::move(data);
}

std::shared_ptr<ns::InputStream> GRVHTTPFetcher::postStream() const {
  std::lock_guard lock(mutex_);
  return postStream_;
}

void GRVHTTPFetcher::setPostStream(std::shared_ptr<ns::InputStream> stream) {
  std::lock_guard lock(mutex_);
  postStream_ = std::move(stream);
}

std::string GRVHTTPFetcher::downloadPath() const {
  std::lock_guard lock(mutex_);
  return downloadPath_;
}

void GRVHTTPFetcher::setDownloadPath(std::string path) {
  std::lock_guard lock(mutex_);
  downloadPath_ = std::move(path);
}

std::optional<ns::URLCredential> GRVHTTPFetcher::credential() const {
  std::lock_guard lock(mutex_);
  return credential_;
}

void GRVHTTPFetcher::setCredential(std::optional<ns::URLCredential> credential) {
  std::lock_guard lock(mutex_);
  credential_ = std::move(credential);
}

std::optional<ns::URLCredential> GRVHTTPFetcher::proxyCredential() const {
  std::lock_guard lock(mutex_);
  return proxyCredential_;
}

void GRVHTTPFetcher::setProxyCredential(std::optional<ns::URLCredential> credential) {
  std::lock_guard lock(mutex_);
  proxyCredential_ = std::move(credential);
}

std::shared_ptr<GRVFetcherAuthorizationProtocol> GRVHTTPFetcher::authorizer() const {
  std::lock_guard lock(mutex_);
  return authorizer_;
}

void GRVHTTPFetcher::setAuthorizer(std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer) {
  std::lock_guard lock(mutex_);
  authorizer_ = std::move(authorizer);
}

std::shared_ptr<GRVHTTPFetchHistoryProtocol> GRVHTTPFetcher::fetchHistory() const {
  std::lock_guard lock(mutex_);
  return fetchHistory_;
}

// Assigning a history also moves cookie handling onto that history's store; clearing it falls back
// to static storage only when the history method was the one in use, so a separately chosen method
// such as system default is left untouched.
void GRVHTTPFetcher::setFetchHistory(std::shared_ptr<GRVHTTPFetchHistoryProtocol> history) {
  std::lock_guard lock(mutex_);
  fetchHistory_ = std::move(history);
  if (fetchHistory_) {
    // Choosing the history method here runs after fetchHistory_ is updated, so
    // setCookieStorageMethod sees the new history and picks up its cookie store rather than the
    // previous one.
    setCookieStorageMethod(kGRVHTTPFetcherCookieStorageMethodFetchHistory);
  } else if (cookieStorageMethod_ == kGRVHTTPFetcherCookieStorageMethodFetchHistory) {
    // Without this fallback the method would still say fetch history while cookieStorage_ would
    // point at the old history's store.
    setCookieStorageMethod(kGRVHTTPFetcherCookieStorageMethodStatic);
  }
}

int GRVHTTPFetcher::cookieStorageMethod() const {
  std::lock_guard lock(mutex_);
  return cookieStorageMethod_;
}

// The method number drives two things at once: whether the current request handles cookies itself,
// and which store cookieStorage() hands out afterwards.
void GRVHTTPFetcher::setCookieStorageMethod(int method) {
  std::lock_guard lock(mutex_);
  cookieStorageMethod_ = method;
  if (request_) request_->setHTTPShouldHandleCookies(method == kGRVHTTPFetcherCookieStorageMethodSystemDefault);
  // Static uses the shared static store, fetch history uses the current history's store, and every
  // other value, system default included, leaves no store so cookieStorage() returns null.
  switch (method) {
    case kGRVHTTPFetcherCookieStorageMethodStatic: cookieStorage_ = staticCookieStorage(); break;
    case kGRVHTTPFetcherCookieStorageMethodFetchHistory:
      // Example: selecting the fetch-history method before any history is assigned leaves
      // cookieStorage_ null; a later setFetchHistory call reselects the method and then picks up
      // the new history's store.
      cookieStorage_ = fetchHistory_ ? fetchHistory_->cookieStorage() : nullptr;
      break;
    default: cookieStorage_.reset(); break;
  }
}

std::shared_ptr<GRVCookieStorageProtocol> GRVHTTPFetcher::cookieStorage() const {
  std::lock_guard lock(mutex_);
  return cookieStorage_;
}

std::shared_ptr<GRVHTTPFetcherServiceProtocol> GRVHTTPFetcher::service() const {
  std::lock_guard lock(mutex_);
  return service_;
}

void GRVHTTPFetcher::setService(std::shared_ptr<GRVHTTPFetcherServiceProtocol> service) {
  std::lock_guard lock(mutex_);
  service_ = std::move(service);
}

// Service host and thread are guarded by serviceMutex_, not mutex_, so these four accessors
// contend only with each other and not with the fetcher's other accessors.
std::optional<std::string> GRVHTTPFetcher::serviceHost() const {
  std::lock_guard lock(serviceMutex_);
  return serviceHost_;
}

void GRVHTTPFetcher::setServiceHost(std::optional<std::string> host) {
  std::lock_guard lock(serviceMutex_);
  serviceHost_ = std::move(host);
}

std::shared_ptr<ns::RunLoop> GRVHTTPFetcher::thread() const {
  std::lock_guard lock(serviceMutex_);
  return thread_;
}

void GRVHTTPFetcher::setThread(std::shared_ptr<ns::RunLoop> thread) {
  std::lock_guard lock(serviceMutex_);
  thread_ = std::move(thread);
}

bool GRVHTTPFetcher::isRetryEnabled() const {
  std::lock_guard lock(mutex_);
  return isRetryEnabled_;
}

double GRVHTTPFetcher::minRetryInterval() const {
  std::lock_guard lock(mutex_);
  return minRetryInterval_;
}

double GRVHTTPFetcher::maxRetryInterval() const {
  std::lock_guard lock(mutex_);
  return maxRetryInterval_;
}

uint32_t GRVHTTPFetcher::retryCount() const {
  std::lock_guard lock(mutex_);
  return retryCount_;
}

ns::Value GRVHTTPFetcher::userData() const {
  std::lock_guard lock(mutex_);
  return userData_;
}

void GRVHTTPFetcher::setUserData(ns::Value value) {
  std::lock_guard lock(mutex_);
  userData_ = std::move(value);
}

ns::Dictionary GRVHTTPFetcher::properties() const {
  std::lock_guard lock(mutex_);
  return properties_;
}

void GRVHTTPFetcher::setProperties(ns::Dictionary properties) {
  std::lock_guard lock(mutex_);
  properties_ = std::move(properties);
}

// A nil value deletes the key instead of storing nil, so properties_ never holds a nil entry and
// propertyForKey afterwards gets whatever properties_.get gives for an absent key.
void GRVHTTPFetcher::setProperty(ns::Value value, const std::string& key) {
  std::lock_guard lock(mutex_);
  if (value.isNil()) {
    properties_.remove(key);
  } else {
    properties_.set(key, std::move(value));
  }
}

// The key must match exactly as stored; lookup goes straight to properties_.get with no
// normalizing.
ns::Value GRVHTTPFetcher::propertyForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return properties_.get(key);
}

// Merges key by key: entries from the dictionary overwrite existing ones with the same key, and
// keys absent from the dictionary are kept, whereas setProperties replaces the whole set.
void GRVHTTPFetcher::addPropertiesFromDictionary(const ns::Dictionary& dictionary) {
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : dictionary) properties_.set(key, value);
}

std::string GRVHTTPFetcher::comment() const {
  std::lock_guard lock(mutex_);
  return comment_;
}

void GRVHTTPFetcher::setComment(std::string comment) {
  std::lock_guard lock(mutex_);
  comment_ = std::move(comment);
}

// Formats in two passes: a sizing call with a null buffer and zero size returns the needed length,
// then the real write fills a string of exactly that length.
void GRVHTTPFetcher::setCommentWithFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The sizing pass consumes its va_list, so it works on a copy and leaves args untouched for the
  // second vsnprintf call.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative result from a bad format, or an empty expansion, yields an empty comment. Example:
  // "%d items" with 12 gives length 8, a string of 8 characters, and a buffer size of 9, so the
  // terminating null lands in the slot std::string keeps just past size().
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  // setComment takes the lock itself, so all formatting happens outside mutex_ and only the final
  // store is guarded.
  setComment(std::move(text));
}

std::string GRVHTTPFetcher::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void GRVHTTPFetcher::setLog(std::string log) {
  std::lock_guard lock(mutex_);
  log_ = std::move(log);
}

std::optional<ns::URL> GRVHTTPFetcher::redirectedFromURL() const {
  std::lock_guard lock(mutex_);
  return redirectedFromURL_;
}

ns::Data GRVHTTPFetcher::loggedStreamData() const {
  std::lock_guard lock(mutex_);
  return loggedStreamData_;
}

void GRVHTTPFetcher::setLoggedStreamData(ns::Data data) {
  std::lock_guard lock(mutex_);
  loggedStreamData_ = std::move(data);
}

// Appends raw bytes at the end of the logged stream data under the lock, so chunks from repeated
// calls stay in call order; a zero length adds nothing.
void GRVHTTPFetcher::appendLoggedStreamData(const uint8_t* bytes, size_t length) {
  std::lock_guard lock(mutex_);
  loggedStreamData_.insert(loggedStreamData_.end(), bytes, bytes + length);
}

std::optional<std::string> GRVHTTPFetcher::logRequestBody() const {
  std::lock_guard lock(mutex_);
  return logRequestBody_;
}

void GRVHTTPFetcher::setLogRequestBody(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  logRequestBody_ = std::move(text);
}

std::optional<std::string> GRVHTTPFetcher::logResponseBody() const {
  std::lock_guard lock(mutex_);
  return logResponseBody_;
}

void GRVHTTPFetcher::setLogResponseBody(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  logResponseBody_ = std::move(text);
}

bool GRVHTTPFetcher::shouldDeferResponseBodyLogging() const {
  std::lock_guard lock(mutex_);
  return shouldDeferResponseBodyLogging_;
}

// Reads the flag under the same lock as the log fields, so it is consistent with any log text a
// caller read in the same locked span only if the caller holds no gap between calls.
bool GRVHTTPFetcher::hasLoggedFetch() const {
  std::lock_guard lock(mutex_);
  return hasLoggedFetch_;
}
