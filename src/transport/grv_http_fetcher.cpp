// The fetcher's life: creation, begin, the single report, stop, retries and background running.
// The connection's callbacks are in grv_http_fetcher_connection.cpp, plain accessors in
// grv_http_fetcher_accessors.cpp.
#include "src/transport/grv_http_fetcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/random.h"
#include "platform/ui/application.h"

NS_DEFINE_CLASS(GRVHTTPFetcher, ns::Object)

namespace {

// One process-wide lock guards both class-level settings below, the connection factory and the
// logging hooks.
std::mutex& classSettingsMutex() {
  static std::mutex mutex;
  return mutex;
}

GRVHTTPFetcher::ConnectionClass& connectionClassSetting() {
  static GRVHTTPFetcher::ConnectionClass setting;
  return setting;
}

GRVHTTPFetcher::LoggingHooks& loggingHooksSetting() {
  static GRVHTTPFetcher::LoggingHooks hooks;
  return hooks;
}

// The default connection factory; begin schedules the connection and then calls start on it
// itself.
std::shared_ptr<ns::URLConnection> makeURLConnection(const ns::URLRequest& request,
                                                     const std::shared_ptr<ns::URLConnectionDelegate>& delegate) {
  return ns::URLConnection::create(request, delegate, false);
}

}  // namespace

// The application's background running time for one fetch. The application object lives on the
// main thread, so beginning and ending are carried there; ended stops a begin still on its way.
struct GRVHTTPFetcher::BackgroundTask {
  // Guards identifier and ended, since begin, end and the expiration handler may touch them from
  // different threads.
  std::mutex mutex;
  ui::BackgroundTaskIdentifier identifier = ui::UIBackgroundTaskInvalid;
  bool ended = false;
  // The run loop of the thread that started the task, where expiry is run when the fetcher has no
  // delegate queue.
  std::shared_ptr<ns::RunLoop> startLoop;
};

// --- Creation and class-level settings.

GRVHTTPFetcher::GRVHTTPFetcher(std::optional<ns::URLRequest> request) : request_(std::move(request)) {
  // Going through the setter keeps cookieStorage_ and the request's own cookie handling in step
  // with the chosen method.
  setCookieStorageMethod(staticCookieStorage() ? kGRVHTTPFetcherCookieStorageMethodStatic
                                               : kGRVHTTPFetcherCookieStorageMethodSystemDefault);
}

// A body being written to a temporary file is removed when the fetcher goes away unfinished.
GRVHTTPFetcher::~GRVHTTPFetcher() { deleteTemporaryDownloadFile(); }

