// The fetcher as its connection's delegate: response, body, redirects, challenges, the end of the
// load, and the cookies and download file that go with them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "src/transport/grv_http_fetcher.h"

namespace {

constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";
constexpr const char* kFilePathErrorKey = "NSFilePath";

// Builds a POSIX-domain error whose code is an errno or std::error_code value and whose user info
// carries the failing path under the NSFilePath key, so callers can tell which file failed.
ns::ErrorPtr fileError(int code, const std::string& path) {
  return ns::Error::make(kPOSIXErrorDomain, code, ns::Dictionary{{kFilePathErrorKey, path}});
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return ns::headerNameEquals(a, b); }

// Fills in the port a URL leaves implicit: 443 for "https" in any letter case, 80 for every other
// scheme.
int defaultPort(const ns::URL& url) { return equalsIgnoringCase(url.scheme(), "https") ? 443 : 80; }

// Whether a redirect leaves the server the request was meant for: credentials and cookies
// written for one host must not travel to another. Another host, or another port, leaves it; an
// upgrade from the default http port to the default https port does not.
bool leavesServer(const ns::URL& from, const ns::URL& to) {
  if (!equalsIgnoringCase(from.host().value_or(""), to.host().value_or(""))) return true;
  const int fromPort = from.port().value_or(defaultPort(from));
  const int toPort = to.port().value_or(defaultPort(to));
  return fromPort != toPort && !(fromPort == defaultPort(from) && toPort == defaultPort(to));
}

// Whether a challenge comes from the protection space (scheme, host, port) of url: a credential is
// offered to nothing else, so a redirect cannot lure it to another server.
bool isSpaceOf(const ns::URLProtectionSpace& space, const ns::URL& url) {
  return equalsIgnoringCase(space.protocol, url.scheme()) && equalsIgnoringCase(space.host, url.host().value_or("")) &&
         space.port == url.port().value_or(defaultPort(url));
}

// write may accept only part of the buffer, so this loops until every byte is written. An EINTR
// interruption is retried; any other failure returns false with errno left set, which callers read
// into fileError.
bool writeAll(int fd, const uint8_t* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// --- Cookies.

std::shared_ptr<GRVCookieStorageProtocol> GRVHTTPFetcher::managedCookieStorage() const {
  // Only the static and fetch-history methods hand out the jar; for any other method this returns
  // null and cookies are neither added nor stored.
  std::lock_guard lock(mutex_);
  const bool managed = cookieStorageMethod_ == kGRVHTTPFetcherCookieStorageMethodStatic ||
                       cookieStorageMethod_ == kGRVHTTPFetcherCookieStorageMethodFetchHistory;
  return managed ? cookieStorage_ : nullptr;
}

void GRVHTTPFetcher::addCookiesToRequest(ns::URLRequest& request) {
  auto storage = managedCookieStorage();
  if (!storage) return;
  const auto cookies = storage->cookiesForURL(request.url());
  // A jar with no cookies for this URL yields no header, and the request is left as it was.
  const auto header = ns::HTTPCookie::requestHeaderFieldsWithCookies(cookies).value("Cookie");
  if (!header) return;
  // Cookie pairs are separated by "; "; the ", " of repeated header fields would merge two
  // cookies into one.
  const auto existing = request.valueForHTTPHeaderField("Cookie");
  // Example: an existing "a=1" and jar cookies "b=2" give "a=1; b=2".
  request.setValue(existing && !existing->empty() ? *existing + "; " + *header : *header, "Cookie");
}

void GRVHTTPFetcher::storeCookiesFromResponse(const ns::HTTPURLResponse& response) {
  auto storage = managedCookieStorage();
  if (!storage || response.allHeaderFields().empty()) return;
  auto cookies = ns::HTTPCookie::cookiesWithResponseHeaderFields(response.allHeaderFields(), response.url());
  if (!cookies.empty()) storage->setCookies(cookies);
}

// --- The download file.

bool GRVHTTPFetcher::openDownloadFileLocked(ns::ErrorPtr& error) {
  // The process-wide counter plus a random number keeps the names of concurrent fetchers' files
  // apart.
  static std::atomic<uint32_t> counter{0};
  const uint32_t number = ++counter;
  const std::string path = ns::paths::temporary() + "/grvhttpfetcher_" + std::to_string(number) + "_" +
                           std::to_string(ns::Random::arc4random());
  // O_TRUNC empties any file already at the path, and mode 0600 gives read and write to the owner
  // only.
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = fileError(errno, path);
    return false;
  }
  downloadFile_ = fd;
  temporaryDownloadPath_ = path;
  return true;
}

void GRVHTTPFetcher::closeDownloadFileLocked() {
  // -1 marks that no file is open; resetting it keeps a second call from closing the descriptor
  // again.
  if (downloadFile_ < 0) return;
  ::close(downloadFile_);
  downloadFile_ = -1;
}

void GRVHTTPFetcher::deleteTemporaryDownloadFile() {
  std::lock_guard lock(mutex_);
  closeDownloadFileLocked();
  if (temporaryDownloadPath_.empty()) return;
  std::error_code ignored;
  // Removal errors are ignored; clearing the path makes a later call return early.
  std::filesystem::remove(temporaryDownloadPath_, ignored);
  temporaryDownloadPath_.clear();
}

ns::ErrorPtr GRVHTTPFetcher::moveDownloadFileLocked() {
  closeDownloadFileLocked();
  std::error_code ec;
  // Whatever is at the destination is removed first, so an existing file or folder there does not
  // stop the rename.
  std::filesystem::remove_all(downloadPath_, ec);
  ec.clear();
  std::filesystem::rename(temporaryDownloadPath_, downloadPath_, ec);
  // rename cannot cross file systems, so for that case the file is copied and the temporary one
  // removed.
  if (ec == std::errc::cross_device_link) {
    ec.clear();
    std::filesystem::copy_file(temporaryDownloadPath_, downloadPath_, ec);
    if (!ec) std::filesystem::remove(temporaryDownloadPath_, ec);
  }
  // On failure the temporary path is kept, so deleteTemporaryDownloadFile can still remove the
  // file.
  if (ec) return fileError(ec.value(), downloadPath_);
  temporaryDownloadPath_.clear();
  return nullptr;
}

ns::ErrorPtr GRVHTTPFetcher::statusErrorLocked(int status) const {
  ns::Dictionary userInfo;
  // The reply body is attached only when it was kept in memory and is not empty.
  if (downloadedData_ && !downloadedData_->empty()) userInfo.set(kGRVHTTPFetcherStatusDataKey, *downloadedData_);
  return ns::Error::make(kGRVHTTPFetcherStatusDomain, status, std::move(userInfo));
}

// --- Connection callbacks.

void GRVHTTPFetcher::connectionDidReceiveResponse(ns::URLConnection& connection, const ns::HTTPURLResponse& response) {
  {
    std::lock_guard lock(mutex_);
    // Callbacks from a connection the fetcher no longer owns are ignored.
    if (connection_.get() != &connection) return;
    if (downloadFile_ >= 0) {
      // A new response starts the body over: the file is truncated and rewound, or the memory
      // buffer is emptied, and the length goes back to 0.
      if (::ftruncate(downloadFile_, 0) == 0) ::lseek(downloadFile_, 0, SEEK_SET);
    } else {
      downloadedData_ = ns::Data();
    }
    downloadedLength_ = 0;
    response_ = response;
  }
  storeCookiesFromResponse(response);
}

void GRVHTTPFetcher::connectionDidReceiveData(ns::URLConnection& connection, const ns::Data& data) {
  ns::ErrorPtr writeError;
  {
    std::lock_guard lock(mutex_);
    // Once the load has ended through finish or failure, late data is dropped.
    if (connection_.get() != &connection || hasConnectionEnded_) return;
    if (downloadFile_ >= 0) {
      if (writeAll(downloadFile_, data.data(), data.size())) {
        // The length is taken from the file offset, which equals the bytes written since the last
        // truncate.
        downloadedLength_ = static_cast<uint64_t>(::lseek(downloadFile_, 0, SEEK_CUR));
      } else {
        writeError = fileError(errno, temporaryDownloadPath_);
      }
    } else {
      if (!downloadedData_) downloadedData_ = ns::Data();
      downloadedData_->insert(downloadedData_->end(), data.begin(), data.end());
      downloadedLength_ = downloadedData_->size();
    }
    if (!writeError) {
      // Progress callbacks get null when the body goes to a file, and otherwise the whole body
      // received so far. Both run while mutex_ is held.
      const ns::Data* soFar = downloadFile_ >= 0 ? nullptr : &*downloadedData_;
      if (receivedDataSelector_ && delegate_) receivedDataSelector_(*delegate_, *this, soFar);
      if (receivedDataBlock_) receivedDataBlock_(soFar);
    }
  }
  // After a write failure the lock is released, the connection is cancelled and the failure goes
  // through connectionDidFailWithError, which marks the load as ended.
  if (writeError) {
    connection.cancel();
    connectionDidFailWithError(connection, writeError);
  }
}

void GRVHTTPFetcher::connectionDidSendBodyData(ns::URLConnection& connection, int64_t bytesWritten,
                                               int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite) {
  std::lock_guard lock(mutex_);
  if (connection_.get() != &connection) return;
  invokeSentDataCallback(sentDataSelector(), delegate_, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
  if (sentDataBlock_) sentDataBlock_(bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
}

std::optional<ns::URLRequest> GRVHTTPFetcher::connectionWillSendRequest(ns::URLConnection&, ns::URLRequest proposed,
                                                                        const ns::HTTPURLResponse& redirectResponse) {
  // The redirect reply's Set-Cookie headers are stored before the next request picks its cookies
  // from the jar.
  storeCookiesFromResponse(redirectResponse);
  std::lock_guard lock(mutex_);
  if (!request_) return proposed;
  ns::URLRequest next = *request_;  // our own method, body and headers go on
  const ns::URL& from = request_->url();
  const ns::URL& target = proposed.url();
  // Never from "https" down to "http"; "http" may go up.
  std::string scheme = from.scheme();
  if (equalsIgnoringCase(scheme, "http") && equalsIgnoringCase(target.scheme(), "https")) scheme = target.scheme();
  auto url = ns::URL::URLWithString(scheme + ":" + target.resourceSpecifier());
  if (!url) return std::nullopt;  // the redirect reply becomes the answer
  next.setURL(*url);
  // Headers the connection proposed are laid over the fetcher's own headers.
  for (const auto& [name, value] : proposed.allHTTPHeaderFields()) next.setValue(value, name);
  if (leavesServer(from, *url)) {
    // Credentials and cookies meant for the first server are dropped. On the same server, only a
    // managed jar's Cookie header is replaced; without a jar, the caller's Cookie header stays.
    next.setValue(std::nullopt, "Authorization");
    next.setValue(std::nullopt, "Cookie");
  } else if (managedCookieStorage()) {
    next.setValue(std::nullopt, "Cookie");  // the jar's cookies for the new URL go in below
  }
  addCookiesToRequest(next);
  // The redirect becomes the current request and response, so logging and later redirects start
  // from the new URL.
  response_ = redirectResponse;
  redirectedFromURL_ = from;
  logRedirect();
  request_ = next;
  return next;
}

void GRVHTTPFetcher::connectionDidReceiveAuthenticationChallenge(
    ns::URLConnection& connection, const std::shared_ptr<ns::URLAuthenticationChallenge>& challenge) {
  std::optional<ns::URLCredential> answer;
  {
    std::lock_guard lock(mutex_);
    if (connection_.get() != &connection) return;
    const auto& space = challenge->protectionSpace();
    // A credential is offered on at most three attempts, for previous failure counts 0, 1 and 2.
    if (challenge->previousFailureCount() <= 2) {
      if (space.isProxy()) {
        // A proxy gets the proxy credential if one is set, else the general one. A server gets the
        // general credential only when its space matches credentialURL_.
        answer = proxyCredential_ ? proxyCredential_ : credential_;
      } else if (credentialURL_ && isSpaceOf(space, *credentialURL_)) {
        answer = credential_;
      }
    }
  }
  if (answer) {
    challenge->sender()->useCredential(*answer, *challenge);
    return;
  }
  auto error = ns::Error::make(kGRVHTTPFetcherErrorDomain, kGRVHTTPFetcherErrorAuthenticationChallengeFailed,
                               ns::Dictionary{{kGRVHTTPFetcherErrorChallengeKey, ns::Value(challenge)}});
  {
    std::lock_guard lock(mutex_);
    // While the cancel runs, this flag makes connectionDidFailWithError return early, so the
    // failure reported is the challenge error built above.
    isCancellingChallenge_ = true;
  }
  challenge->sender()->cancelAuthenticationChallenge(*challenge);
  {
    std::lock_guard lock(mutex_);
    isCancellingChallenge_ = false;
  }
  connectionDidFailWithError(connection, error);
}

void GRVHTTPFetcher::connectionDidFinishLoading(ns::URLConnection& connection) {
  auto me = self();
  bool shouldRetry = false;
  ns::ErrorPtr error;
  std::optional<ns::Data> data;
  bool logNow = false;
  {
    std::lock_guard lock(mutex_);
    // hasConnectionEnded_ lets only the first finish or failure complete the fetch.
    if (connection_.get() != &connection || hasConnectionEnded_) return;
    hasConnectionEnded_ = true;
    const bool toFile = downloadFile_ >= 0;
    if (fetchHistory_ && request_) {
      // A body written to a file is not remembered: any cached copy for the request is dropped,
      // and only in-memory bodies update the history.
      if (toFile) {
        fetchHistory_->removeCachedDataForRequest(*request_);
      } else if (response_) {
        fetchHistory_->updateFetchHistoryWithRequest(*request_, *response_, downloadedData_);
      }
    }
    int status = statusCode();
    // A 304 with a remembered ETagged body is turned into a success. Example: 1200 cached bytes
    // replace the body, the length becomes 1200 and the status is treated as 200. The 304 itself
    // is logged first.
    if (status == 304 && fetchHistory_ && request_ && fetchHistory_->shouldCacheETaggedData()) {
      if (auto cached = fetchHistory_->cachedDataForRequest(*request_)) {
        logFetchWithError(nullptr);
        if (toFile) {
          if (::ftruncate(downloadFile_, 0) != 0 || ::lseek(downloadFile_, 0, SEEK_SET) < 0 ||
              !writeAll(downloadFile_, cached->data(), cached->size())) {
            error = fileError(errno, temporaryDownloadPath_);
          }
        } else {
          downloadedData_ = *cached;
        }
        downloadedLength_ = cached->size();
        status = 200;
      }
    }
    if (error) {
      // The remembered body could not stand in for the reply.
    } else if (status <= 299) {
      // A successful file download is moved from its temporary path to downloadPath_; a failed
      // move becomes the fetch's error.
      if (toFile) error = moveDownloadFileLocked();
    } else {
      logFetchWithError(statusErrorLocked(status));
      // A failing status is logged. If a retry is due, no error is set and no callbacks run,
      // because the retry timer takes over.
      shouldRetry = shouldRetryNowForStatus(status, nullptr);
      if (!shouldRetry) error = statusErrorLocked(status);
    }
    data = downloadedData_;
    // The fetch is logged here only if nothing has logged it yet and body logging is not deferred.
    logNow = !hasLoggedFetch_ && !shouldDeferResponseBodyLogging_;
  }
  // Logging, the retry timer, the stop notification and the fetch callbacks all run after the lock
  // is released.
  if (logNow) logFetchWithError(error);
  if (shouldRetry) beginRetryTimer();
  postStopNotificationIfNeeded();
  if (!shouldRetry) {
    invokeFetchCallbacks(data, error);
    stopFetchReleasingCallbacks(shouldReleaseCallbacksUponCompletion());
  }
}

void GRVHTTPFetcher::connectionDidFailWithError(ns::URLConnection& connection, const ns::ErrorPtr& error) {
  auto me = self();
  {
    std::lock_guard lock(mutex_);
    // The early return covers a cancel in progress, a connection that is no longer current, and a
    // load that has already ended.
    if (isCancellingChallenge_ || !connection_ || connection_.get() != &connection || hasConnectionEnded_) return;
    hasConnectionEnded_ = true;
  }
  logFetchWithError(error);
  postStopNotificationIfNeeded();
  // A failure is checked for retry with status 0 and the error. The callbacks get no data, only
  // the error.
  if (shouldRetryNowForStatus(0, error)) {
    beginRetryTimer();
    return;
  }
  invokeFetchCallbacks(std::nullopt, error);
  stopFetchReleasingCallbacks(shouldReleaseCallbacksUponCompletion());
}
