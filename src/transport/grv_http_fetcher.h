// GRVHTTPFetcher: one HTTP request carried out over ns::URLConnection, reported exactly once.
//
// The fetcher builds the final request (method, body or body stream, cookies from its jar,
// conditional headers from its fetch history), follows redirects without ever downgrading
// "https", answers Basic challenges from its credential (only those of the scheme, host and port
// it began with), can write the body to a file, retries chosen failures with exponential back-off
// on ns::Clock, can ask the application for background running time, and posts start, stop and
// retry notifications. A fetcher usually belongs to a
// GRVHTTPFetcherService, which decides when it may start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/error.h"
#include "platform/foundation/http_url_response.h"
#include "platform/foundation/object.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_credential.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"
#include "src/transport/grv_cookie_storage.h"
#include "src/transport/grv_http_fetch_history.h"

class GRVHTTPFetcher;

// Notifications; the object is the fetcher. Started and Stopped pair up around each connection;
// the retry pair brackets each back-off wait.
inline constexpr const char* kGRVHTTPFetcherStartedNotification = "kGRVHTTPFetcherStartedNotification";
inline constexpr const char* kGRVHTTPFetcherStoppedNotification = "kGRVHTTPFetcherStoppedNotification";
inline constexpr const char* kGRVHTTPFetcherRetryDelayStartedNotification =
    "kGRVHTTPFetcherRetryDelayStartedNotification";
inline constexpr const char* kGRVHTTPFetcherRetryDelayStoppedNotification =
    "kGRVHTTPFetcherRetryDelayStoppedNotification";

// A reply with a status above 299: the code is the status, the body (when not empty) is under
// kGRVHTTPFetcherStatusDataKey as data.
inline constexpr const char* kGRVHTTPFetcherStatusDomain = "com.velmor.HTTPStatus";
inline constexpr const char* kGRVHTTPFetcherStatusDataKey = "data";
// The fetcher's own failures, with the codes below.
inline constexpr const char* kGRVHTTPFetcherErrorDomain = "com.velmor.GRVHTTPFetcher";
// User-info key of kGRVHTTPFetcherErrorAuthenticationChallengeFailed: the challenge (an object).
inline constexpr const char* kGRVHTTPFetcherErrorChallengeKey = "challenge";

enum GRVHTTPFetcherError : int {
  kGRVHTTPFetcherErrorDownloadFailed = -1,                 // could not begin, no other error known
  kGRVHTTPFetcherErrorAuthenticationChallengeFailed = -2,  // no credential, or refused three times
  kGRVHTTPFetcherErrorChunkUploadFailed = -3,              // a chunk of a chunked upload could not begin
  kGRVHTTPFetcherErrorBackgroundExpiration = -6,           // the background running time ran out
};

// Where a fetcher's cookies come from and go to.
enum GRVHTTPFetcherCookieStorageMethod : int {
  // One jar for the whole process (GRVHTTPFetcher::staticCookieStorage()).
  kGRVHTTPFetcherCookieStorageMethodStatic = 0,
  // The jar of the fetcher's fetch history (shared by a service's fetchers).
  kGRVHTTPFetcherCookieStorageMethodFetchHistory = 1,
  // Left to the loading system. Our URL connection never handles cookies, so none are sent.
  kGRVHTTPFetcherCookieStorageMethodSystemDefault = 2,
  kGRVHTTPFetcherCookieStorageMethodNone = 3,
};

class GRVHTTPFetcherServiceProtocol;

// An optional request signer. Nothing in the system sets one; these are the hooks a signer gets.
// Every method has a default, so an authorizer implements what it offers.
class GRVFetcherAuthorizationProtocol {
 public:
  using AuthorizeFinished = std::function<void(const ns::URLRequest& request, const ns::ErrorPtr& error)>;