std::shared_ptr<GRVHTTPFetcher> GRVHTTPFetcher::fetcherWithRequest(std::optional<ns::URLRequest> request) {
  return std::make_shared<GRVHTTPFetcher>(std::move(request));
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPFetcher::fetcherWithURL(const ns::URL& url) {
  return fetcherWithRequest(ns::URLRequest(url));
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPFetcher::fetcherWithURLString(std::string_view text) {
  auto url = ns::URL::URLWithString(text);
  // An unparsable text gives a fetcher with no request, whose begin then reports a failure
  // asynchronously.
  return fetcherWithRequest(url ? std::optional<ns::URLRequest>(ns::URLRequest(*url)) : std::nullopt);
}

std::shared_ptr<GRVCookieStorage> GRVHTTPFetcher::staticCookieStorage() {
  // Never destroyed: work on background threads may still reach it while the process exits.
  static const auto* jar = new std::shared_ptr<GRVCookieStorage>(std::make_shared<GRVCookieStorage>());
  return *jar;
}

GRVHTTPFetcher::ConnectionClass GRVHTTPFetcher::connectionClass() {
  std::lock_guard lock(classSettingsMutex());
  // An empty setting falls back to makeURLConnection, which is how setting nullptr restores the
  // default.
  return connectionClassSetting() ? connectionClassSetting() : ConnectionClass(makeURLConnection);
}

void GRVHTTPFetcher::setConnectionClass(ConnectionClass connectionClass) {
  std::lock_guard lock(classSettingsMutex());
  connectionClassSetting() = std::move(connectionClass);
}

void GRVHTTPFetcher::setLoggingHooks(LoggingHooks hooks) {
  std::lock_guard lock(classSettingsMutex());
  loggingHooksSetting() = std::move(hooks);
}

// A copy is returned so the hooks run after the settings lock is released.
GRVHTTPFetcher::LoggingHooks GRVHTTPFetcher::loggingHooks() {
  std::lock_guard lock(classSettingsMutex());
  return loggingHooksSetting();
}

// Needs the fetcher to be held by a shared_ptr, as the factories make it; callbacks capture this
// pointer to keep the fetcher alive.
std::shared_ptr<GRVHTTPFetcher> GRVHTTPFetcher::self() {
  return std::static_pointer_cast<GRVHTTPFetcher>(shared_from_this());
}

// --- Begin.

bool GRVHTTPFetcher::beginFetchWithCompletionHandler(CompletionHandler handler) {
  {
    std::lock_guard lock(mutex_);
    if (connection_) {
      ns::logf("GRVHTTPFetcher: begin refused, %s is already fetching", description().c_str());
      return false;
    }
    // Stored before the shared begin path, which then replaces any delegate and selector set
    // earlier with nullptr.
    completionBlock_ = std::move(handler);
  }
  return beginFetchWithDelegate(nullptr, nullptr);
}

bool GRVHTTPFetcher::beginFetchWithDelegate(std::shared_ptr<ns::Object> delegate, FinishedSelector finishedSelector) {
  {
    std::lock_guard lock(mutex_);
    if (connection_) {
      ns::logf("GRVHTTPFetcher: begin refused, %s is already fetching", description().c_str());
      return false;
    }
    delegate_ = std::move(delegate);
    finishedSelector_ = std::move(finishedSelector);
  }
  // The public begins always ask the service for admission and let the authorizer sign.
  return beginFetchMayDelay(true, true);
}

// Steps in order: service admission, method and body, signing, history headers, retry limit,
// cookies, download file, then the connection. Admission and signing may defer the rest, and each
// deferral re-enters here with its flag turned off.
bool GRVHTTPFetcher::beginFetchMayDelay(bool mayDelay, bool mayAuthorize) {
  auto me = self();
  std::unique_lock lock(mutex_);
  // Unlike the public begins, a begin while connected is refused here without a log.
  if (connection_) return false;
  if (!request_) {
    lock.unlock();
    failToBeginFetchWithError(nullptr);
    return false;
  }
  // Per-begin state is reset before admission, so a queued fetcher does not report the previous
  // attempt's data.
  downloadedData_.reset();
  downloadedLength_ = 0;
  hasLoggedFetch_ = false;

  // The lock is dropped while the service decides, because the service may call back into the
  // fetcher; after relocking, connection and request are checked again since another begin or stop
  // may have run meanwhile.
  if (mayDelay && service_) {
    auto service = service_;
    lock.unlock();
    if (!service->fetcherShouldBeginFetching(me)) return true;  // the service starts it later
    lock.lock();
    if (connection_) return false;
    if (!request_) {
      lock.unlock();
      failToBeginFetchWithError(nullptr);
      return false;
    }
  }

  // An override header decides the method: a POST carrying X-HTTP-Method-Override GET counts as
  // GET, and an empty method counts as GET too.
  const std::string method = request_->valueForHTTPHeaderField("X-HTTP-Method-Override").value_or(request_->HTTPMethod());
  bool isGet = method.empty() || method == "GET";
  const bool isHead = method == "HEAD";
  // A body turns a GET into a POST and clears isGet, so the history adds no If-None-Match and the
  // retry limit below becomes 600 s.
  if (postData_ || postStream_) {
    if (isGet) request_->setHTTPMethod("POST");
    if (postData_) {
      request_->setHTTPBody(*postData_);
    } else {
      lock.unlock();
      // The stream logging hook runs without the lock, before the stream is attached to the
      // request.
      setupStreamLogging();
      lock.lock();
      request_->setHTTPBodyStream(postStream_);
    }
    isGet = false;
  }

  if (mayAuthorize && authorizer_) {
    auto authorizer = authorizer_;
    // The authorizer is given a copy; the signed request comes back through
    // authorizerRequestFinishedWithError and replaces request_ there.
    const ns::URLRequest unsigned_ = *request_;
    lock.unlock();
    if (!authorizer->isAuthorizedRequest(unsigned_)) {
      // An authorizer that cannot sign is skipped by re-entering with no admission and no signing.
      if (!authorizer->respondsToAuthorizeRequest()) return beginFetchMayDelay(false, false);
      {
        std::lock_guard relock(mutex_);
        isAuthorizing_ = true;
      }
      authorizer->authorizeRequest(unsigned_, [me](const ns::URLRequest& request, const ns::ErrorPtr& error) {
        me->authorizerRequestFinishedWithError(request, error);
      });
      // The begin counts as started while signing is pending; isAuthorizing_ lets a stop discard
      // the late answer.
      return true;
    }
    lock.lock();
  }

  // Applied after signing, to the request that is actually sent.
  if (fetchHistory_) fetchHistory_->updateRequest(*request_, isGet);
  // Filled in only when retry is on and no maximum was set, for example a HEAD gets 60 s and a PUT
  // 600 s.
  if (isRetryEnabled_ && maxRetryInterval_ <= -1) maxRetryInterval_ = (isGet || isHead) ? 60 : 600;
  addCookiesToRequest(*request_);

  if (!downloadPath_.empty()) {
    ns::ErrorPtr fileError;
    // The file is opened while the lock is held; a failure is reported asynchronously like any
    // failed begin.
    if (!openDownloadFileLocked(fileError)) {
      lock.unlock();
      failToBeginFetchWithError(fileError);
      return false;
    }
  }

  // The in-memory buffer exists only when no file receives the body.
  if (downloadFile_ < 0) downloadedData_ = ns::Data();
  // Challenges are answered with credential_ only for this URL's protection space, not for a
  // redirect target's.
  credentialURL_ = request_->url();
  hasConnectionEnded_ = false;
  // The aliasing shared_ptr points at this fetcher's delegate base while sharing ownership of me,
  // so the connection keeps the fetcher alive until it lets go.
  auto connection = connectionClass()(*request_, std::shared_ptr<ns::URLConnectionDelegate>(me, this));
  // A connection that cannot be made leaves the fetcher counted as ended, so waiting on it
  // returns.
  if (!connection) {
    downloadedData_.reset();
    hasConnectionEnded_ = true;
    lock.unlock();
    failToBeginFetchWithError(nullptr);
    return false;
  }
  if (delegateQueue_) {
    connection->setDelegateQueue(delegateQueue_);
  } else {
    connection->scheduleInRunLoop(ns::RunLoop::current());
  }
  connection_ = connection;
  // Set together with the connection so that exactly one Stopped notification follows this Started
  // one.
  isStopNotificationNeeded_ = true;
  // start, background running and the notification happen outside the lock, as the connection's
  // callbacks may arrive at once.
  lock.unlock();

  connection->start();
  startBackgroundTask();
  postNotification(kGRVHTTPFetcherStartedNotification);
  return true;
}

void GRVHTTPFetcher::authorizerRequestFinishedWithError(const ns::URLRequest& request, const ns::ErrorPtr& error) {
  {
    std::lock_guard lock(mutex_);
    // A stop clears isAuthorizing_, so an answer arriving after it is dropped.
    if (!isAuthorizing_) return;  // stopped meanwhile
    isAuthorizing_ = false;
    if (!error) request_ = request;
  }
  if (error) {
    failToBeginFetchWithError(error);
  } else {
    // Signing is not repeated and admission is not asked again; the fetch continues from the
    // method step.
    beginFetchMayDelay(false, false);
  }
}

void GRVHTTPFetcher::failToBeginFetchWithError(const ns::ErrorPtr& error) {
  auto me = self();
  std::shared_ptr<ns::OperationQueue> queue;
  {
    std::lock_guard lock(mutex_);
    queue = delegateQueue_;
  }
  // With a queue the report is still asynchronous, because invokeFetchCallbacksOnDelegateQueue
  // adds it as an operation.
  if (queue) {
    reportFailureToBegin(error);
  } else {
    // After begin has returned, so a caller never hears of the failure inside its own begin call.
    ns::RunLoop::current().perform([me, error] { me->reportFailureToBegin(error); });
  }
}

void GRVHTTPFetcher::reportFailureToBegin(ns::ErrorPtr error) {
  auto me = self();
  // A failure with no error of its own becomes kGRVHTTPFetcherErrorDownloadFailed.
  if (!error) error = ns::Error::make(kGRVHTTPFetcherErrorDomain, kGRVHTTPFetcherErrorDownloadFailed);
  invokeFetchCallbacksOnDelegateQueue(std::nullopt, error);
  // The callbacks were already taken by the queued report, so releasing them now does not lose it.
  releaseCallbacks();
  std::shared_ptr<GRVHTTPFetcherServiceProtocol> service;
  {
    std::lock_guard lock(mutex_);
    service = service_;
    authorizer_.reset();
  }
  // The service hears of the stop even though no connection was made, so it can admit its next
  // fetcher.
  if (service) service->fetcherDidStop(me);
  deleteTemporaryDownloadFile();
}

// --- The report.

// The final callbacks as they stand now; calling a snapshot is unaffected by a later release.
struct GRVHTTPFetcher::FinalCallbacks {
  FinishedSelector selector;
  std::shared_ptr<ns::Object> target;
  CompletionHandler completion;
  std::shared_ptr<ns::OperationQueue> queue;
};

GRVHTTPFetcher::FinalCallbacks GRVHTTPFetcher::finalCallbacks() const {
  std::lock_guard lock(mutex_);
  // Taken under the lock in one step, so the four values belong to the same moment.
  return FinalCallbacks{finishedSelector_, delegate_, completionBlock_, delegateQueue_};
}

void GRVHTTPFetcher::invokeFinalCallbacks(const FinalCallbacks& callbacks, const std::optional<ns::Data>& data,
                                          const ns::ErrorPtr& error) {
  // The delegate's selector always runs before the completion block.
  invokeFetchCallback(callbacks.selector, callbacks.target, data, error);
  if (callbacks.completion) callbacks.completion(data, error);
}

void GRVHTTPFetcher::invokeFetchCallbacks(const std::optional<ns::Data>& data, const ns::ErrorPtr& error) {
  invokeFinalCallbacks(finalCallbacks(), data, error);
}

void GRVHTTPFetcher::invokeFetchCallbacksOnDelegateQueue(const std::optional<ns::Data>& data,
                                                         const ns::ErrorPtr& error) {
  FinalCallbacks callbacks = finalCallbacks();
  if (!callbacks.queue) {
    // Without a queue the callbacks run directly on the calling thread.
    invokeFinalCallbacks(callbacks, data, error);
    return;
  }
  auto queue = callbacks.queue;
  // The operation holds the fetcher and its own copy of the callbacks until it has run.
  queue->addOperation([me = self(), callbacks = std::move(callbacks), data, error] {
    me->invokeFinalCallbacks(callbacks, data, error);
  });
}

void GRVHTTPFetcher::invokeFetchCallback(const FinishedSelector& selector, const std::shared_ptr<ns::Object>& target,
                                         const std::optional<ns::Data>& data, const ns::ErrorPtr& error) {
  // Nothing is called unless both the selector and its delegate are present; a kept selector is
  // harmless once the delegate is released.
  if (selector && target) selector(*target, *this, data, error);
}

void GRVHTTPFetcher::invokeSentDataCallback(const SentDataSelector& selector, const std::shared_ptr<ns::Object>& target,
                                            int64_t bytesSent, int64_t totalBytesSent,
                                            int64_t totalBytesExpectedToSend) {
  if (selector && target) selector(*target, *this, bytesSent, totalBytesSent, totalBytesExpectedToSend);
}

void GRVHTTPFetcher::releaseCallbacks() {
  // Moved out first, so that whatever they hold is destroyed after the lock is released.
  std::shared_ptr<ns::Object> delegate;
  std::shared_ptr<ns::OperationQueue> queue;
  CompletionHandler completion;
  ReceivedDataBlock received;
  SentDataBlock sent;
  RetryBlock retry;
  {
    std::lock_guard lock(mutex_);
    delegate = std::move(delegate_);
    queue = std::move(delegateQueue_);
    completion = std::move(completionBlock_);
    received = std::move(receivedDataBlock_);
    sent = std::move(sentDataBlock_);
    retry = std::move(retryBlock_);
    // A moved-from std::function is left valid but unspecified, so each member is emptied
    // explicitly; the selectors themselves are kept.
    delegate_.reset();
    delegateQueue_.reset();
    completionBlock_ = nullptr;
    receivedDataBlock_ = nullptr;
    sentDataBlock_ = nullptr;
    retryBlock_ = nullptr;
  }
}

// --- Stop.

void GRVHTTPFetcher::stopFetching() { stopFetchReleasingCallbacks(true); }

void GRVHTTPFetcher::stopFetchReleasingCallbacks(bool shouldReleaseCallbacks) {
  auto me = self();
  // The retry timer goes first so that it cannot fire a new begin during the stop.
  destroyRetryTimer();
  std::shared_ptr<GRVHTTPFetcherServiceProtocol> service;
  std::shared_ptr<ns::URLConnection> connection;
  std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer;
  std::optional<ns::URLRequest> request;
  {
    std::lock_guard lock(mutex_);
    service = service_;
    // Taking the connection under the lock means a second stop finds none and does not cancel or
    // notify twice.
    connection = std::move(connection_);
    connection_.reset();
    hasConnectionEnded_ = true;
    authorizer = authorizer_;
    request = request_;
    isAuthorizing_ = false;
  }
  // Also drops events an ended connection still had queued (the failure a cancelled challenge
  // leaves behind).
  if (connection) connection->cancel();
  postStopNotificationIfNeeded();
  if (authorizer && request) authorizer->stopAuthorizationForRequest(*request);
  // Retries and background expiry stop with false, keeping the delegate, blocks and authorizer for
  // the next begin or the report still on its way.
  if (shouldReleaseCallbacks) {
    releaseCallbacks();
    std::lock_guard lock(mutex_);
    authorizer_.reset();
  }
  deleteTemporaryDownloadFile();
  // The service is told last, after the temporary file is gone, so a fetcher it admits next finds
  // this one fully stopped.
  if (service) service->fetcherDidStop(me);
  endBackgroundTask();
}

bool GRVHTTPFetcher::waitForCompletionWithTimeout(double timeout) {
  // A negative timeout counts as zero: the state is checked once and the result returned.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, timeout));
  for (;;) {
    bool pending;
    bool pumpLoop;
    {
      std::lock_guard lock(mutex_);
      // A fetch counts as pending until its connection ended and the report released the
      // callbacks.
      pending = !hasConnectionEnded_ || completionBlock_ || delegate_;
      // Callbacks arrive on this thread's loop on the main thread or without a delegate queue, so
      // the loop must be run there; otherwise sleeping suffices.
      pumpLoop = ns::RunLoop::isMainThread() || !delegateQueue_;
    }
    if (!pending) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (pumpLoop) {
      ns::RunLoop::current().runOnce(0.001);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

bool GRVHTTPFetcher::isFetching() const {
  std::shared_ptr<GRVHTTPFetcherServiceProtocol> service;
  std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer;
  std::optional<ns::URLRequest> request;
  {
    std::lock_guard lock(mutex_);
    // The lock is released before asking the authorizer and the service, which may take locks of
    // their own.
    if (connection_ || retryTimer_ || isAuthorizing_) return true;
    service = service_;
    authorizer = authorizer_;
    request = request_;
  }
  if (authorizer && request && authorizer->isAuthorizingRequest(*request)) return true;
  return service && service->isDelayingFetcher(*this);
}

// --- Notifications.

void GRVHTTPFetcher::postNotification(const char* name) {
  // The notification's object is the fetcher itself.
  ns::NotificationCenter::defaultCenter().postNotificationName(name, ns::Value(shared_from_this()));
}

void GRVHTTPFetcher::postStopNotificationIfNeeded() {
  {
    std::lock_guard lock(mutex_);
    if (!isStopNotificationNeeded_) return;
    // Cleared under the lock so that only one caller posts the Stopped notification.
    isStopNotificationNeeded_ = false;
  }
  postNotification(kGRVHTTPFetcherStoppedNotification);
}

// --- Retry.

bool GRVHTTPFetcher::isRetryError(const ns::ErrorPtr& error) const {
  // A null error is never retried.
  if (!error) return false;
  const int64_t code = error->code();
  if (error->domain() == kGRVHTTPFetcherStatusDomain) return code == 408 || code == 503 || code == 504;
  if (error->domain() == ns::kURLErrorDomain) return code == ns::kURLErrorTimedOut || code == ns::kURLErrorNetworkConnectionLost;
  return false;
}

bool GRVHTTPFetcher::shouldRetryNowForStatus(int status, ns::ErrorPtr error) {
  std::unique_lock lock(mutex_);
  bool forced = false;
  // Only one refresh is attempted per fetcher; the flag is not cleared in this file.
  if (authorizer_ && !hasAttemptedAuthRefresh_ && status == 401) {
    auto authorizer = authorizer_;
    lock.unlock();
    const bool primed = authorizer->primeForRefresh();
    lock.lock();
    if (primed) {
      hasAttemptedAuthRefresh_ = true;
      // Removing the header lets the next begin's authorizer sign the request afresh.
      if (request_) request_->setValue(std::nullopt, "Authorization");
      forced = true;
    }
  }
  // A forced refresh ignores both the retry switch and the limit. Example with minRetryInterval
  // 1.5 s, factor 2 and maximum 60 s: the waits are 1.5, 3, 6, 12, 24 and 48 s, then the next
  // would be 60, which is not below 60, so retrying ends after six attempts.
  if (!forced && (!isRetryEnabled_ || !(nextRetryInterval() < maxRetryInterval_))) return false;
  // A bare status becomes a status-domain error, so 503 is judged as code 503 by isRetryError.
  if (!error && status != 0) error = statusErrorLocked(status);
  bool willRetry = forced || isRetryError(error);
  auto selector = retrySelector_;
  auto target = delegate_;
  auto block = retryBlock_;
  lock.unlock();
  // The selector and then the block may overrule the answer, each receiving the one before; both
  // run without the lock so they may call back into the fetcher.
  if (selector && target) willRetry = selector(*target, *this, willRetry, error);
  if (block) willRetry = block(willRetry, error);
  return willRetry;
}

void GRVHTTPFetcher::beginRetryTimer() {
  auto me = self();
  std::shared_ptr<ns::Timer> timer;
  ns::RunLoop* loop = nullptr;
  {
    std::lock_guard lock(mutex_);
    // Must be called while the connection is still set.
    if (!connection_ || retryTimer_) return;  // stopped meanwhile, or already waiting
    if (delegateQueue_ && !ns::RunLoop::isMainThread()) {
      // Retry timers live on the main run loop when callbacks go to a queue.
      ns::RunLoop::main().perform([me] { me->beginRetryTimer(); });
      return;
    }
    // The wait is recorded as the last interval, so the next one multiplies it by the factor.
    const double interval = std::max(0.0, std::min(nextRetryInterval(), maxRetryInterval_));
    lastRetryInterval_ = interval;
    timer = ns::Timer::timer(interval, false, [me](ns::Timer&) { me->retryTimerFired(); });
    retryTimer_ = timer;
    // With a delegate queue the timer goes on the main run loop, where this call has just been
    // moved.
    loop = delegateQueue_ ? &ns::RunLoop::main() : &ns::RunLoop::current();
  }
  loop->addTimer(timer);
  postNotification(kGRVHTTPFetcherRetryDelayStartedNotification);
}

void GRVHTTPFetcher::retryTimerFired() {
  destroyRetryTimer();
  std::shared_ptr<ns::Object> delegate;
  FinishedSelector selector;
  {
    std::lock_guard lock(mutex_);
    // Read after the stop below has run, which neither resets the count nor releases the delegate.
    ++retryCount_;
    delegate = delegate_;
    selector = finishedSelector_;
  }
  // Callbacks survive this stop, so the completion block is still set when the fetch begins again.
  stopFetchReleasingCallbacks(false);
  // The new begin asks the service for admission and lets the authorizer sign again.
  beginFetchWithDelegate(std::move(delegate), std::move(selector));
}

void GRVHTTPFetcher::destroyRetryTimer() {
  std::shared_ptr<ns::Timer> timer;
  {
    std::lock_guard lock(mutex_);
    timer = std::move(retryTimer_);
    retryTimer_.reset();
  }
  if (!timer) return;
  timer->invalidate();
  // Posted only when a timer existed, pairing it with the retry-delay Started notification.
  postNotification(kGRVHTTPFetcherRetryDelayStoppedNotification);
}

double GRVHTTPFetcher::nextRetryInterval() const {
  std::lock_guard lock(mutex_);
  double seconds = lastRetryInterval_ * retryFactor_.load();
  seconds = std::min(seconds, maxRetryInterval_);
  // When the maximum is unset (-1), min gives -1 and max then yields minRetryInterval, so the
  // first wait is always the minimum.
  return std::max(seconds, minRetryInterval_);
}

void GRVHTTPFetcher::setRetryEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  // Defaults are set only on a change from off to on; enabling again while on keeps any intervals
  // already set.
  if (enabled && !isRetryEnabled_) {
    setMinRetryInterval(0);
    maxRetryInterval_ = -1;
    retryFactor_ = 2.0;
    lastRetryInterval_ = 0;
  }
  isRetryEnabled_ = enabled;
}

void GRVHTTPFetcher::setMinRetryInterval(double seconds) {
  std::lock_guard lock(mutex_);
  // r = 0 gives 1.0 s and r = 65535 gives 2.0 s.
  if (seconds <= 0) seconds = 1.0 + static_cast<double>(ns::Random::arc4random() & 0xFFFF) / 65535.0;
  minRetryInterval_ = seconds;
}

void GRVHTTPFetcher::setMaxRetryInterval(double seconds) {
  std::lock_guard lock(mutex_);
  // Zero or a negative value unsets the maximum, so the next begin chooses 60 s or 600 s again.
  maxRetryInterval_ = seconds > 0 ? seconds : -1;
}

// --- Background running time.

void GRVHTTPFetcher::startBackgroundTask() {
  if (!shouldFetchInBackground_) return;
  // The task is made before the lock; if one already exists, this one is simply discarded.
  auto task = std::make_shared<BackgroundTask>();
  task->startLoop = ns::RunLoop::current().shared_from_this();
  {
    std::lock_guard lock(mutex_);
    if (backgroundTask_) return;
    backgroundTask_ = task;
  }
  std::weak_ptr<GRVHTTPFetcher> weak = self();
  auto begin = [task, weak] {
    std::lock_guard lock(task->mutex);
    // An end that ran first sets ended, so the application is never asked for time it would not
    // get back.
    if (task->ended) return;
    // The expiration handler holds the fetcher weakly, so a pending task does not keep it alive.
    task->identifier = ui::Application::sharedApplication()->beginBackgroundTaskWithExpirationHandler([weak, task] {
      auto fetcher = weak.lock();
      if (!fetcher) return;
      if (!fetcher->delegateQueue() && task->startLoop) {
        // Without a delegate queue the expiry runs on the thread that started the task, and the
        // handler waits until it has finished.
        task->startLoop->performAndWait([fetcher] { fetcher->backgroundFetchExpired(); });
      } else {
        fetcher->backgroundFetchExpired();
      }
    });
  };
  if (ns::RunLoop::isMainThread()) {
    begin();
  } else {
    ns::RunLoop::main().perform(begin);
  }
}

void GRVHTTPFetcher::endBackgroundTask() {
  std::shared_ptr<BackgroundTask> task;
  {
    std::lock_guard lock(mutex_);
    // Taken under the fetcher's lock so that only one caller ends the task.
    task = std::move(backgroundTask_);
    backgroundTask_.reset();
  }
  if (!task) return;
  auto end = [task] {
    std::lock_guard lock(task->mutex);
    task->ended = true;
    // When the begin is still queued on the main thread, ended stops it and no identifier exists
    // to end.
    if (task->identifier != ui::UIBackgroundTaskInvalid) {
      ui::Application::sharedApplication()->endBackgroundTask(task->identifier);
      task->identifier = ui::UIBackgroundTaskInvalid;
    }
  };
  if (ns::RunLoop::isMainThread()) {
    end();
  } else {
    ns::RunLoop::main().perform(end);
  }
}

void GRVHTTPFetcher::backgroundFetchExpired() {
  auto me = self();
  // The report is made before the stop, from a snapshot of the callbacks, so the release that
  // follows does not lose it.
  invokeFetchCallbacksOnDelegateQueue(std::nullopt,
                                      ns::Error::make(kGRVHTTPFetcherErrorDomain, kGRVHTTPFetcherErrorBackgroundExpiration));
  stopFetchReleasingCallbacks(false);
  releaseCallbacks();
  std::lock_guard lock(mutex_);
  authorizer_.reset();
}

// --- Logging hooks.

void GRVHTTPFetcher::logFetchWithError(const ns::ErrorPtr& error) {
  {
    std::lock_guard lock(mutex_);
    // Marked before the hook runs, so a deferred body log is not repeated for this begin.
    hasLoggedFetch_ = true;
  }
  if (auto hook = loggingHooks().logFetchWithError) hook(*this, error);
}

void GRVHTTPFetcher::logRedirect() {
  // The same hook with no error, without marking the fetch as logged.
  if (auto hook = loggingHooks().logFetchWithError) hook(*this, nullptr);
}

void GRVHTTPFetcher::setupStreamLogging() {
  if (auto hook = loggingHooks().setupStreamLogging) hook(*this);
}

void GRVHTTPFetcher::setShouldDeferResponseBodyLogging(bool defer) {
  bool logNow = false;
  {
    std::lock_guard lock(mutex_);
    // Logs now only on a change from deferring to not, after the connection ended with a response
    // and nothing was logged yet.
    logNow = shouldDeferResponseBodyLogging_ && !defer && hasConnectionEnded_ && response_ && !hasLoggedFetch_;
    shouldDeferResponseBodyLogging_ = defer;
  }
  if (!logNow) return;
  auto me = self();
  // The hook always runs on the main thread.
  if (ns::RunLoop::isMainThread()) {
    logFetchWithError(nullptr);
  } else {
    ns::RunLoop::main().perform([me] { me->logFetchWithError(nullptr); });
  }
}

std::string GRVHTTPFetcher::description() const {
  char address[32];
  // The address is formatted before the lock, which is needed only for the request's URL.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::lock_guard lock(mutex_);
  return className() + " " + address + " (" + (request_ ? request_->url().absoluteString() : "(null)") + ")";
}