  virtual ~GRVFetcherAuthorizationProtocol() = default;
  // Whether request already carries its authorization.
  virtual bool isAuthorizedRequest(const ns::URLRequest& /*request*/) { return true; }
  // Whether authorizeRequest is offered; a fetcher skips signing with an authorizer that says no.
  virtual bool respondsToAuthorizeRequest() const { return false; }
  // Signs a copy of request, now or later on any thread, and calls finished once with it or with
  // an error.
  virtual void authorizeRequest(const ns::URLRequest& /*request*/, AuthorizeFinished /*finished*/) {}
  virtual bool isAuthorizingRequest(const ns::URLRequest& /*request*/) { return false; }
  virtual void stopAuthorizationForRequest(const ns::URLRequest& /*request*/) {}
  // Makes the next authorization fetch fresh credentials; whether it can. Called on a 401.
  virtual bool primeForRefresh() { return false; }
  // The service the authorizer works for, when it keeps one (held weakly).
  virtual std::shared_ptr<GRVHTTPFetcherServiceProtocol> fetcherService() const { return nullptr; }
  virtual void setFetcherService(const std::weak_ptr<GRVHTTPFetcherServiceProtocol>& /*service*/) {}
};

// What a fetcher asks of the service that owns it (GRVHTTPFetcherService).
class GRVHTTPFetcherServiceProtocol {
 public:
  virtual ~GRVHTTPFetcherServiceProtocol() = default;
  // Called at begin: true to start now, false when the service queued the fetcher and will start
  // it later.
  virtual bool fetcherShouldBeginFetching(const std::shared_ptr<GRVHTTPFetcher>& fetcher) = 0;
  // Called whenever the fetcher stops (finished, failed, stopped or never begun).
  virtual void fetcherDidStop(const std::shared_ptr<GRVHTTPFetcher>& fetcher) = 0;
  virtual std::shared_ptr<GRVHTTPFetcher> fetcherWithRequest(const ns::URLRequest& request) = 0;
  // Whether the service holds the fetcher in a waiting list.
  virtual bool isDelayingFetcher(const GRVHTTPFetcher& fetcher) const = 0;
  virtual std::shared_ptr<ns::OperationQueue> delegateQueue() const = 0;
  virtual void setDelegateQueue(std::shared_ptr<ns::OperationQueue> queue) = 0;
};

// One HTTP request and its single report.
//
// Reporting: each begin ends in exactly one report through the finished selector (on the delegate)
// and then the completion block, with (data, error): the body and no error for a status up to
// 299; the body and a kGRVHTTPFetcherStatusDomain error above; no data and the error on failure.
// The data is nullopt when the body went to downloadPath. A fetch that cannot begin still reports
// (asynchronously: after begin returns, on the current run loop, or on the delegate queue).
// stopFetching makes no report. After the report the callbacks are released.
// Retries: with retryEnabled, statuses 408, 503, 504 and the connection's time-out and
// connection-lost errors are retried after minRetryInterval (1 to 2 s, from ns::Random) and then
// twice the last wait each time, until the next wait would reach maxRetryInterval (60 s for GET
// and HEAD, 600 s otherwise, unless set). The waits are timers on ns::Clock.
// Threads: connection callbacks, and so every callback, arrive on delegateQueue when one is set,
// otherwise on the run loop of the thread that began the fetch, which must run its loop. Setters
// are for before begin; the state queries and stop may be called from any thread. The fetcher's
// state is under its own recursive lock; progress callbacks run while it is held, final callbacks
// after it is released. Every field the fetch reads on another thread is written under that lock
// too, setters included, so a setter racing a running fetch is merely too late, never torn.
// Ownership: made by the factories and held by shared_ptr. While fetching it keeps itself alive
// (through its connection, retry timer or service), together with its delegate and blocks, until
// the report has been made. Fetchers cannot be copied.
class GRVHTTPFetcher : public ns::Object, public ns::URLConnectionDelegate {
  NS_DECLARE_CLASS(GRVHTTPFetcher)

 public:
  using CompletionHandler = std::function<void(const std::optional<ns::Data>& data, const ns::ErrorPtr& error)>;
  // The body received so far; nullptr when it goes to a file.
  using ReceivedDataBlock = std::function<void(const ns::Data* dataReceivedSoFar)>;
  using SentDataBlock =
      std::function<void(int64_t bytesSent, int64_t totalBytesSent, int64_t totalBytesExpectedToSend)>;
  // Returns whether to retry, given the fetcher's own answer.
  using RetryBlock = std::function<bool(bool suggestedWillRetry, const ns::ErrorPtr& error)>;

  // Selectors: callbacks made on the delegate object given at begin, which the fetcher holds while
  // fetching. GRVHTTPFetcher::selector(&Class::method) makes one from a member function.
  using FinishedSelector = std::function<void(ns::Object& delegate, GRVHTTPFetcher& fetcher,
                                              const std::optional<ns::Data>& data, const ns::ErrorPtr& error)>;
  using ReceivedDataSelector =
      std::function<void(ns::Object& delegate, GRVHTTPFetcher& fetcher, const ns::Data* dataReceivedSoFar)>;
  using SentDataSelector = std::function<void(ns::Object& delegate, GRVHTTPFetcher& fetcher, int64_t bytesSent,
                                              int64_t totalBytesSent, int64_t totalBytesExpectedToSend)>;
  using RetrySelector = std::function<bool(ns::Object& delegate, GRVHTTPFetcher& fetcher, bool suggestedWillRetry,
                                           const ns::ErrorPtr& error)>;

  template <class T>
  static FinishedSelector selector(void (T::*method)(GRVHTTPFetcher&, const std::optional<ns::Data>&,
                                                     const ns::ErrorPtr&));
  template <class T>
  static ReceivedDataSelector selector(void (T::*method)(GRVHTTPFetcher&, const ns::Data*));
  template <class T>
  static SentDataSelector selector(void (T::*method)(GRVHTTPFetcher&, int64_t, int64_t, int64_t));
  template <class T>
  static RetrySelector selector(bool (T::*method)(GRVHTTPFetcher&, bool, const ns::ErrorPtr&));

  // Makes the connection for a request, not yet started; nullptr when it cannot.
  using ConnectionClass = std::function<std::shared_ptr<ns::URLConnection>(
      const ns::URLRequest& request, const std::shared_ptr<ns::URLConnectionDelegate>& delegate)>;

  // What the fetch logging installs; both are skipped while none is installed.
  struct LoggingHooks {
    std::function<void(GRVHTTPFetcher&)> setupStreamLogging;
    std::function<void(GRVHTTPFetcher&, const ns::ErrorPtr&)> logFetchWithError;
  };

  static constexpr const char* kDefaultComment = "(No fetcher comment set)";

  // --- Creation. A request without a URL (nullopt) makes a fetcher that fails to begin.
  static std::shared_ptr<GRVHTTPFetcher> fetcherWithRequest(std::optional<ns::URLRequest> request);
  static std::shared_ptr<GRVHTTPFetcher> fetcherWithURL(const ns::URL& url);
  // A text that is not a URL still gives a fetcher; its failure arrives through the callbacks.
  static std::shared_ptr<GRVHTTPFetcher> fetcherWithURLString(std::string_view text);

  // Keeps a copy of the request, picks the cookie method (the static jar) and the default comment.
  explicit GRVHTTPFetcher(std::optional<ns::URLRequest> request = std::nullopt);
  ~GRVHTTPFetcher() override;
  GRVHTTPFetcher(const GRVHTTPFetcher&) = delete;
  GRVHTTPFetcher& operator=(const GRVHTTPFetcher&) = delete;

  // --- Class-level settings.
  // The process-wide jar of cookie method 0.
  static std::shared_ptr<GRVCookieStorage> staticCookieStorage();
  static ConnectionClass connectionClass();
  // nullptr restores ns::URLConnection.
  static void setConnectionClass(ConnectionClass connectionClass);
  // Whether connections report the body bytes they send (ours do).
  static bool doesSupportSentDataCallback() { return true; }
  static void setLoggingHooks(LoggingHooks hooks);
  static LoggingHooks loggingHooks();

  // --- Starting and stopping.
  // Each returns true when the fetch started or was queued by the service, false when it could
  // not begin (the failure is still reported). A begin while a connection is open is refused: it
  // returns false and leaves the running fetch and its callbacks alone.
  virtual bool beginFetchWithCompletionHandler(CompletionHandler handler);
  virtual bool beginFetchWithDelegate(std::shared_ptr<ns::Object> delegate, FinishedSelector finishedSelector);
  // The begin algorithm itself: mayDelay asks the service for admission, mayAuthorize lets the
  // authorizer sign the request first.
  bool beginFetchMayDelay(bool mayDelay, bool mayAuthorize);
  // Stops and releases the callbacks; no report is made.
  virtual void stopFetching();
  void stopFetchReleasingCallbacks(bool shouldReleaseCallbacks);
  // Pumps the current run loop (on the main thread, or without a delegate queue) or sleeps in
  // 1 ms steps until the fetch has reported or timeout real seconds passed; whether it reported.
  bool waitForCompletionWithTimeout(double timeout);

  // --- State.
  // While connected, waiting to retry, being authorized, or waiting in the service.
  bool isFetching() const;
  // The response's status, 0 before one arrived.
  virtual int statusCode() const;
  virtual std::optional<ns::HTTPHeaderFields> responseHeaders() const;
  std::optional<ns::HTTPURLResponse> response() const;
  void setResponse(std::optional<ns::HTTPURLResponse> response);
  uint64_t downloadedLength() const { return downloadedLength_.load(); }
  // The body so far; nullopt when it goes to a file.
  std::optional<ns::Data> downloadedData() const;
  void setDownloadedData(std::optional<ns::Data> data);
  std::shared_ptr<ns::URLConnection> connection() const;

  // --- The request and its body.
  std::optional<ns::URLRequest> mutableRequest() const;
  void setMutableRequest(std::optional<ns::URLRequest> request);
  std::optional<ns::Data> postData() const;
  void setPostData(std::optional<ns::Data> data);
  // Used when there is no postData.
  std::shared_ptr<ns::InputStream> postStream() const;
  void setPostStream(std::shared_ptr<ns::InputStream> stream);

  // --- Download to a file: the body goes to a temporary file that is moved to downloadPath only
  // when the status is up to 299; otherwise nothing appears there.
  std::string downloadPath() const;
  void setDownloadPath(std::string path);
  std::string temporaryDownloadPath() const;

  // --- Callbacks.
  std::shared_ptr<ns::Object> delegate() const;
  void setDelegate(std::shared_ptr<ns::Object> delegate);
  FinishedSelector finishedSelector() const;
  void setFinishedSelector(FinishedSelector selector);
  virtual SentDataSelector sentDataSelector() const;
  void setSentDataSelector(SentDataSelector selector);
  ReceivedDataSelector receivedDataSelector() const;
  void setReceivedDataSelector(ReceivedDataSelector selector);
  RetrySelector retrySelector() const;
  void setRetrySelector(RetrySelector selector);
  CompletionHandler completionBlock() const;
  void setCompletionBlock(CompletionHandler block);
  ReceivedDataBlock receivedDataBlock() const;
  void setReceivedDataBlock(ReceivedDataBlock block);
  SentDataBlock sentDataBlock() const;
  void setSentDataBlock(SentDataBlock block);
  RetryBlock retryBlock() const;
  void setRetryBlock(RetryBlock block);
  std::shared_ptr<ns::OperationQueue> delegateQueue() const;
  void setDelegateQueue(std::shared_ptr<ns::OperationQueue> queue);
  // Our run loops have a single mode: a non-empty list only makes the connection be scheduled
  // explicitly on the beginning thread's loop, and names where a failed begin is reported.
  std::vector<std::string> runLoopModes() const;
  void setRunLoopModes(std::vector<std::string> modes);

  // --- Credentials and signing.
  std::optional<ns::URLCredential> credential() const;
  void setCredential(std::optional<ns::URLCredential> credential);
  std::optional<ns::URLCredential> proxyCredential() const;
  void setProxyCredential(std::optional<ns::URLCredential> credential);
  std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer() const;
  void setAuthorizer(std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer);

  // --- History and cookies.
  std::shared_ptr<GRVHTTPFetchHistoryProtocol> fetchHistory() const;
  // A history switches the cookie method to 1; removing it while on 1 switches to 0.
  void setFetchHistory(std::shared_ptr<GRVHTTPFetchHistoryProtocol> history);
  int cookieStorageMethod() const;
  // Also sets cookieStorage (0: the static jar, 1: the history's, otherwise none) and whether the
  // request handles cookies itself (only for 2).
  void setCookieStorageMethod(int method);
  std::shared_ptr<GRVCookieStorageProtocol> cookieStorage() const;

  // --- Service.
  std::shared_ptr<GRVHTTPFetcherServiceProtocol> service() const;
  void setService(std::shared_ptr<GRVHTTPFetcherServiceProtocol> service);
  // The host the service tracks this fetcher under; nullopt when untracked.
  std::optional<std::string> serviceHost() const;
  void setServiceHost(std::optional<std::string> host);
  // Lower starts first among a host's waiting fetchers; default 0.
  int servicePriority() const { return servicePriority_.load(); }
  void setServicePriority(int priority) { servicePriority_ = priority; }
  // The run loop of the thread on which the service admitted the fetcher.
  std::shared_ptr<ns::RunLoop> thread() const;
  void setThread(std::shared_ptr<ns::RunLoop> thread);

  // --- Retry.
  bool isRetryEnabled() const;
  // Turning it on (from off) picks a random minRetryInterval, unsets maxRetryInterval and sets
  // the factor to 2.
  void setRetryEnabled(bool enabled);
  double minRetryInterval() const;
  // At most 0 picks 1 + r/65535 s, r being the low 16 bits of a random number.
  void setMinRetryInterval(double seconds);
  double maxRetryInterval() const;
  // At most 0 unsets it (-1): begin then chooses 60 s or 600 s.
  void setMaxRetryInterval(double seconds);
  double retryFactor() const { return retryFactor_.load(); }
  void setRetryFactor(double factor) { retryFactor_ = factor; }
  uint32_t retryCount() const;
  // The last wait times the factor, within [minRetryInterval, maxRetryInterval].
  double nextRetryInterval() const;
  // The statuses and errors worth retrying.
  virtual bool isRetryError(const ns::ErrorPtr& error) const;

  // --- Background running.
  bool shouldFetchInBackground() const { return shouldFetchInBackground_.load(); }
  void setShouldFetchInBackground(bool value) { shouldFetchInBackground_ = value; }

  // --- Caller's attachments and texts, under the fetcher's lock.
  ns::Value userData() const;
  void setUserData(ns::Value value);
  ns::Dictionary properties() const;
  void setProperties(ns::Dictionary properties);
  // A nil value removes the key.
  void setProperty(ns::Value value, const std::string& key);
  ns::Value propertyForKey(const std::string& key) const;
  void addPropertiesFromDictionary(const ns::Dictionary& dictionary);
  std::string comment() const;
  void setComment(std::string comment);
  void setCommentWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // --- State kept for the fetch logging.
  std::string log() const;
  void setLog(std::string log);
  std::optional<ns::URL> redirectedFromURL() const;
  ns::Data loggedStreamData() const;
  void setLoggedStreamData(ns::Data data);
  void appendLoggedStreamData(const uint8_t* bytes, size_t length);
  std::optional<std::string> logRequestBody() const;
  void setLogRequestBody(std::optional<std::string> text);
  std::optional<std::string> logResponseBody() const;
  void setLogResponseBody(std::optional<std::string> text);
  bool shouldDeferResponseBodyLogging() const;
  // Turning it off after the fetch ended unlogged logs it at once, on the main thread.
  void setShouldDeferResponseBodyLogging(bool defer);
  // Whether this begin's end has been logged.
  bool hasLoggedFetch() const;
  // The hooks; each does nothing unless the logging installed it.
  void logFetchWithError(const ns::ErrorPtr& error);
  void setupStreamLogging();

  // "GRVHTTPFetcher 0x... (http://...)".
  std::string description() const override;

  // --- ns::URLConnectionDelegate.
  std::optional<ns::URLRequest> connectionWillSendRequest(ns::URLConnection& connection, ns::URLRequest request,
                                                         const ns::HTTPURLResponse& redirectResponse) override;
  void connectionDidReceiveAuthenticationChallenge(
      ns::URLConnection& connection, const std::shared_ptr<ns::URLAuthenticationChallenge>& challenge) override;
  void connectionDidReceiveResponse(ns::URLConnection& connection, const ns::HTTPURLResponse& response) override;
  void connectionDidReceiveData(ns::URLConnection& connection, const ns::Data& data) override;
  void connectionDidSendBodyData(ns::URLConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten,
                                 int64_t totalBytesExpectedToWrite) override;
  void connectionDidFinishLoading(ns::URLConnection& connection) override;
  void connectionDidFailWithError(ns::URLConnection& connection, const ns::ErrorPtr& error) override;

  // Continues a begin once the authorizer has signed (or failed to sign) the request.
  void authorizerRequestFinishedWithError(const ns::URLRequest& request, const ns::ErrorPtr& error);
  // The expiry of the background running time: reports error -6 and stops.
  void backgroundFetchExpired();

 protected:
  // Whether the report at the end of a fetch releases the callbacks. A fetcher that reports again
  // later (a chunked upload) answers false and releases them itself.
  virtual bool shouldReleaseCallbacksUponCompletion() const { return true; }
  // The finished selector on the delegate, then the completion block.
  void invokeFetchCallbacks(const std::optional<ns::Data>& data, const ns::ErrorPtr& error);
  // The same, as an operation on the delegate queue (directly when there is none). The callbacks
  // are taken now, so releasing them afterwards does not lose the report.
  void invokeFetchCallbacksOnDelegateQueue(const std::optional<ns::Data>& data, const ns::ErrorPtr& error);
  // One finished selector on one delegate.
  void invokeFetchCallback(const FinishedSelector& selector, const std::shared_ptr<ns::Object>& target,
                           const std::optional<ns::Data>& data, const ns::ErrorPtr& error);
  // One sent-data selector on one delegate.
  void invokeSentDataCallback(const SentDataSelector& selector, const std::shared_ptr<ns::Object>& target,
                              int64_t bytesSent, int64_t totalBytesSent, int64_t totalBytesExpectedToSend);
  // Drops the delegate, the delegate queue and the four blocks.
  void releaseCallbacks();
  // Whether to retry the status (0 when there is none) or error; may force a refresh retry on 401.
  bool shouldRetryNowForStatus(int status, ns::ErrorPtr error);
  std::shared_ptr<GRVHTTPFetcher> self();

 private:
  struct BackgroundTask;
  struct FinalCallbacks;

  FinalCallbacks finalCallbacks() const;
  void invokeFinalCallbacks(const FinalCallbacks& callbacks, const std::optional<ns::Data>& data,
                            const ns::ErrorPtr& error);
  // The jar that cookie methods 0 and 1 use; nullptr for the others.
  std::shared_ptr<GRVCookieStorageProtocol> managedCookieStorage() const;

  void failToBeginFetchWithError(const ns::ErrorPtr& error);
  void reportFailureToBegin(ns::ErrorPtr error);
  void addCookiesToRequest(ns::URLRequest& request);
  void storeCookiesFromResponse(const ns::HTTPURLResponse& response);
  ns::ErrorPtr statusErrorLocked(int status) const;
  bool openDownloadFileLocked(ns::ErrorPtr& error);
  void closeDownloadFileLocked();
  void deleteTemporaryDownloadFile();
  ns::ErrorPtr moveDownloadFileLocked();
  void postStopNotificationIfNeeded();
  // The redirect's log entry; unlike logFetchWithError it leaves the end of the fetch unlogged.
  void logRedirect();
  void postNotification(const char* name);
  void beginRetryTimer();
  void retryTimerFired();
  void destroyRetryTimer();
  void startBackgroundTask();
  void endBackgroundTask();

  mutable std::recursive_mutex mutex_;
  std::optional<ns::URLRequest> request_;
  std::shared_ptr<ns::URLConnection> connection_;
  std::optional<ns::Data> downloadedData_;
  std::string downloadPath_;
  std::string temporaryDownloadPath_;
  int downloadFile_ = -1;
  std::atomic<uint64_t> downloadedLength_{0};
  std::optional<ns::URLCredential> credential_;
  std::optional<ns::URLCredential> proxyCredential_;
  // The URL the fetch began with: its protection space is the only one credential_ answers.
  std::optional<ns::URL> credentialURL_;
  std::optional<ns::Data> postData_;
  std::shared_ptr<ns::InputStream> postStream_;
  ns::Data loggedStreamData_;
  std::optional<ns::HTTPURLResponse> response_;

  std::shared_ptr<ns::Object> delegate_;
  FinishedSelector finishedSelector_;
  SentDataSelector sentDataSelector_;
  ReceivedDataSelector receivedDataSelector_;
  RetrySelector retrySelector_;
  CompletionHandler completionBlock_;
  ReceivedDataBlock receivedDataBlock_;
  SentDataBlock sentDataBlock_;
  RetryBlock retryBlock_;
  std::shared_ptr<ns::OperationQueue> delegateQueue_;
  std::vector<std::string> runLoopModes_;

  // No connection counts as ended, so waiting on a fetcher that never connected returns.
  bool hasConnectionEnded_ = true;
  bool isCancellingChallenge_ = false;
  bool isAuthorizing_ = false;  // handed to the authorizer, its answer still to come
  bool isStopNotificationNeeded_ = false;
  std::atomic<bool> shouldFetchInBackground_{false};
  std::shared_ptr<BackgroundTask> backgroundTask_;

  ns::Value userData_;
  ns::Dictionary properties_;
  std::shared_ptr<GRVHTTPFetchHistoryProtocol> fetchHistory_;
  int cookieStorageMethod_ = kGRVHTTPFetcherCookieStorageMethodStatic;
  std::shared_ptr<GRVCookieStorageProtocol> cookieStorage_;
  std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer_;
  std::shared_ptr<GRVHTTPFetcherServiceProtocol> service_;

  // Written by the service under its own lock; a leaf lock, so the service never waits on mutex_.
  mutable std::mutex serviceMutex_;
  std::optional<std::string> serviceHost_;
  std::shared_ptr<ns::RunLoop> thread_;
  std::atomic<int> servicePriority_{0};

  bool isRetryEnabled_ = false;
  std::shared_ptr<ns::Timer> retryTimer_;
  uint32_t retryCount_ = 0;
  double maxRetryInterval_ = -1;
  double minRetryInterval_ = 0;
  std::atomic<double> retryFactor_{2.0};
  double lastRetryInterval_ = 0;
  bool hasAttemptedAuthRefresh_ = false;

  std::string comment_ = kDefaultComment;
  std::string log_;
  std::optional<ns::URL> redirectedFromURL_;
  std::optional<std::string> logRequestBody_;
  std::optional<std::string> logResponseBody_;
  bool shouldDeferResponseBodyLogging_ = false;
  bool hasLoggedFetch_ = false;
};

template <class T>
GRVHTTPFetcher::FinishedSelector GRVHTTPFetcher::selector(void (T::*method)(GRVHTTPFetcher&,
                                                                            const std::optional<ns::Data>&,
                                                                            const ns::ErrorPtr&)) {
  return [method](ns::Object& delegate, GRVHTTPFetcher& fetcher, const std::optional<ns::Data>& data,
                  const ns::ErrorPtr& error) {
    if (auto* target = dynamic_cast<T*>(&delegate)) (target->*method)(fetcher, data, error);
  };
}

template <class T>
GRVHTTPFetcher::ReceivedDataSelector GRVHTTPFetcher::selector(void (T::*method)(GRVHTTPFetcher&, const ns::Data*)) {
  return [method](ns::Object& delegate, GRVHTTPFetcher& fetcher, const ns::Data* data) {
    if (auto* target = dynamic_cast<T*>(&delegate)) (target->*method)(fetcher, data);
  };
}

template <class T>
GRVHTTPFetcher::SentDataSelector GRVHTTPFetcher::selector(void (T::*method)(GRVHTTPFetcher&, int64_t, int64_t,
                                                                            int64_t)) {
  return [method](ns::Object& delegate, GRVHTTPFetcher& fetcher, int64_t sent, int64_t total, int64_t expected) {
    if (auto* target = dynamic_cast<T*>(&delegate)) (target->*method)(fetcher, sent, total, expected);
  };
}

template <class T>
GRVHTTPFetcher::RetrySelector GRVHTTPFetcher::selector(bool (T::*method)(GRVHTTPFetcher&, bool,
                                                                         const ns::ErrorPtr&)) {
  return [method](ns::Object& delegate, GRVHTTPFetcher& fetcher, bool willRetry, const ns::ErrorPtr& error) {
    auto* target = dynamic_cast<T*>(&delegate);
    return target ? (target->*method)(fetcher, willRetry, error) : willRetry;
  };
}
