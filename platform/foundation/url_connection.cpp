/*
 * Runs an HTTP load for a delegate. Each transfer goes to a detail::TransferLoop, and its events
 * come back through a Client tagged with a generation number, so events from a superseded or ended
 * transfer are dropped. Under one mutex the connection moves from Idle to Loading, may wait in
 * AwaitingDecision while the delegate rules on a redirect or a Basic challenge, and ends in Ended.
 * Delegate calls are queued by postLocked and run one at a time by drain, on the delegate queue,
 * on a run loop, or inline once the lock is released. sendSynchronousRequest drives a pooled loop
 * itself until a collecting delegate hears the end.
 */
#include "platform/foundation/url_connection.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/network_thread.h"

namespace ns {

NS_DEFINE_CLASS_NAMED(URLAuthenticationChallenge, Object, "NSURLAuthenticationChallenge")

namespace {

// Beyond this many redirects a load is taken for a loop.
constexpr int kMaximumRedirects = 16;

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return headerNameEquals(a, b); }

bool isHTTPScheme(const URL& url) {
  return equalsIgnoringCase(url.scheme(), "http") || equalsIgnoringCase(url.scheme(), "https");
}

// Without an explicit port, "https" means 443 and any other scheme 80.
int effectivePort(const URL& url) {
  if (url.port()) return *url.port();
  return equalsIgnoringCase(url.scheme(), "https") ? 443 : 80;
}

std::string hostKey(const URL& url) { return url.host().value_or("") + ":" + std::to_string(effectivePort(url)); }

// The URL as the transfer needs it: no user information, no fragment.
std::string loadableString(const URL& url) {
  std::string s = url.scheme() + "://";
  const std::string& host = url.host().value_or("");
  s += host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (url.port()) s += ":" + std::to_string(*url.port());
  s += url.percentEncodedPath().empty() ? "/" : url.percentEncodedPath();
  if (url.query()) s += "?" + *url.query();
  return s;
}

double effectiveTimeout(const URLRequest& request) {
  const double t = request.timeoutInterval();
  // A zero or negative interval falls back to the default.
  return t > 0 ? t : URLRequest::kDefaultTimeoutInterval;
}

// Names under "invalid" are reserved never to exist: they fail at once, without asking a name
// server (which may take seconds to say so, or never answer).
bool isReservedInvalidName(std::string host) {
  // A trailing dot is ignored, so "a.invalid." matches; "xinvalid" does not, because the suffix
  // includes its dot.
  if (!host.empty() && host.back() == '.') host.pop_back();
  constexpr std::string_view kSuffix = ".invalid";
  if (equalsIgnoringCase(host, "invalid")) return true;
  return host.size() > kSuffix.size() &&
         equalsIgnoringCase(std::string_view(host).substr(host.size() - kSuffix.size()), kSuffix);
}

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The realm of a Basic challenge among the challenges of a WWW-Authenticate value, or nullopt
// when Basic is not offered.
std::optional<std::string> basicRealm(std::string_view value) {
  // Finds "basic" as a whole token, bounded by the ends, a space or a comma, then takes the first
  // "realm=" after it. A quoted value has its backslash escapes removed: `Digest realm="x", Basic
  // realm="y z"` gives "y z". Basic without a realm gives "".
  for (size_t p = 0; p + 5 <= value.size(); ++p) {
    if (!equalsIgnoringCase(value.substr(p, 5), "basic")) continue;
    if (p > 0 && value[p - 1] != ' ' && value[p - 1] != ',') continue;
    if (p + 5 < value.size() && value[p + 5] != ' ' && value[p + 5] != ',') continue;
    std::string realm;
    for (size_t q = p + 5; q + 6 <= value.size(); ++q) {
      if (!equalsIgnoringCase(value.substr(q, 6), "realm=")) continue;
      size_t r = q + 6;
      if (r < value.size() && value[r] == '"') {
        for (++r; r < value.size() && value[r] != '"'; ++r) {
          if (value[r] == '\\' && r + 1 < value.size()) ++r;
          realm += value[r];
        }
      } else {
        while (r < value.size() && value[r] != ',' && value[r] != ' ') realm += value[r++];
      }
      break;
    }
    return realm;
  }
  return std::nullopt;
}

// Loops of synchronous loads not in use, with the connections they keep open: the next load, on
// whatever thread, takes the one used last. A few are kept, as many as loads have run at once.
constexpr size_t kMaximumIdleLoops = 8;

struct IdleLoops {
  std::mutex mutex;
  std::vector<std::shared_ptr<detail::TransferLoop>> loops;
};

IdleLoops& idleLoops() {
  static auto* idle = new IdleLoops;  // never destroyed: loads may run while the process exits
  return *idle;
}

// The loop returned most recently is taken first; when none is idle, a new one is made.
std::shared_ptr<detail::TransferLoop> takeIdleLoop() {
  {
    std::lock_guard lock(idleLoops().mutex);
    auto& loops = idleLoops().loops;
    if (!loops.empty()) {
      auto loop = std::move(loops.back());
      loops.pop_back();
      return loop;
    }
  }
  return std::make_shared<detail::TransferLoop>();
}

void returnIdleLoop(std::shared_ptr<detail::TransferLoop> loop) {
  std::lock_guard lock(idleLoops().mutex);
  auto& loops = idleLoops().loops;
  // Loops beyond the limit are not kept and go away with their last reference.
  if (loops.size() < kMaximumIdleLoops) loops.push_back(std::move(loop));
}

}  // namespace

// Default delegate behaviour: follow redirects, decline challenges, ignore the rest.
std::optional<URLRequest> URLConnectionDelegate::connectionWillSendRequest(URLConnection&, URLRequest request,
                                                                           const HTTPURLResponse&) {
  // The proposed request is returned unchanged, so every redirect is followed.
  return request;
}
void URLConnectionDelegate::connectionDidReceiveAuthenticationChallenge(
    URLConnection&, const std::shared_ptr<URLAuthenticationChallenge>& challenge) {
  // Declining makes the buffered 401 reply reach the delegate as an ordinary response.
  challenge->sender()->continueWithoutCredentialForAuthenticationChallenge(*challenge);
}
void URLConnectionDelegate::connectionDidReceiveResponse(URLConnection&, const HTTPURLResponse&) {}
void URLConnectionDelegate::connectionDidReceiveData(URLConnection&, const Data&) {}
void URLConnectionDelegate::connectionDidSendBodyData(URLConnection&, int64_t, int64_t, int64_t) {}
void URLConnectionDelegate::connectionDidFinishLoading(URLConnection&) {}
void URLConnectionDelegate::connectionDidFailWithError(URLConnection&, const ErrorPtr&) {}

// Carries one transfer's events from the network thread to its connection.
class URLConnection::Client : public detail::TransferClient {
 public:
  // The strong reference keeps the connection alive for as long as the transfer can report to it.
  Client(std::shared_ptr<URLConnection> connection, uint64_t generation)
      : connection_(std::move(connection)), generation_(generation) {}
  void transferReceivedResponse(int status, HTTPHeaderFields headers) override {
    connection_->transferResponse(generation_, status, std::move(headers));
  }
  void transferReceivedData(const uint8_t* bytes, size_t length) override {
    connection_->transferData(generation_, bytes, length);
  }
  void transferSentData(int64_t total, int64_t expected) override {
    connection_->transferSent(generation_, total, expected);
  }
  void transferFinished(ErrorPtr error) override { connection_->transferFinished(generation_, std::move(error)); }

 private:
  std::shared_ptr<URLConnection> connection_;
  uint64_t generation_;
};

class URLConnection::InlineDelivery {
 public:
  explicit InlineDelivery(URLConnection& connection) : connection_(connection) {}
  InlineDelivery(const InlineDelivery&) = delete;
  InlineDelivery& operator=(const InlineDelivery&) = delete;
  // Each entry point declares this before its lock, so the destructor runs after the lock is
  // released and drain can call the delegate without holding the mutex.
  ~InlineDelivery() {
    // Set before start and never after, so it reads the same on every thread without the lock.
    if (!connection_.deliverInline_) return;
    {
      std::lock_guard lock(connection_.mutex_);
      if (!connection_.inlineDrainDue_) return;
      connection_.inlineDrainDue_ = false;
    }
    connection_.drain();
  }

 private:
  URLConnection& connection_;
};

URLConnection::URLConnection(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate)
    : originalRequest_(request), currentRequest_(request), delegate_(std::move(delegate)) {}

URLConnection::~URLConnection() {
  // The timer's callback holds only a weak reference; invalidating it stops a check that is still
  // pending.
  if (timeoutTimer_) timeoutTimer_->invalidate();
}

std::shared_ptr<URLConnection> URLConnection::connectionWithRequest(const URLRequest& request,
                                                                    std::shared_ptr<URLConnectionDelegate> delegate) {
  return create(request, std::move(delegate), true);
}

std::shared_ptr<URLConnection> URLConnection::create(const URLRequest& request,
                                                     std::shared_ptr<URLConnectionDelegate> delegate,
                                                     bool startImmediately) {
  auto connection = std::make_shared<URLConnection>(request, std::move(delegate));
  // Passing false lets the synchronous path set inline delivery and its own loop before start.
  if (startImmediately) connection->start();
  return connection;
}

void URLConnection::setTrustAnchorCertificates(std::string pem) { detail::setTrustAnchorCertificates(std::move(pem)); }

bool URLConnection::canHandleRequest(const URLRequest& request) {
  return isHTTPScheme(request.url()) && request.url().host() && !request.url().host()->empty();
}

void URLConnection::setDelegateQueue(std::shared_ptr<OperationQueue> queue) {
  std::lock_guard lock(mutex_);
  // The delivery context can change only before start; later calls are ignored.
  if (phase_ == Phase::Idle) delegateQueue_ = std::move(queue);
}

void URLConnection::scheduleInRunLoop(RunLoop& runLoop) {
  std::lock_guard lock(mutex_);
  if (phase_ != Phase::Idle) return;
  runLoop_ = runLoop.shared_from_this();
  runLoopChosen_ = true;
}

URLRequest URLConnection::currentRequest() const {
  std::lock_guard lock(mutex_);
  return currentRequest_;
}

void URLConnection::start() {
  // Held so that selfWhileLoading_, and the caller's own reference, keep the connection alive
  // across the call.
  auto self = shared_from_this();
  InlineDelivery delivery(*this);
  std::unique_lock lock(mutex_);
  // A second start, or a start after cancel, does nothing.
  if (phase_ != Phase::Idle || cancelled_) return;
  // With no queue or run loop chosen, events go to the run loop of the thread that calls start.
  if (!delegateQueue_ && !runLoopChosen_ && !deliverInline_) runLoop_ = RunLoop::current().shared_from_this();
  phase_ = Phase::Loading;
  selfWhileLoading_ = self;
  startTransferLocked(lock);
}

void URLConnection::cancel() {
  auto self = shared_from_this();
  std::lock_guard lock(mutex_);
  // With cancelled_ set, postLocked and drain drop everything, so no delegate call begins after
  // cancel returns; one already running in drain finishes.
  cancelled_ = true;
  events_.clear();
  if (phase_ != Phase::Ended) endLocked();
}

void URLConnection::startTransferLocked(std::unique_lock<std::mutex>& lock) {
  // Every transfer of a load starts here: the first, each followed redirect, and each retry with a
  // credential.
  const URLRequest& r = currentRequest_;
  if (!canHandleRequest(r)) {
    const bool http = isHTTPScheme(r.url());
    // An http(s) URL without a host is a bad URL; any other scheme is unsupported.
    failLocked(lock, makeURLError(http ? kURLErrorBadURL : kURLErrorUnsupportedURL, r.url().absoluteString()));
    return;
  }
  if (isReservedInvalidName(*r.url().host())) {
    failLocked(lock,
               makeURLError(kURLErrorCannotFindHost, r.url().absoluteString(), "a reserved name that never exists"));
    return;
  }
  if (r.HTTPBodyStream()) {
    // A body stream can be read only once, so a redirect or retry that would send the same stream
    // again fails.
    if (consumedStream_ == r.HTTPBodyStream()) {
      failLocked(lock, makeURLError(kURLErrorRequestBodyStreamExhausted, r.url().absoluteString()));
      return;
    }
    consumedStream_ = r.HTTPBodyStream();
  }
  detail::TransferRequest transfer;
  transfer.url = loadableString(r.url());
  transfer.method = r.HTTPMethod();
  transfer.headers = r.allHTTPHeaderFields();
  transfer.body = r.HTTPBody();
  transfer.bodyStream = r.HTTPBodyStream();
  transfer.maximumBodySize = r.maximumResponseSize();
  // The stored credential goes only to the host:port where it was given, so a redirect to another
  // host does not carry it.
  sentCredential_ = credential_ && credentialHost_ == hostKey(r.url());
  if (sentCredential_) transfer.basicCredentials = {credential_->user(), credential_->password()};

  // Incrementing the generation makes any event still arriving from an earlier transfer of this
  // connection miss the check in each transfer callback.
  ++generation_;
  replyUse_ = ReplyUse::Stream;
  bufferedResponse_.reset();
  bufferedBody_.clear();
  sentSoFar_ = 0;
  phase_ = Phase::Loading;
  // The network thread's loop is used unless sendSynchronousRequest has set one.
  if (!loop_) loop_ = detail::NetworkThread::shared().loop();
  transfer_ = loop_->start(std::move(transfer), std::make_shared<Client>(shared_from_this(), generation_));
  lastActivity_ = Clock::nowSeconds();
  armTimeoutLocked(effectiveTimeout(r));
}

void URLConnection::armTimeoutLocked(double delay) {
  if (timeoutTimer_) timeoutTimer_->invalidate();
  std::weak_ptr<URLConnection> weak = shared_from_this();
  // The weak reference means a pending timer does not keep an ended connection alive.
  timeoutTimer_ = dispatch::globalQueue()->after(delay, [weak] {
    if (auto connection = weak.lock()) connection->onTimeoutCheck();
  });
}

void URLConnection::onTimeoutCheck() {
  InlineDelivery delivery(*this);
  std::unique_lock lock(mutex_);
  if (phase_ != Phase::Loading || !transfer_) return;
  const double timeout = effectiveTimeout(currentRequest_);
  // The time-out counts idle time since the last event: with a 60-second limit and activity 45
  // seconds ago, the check is re-armed for 15 seconds.
  const double idle = Clock::nowSeconds() - lastActivity_;
  if (idle >= timeout) {
    failLocked(lock, makeURLError(kURLErrorTimedOut, currentRequest_.url().absoluteString()));
  } else {
    armTimeoutLocked(timeout - idle);
  }
}

void URLConnection::transferResponse(uint64_t generation, int status, HTTPHeaderFields headers) {
  InlineDelivery delivery(*this);
  std::unique_lock lock(mutex_);
  // Events from an older generation, or arriving while waiting on the delegate or after the end,
  // are ignored.
  if (generation != generation_ || phase_ != Phase::Loading) return;
  lastActivity_ = Clock::nowSeconds();
  HTTPURLResponse response(currentRequest_.url(), status, std::move(headers));
  replyUse_ = ReplyUse::Stream;
  // A redirect whose Location is missing or does not resolve is delivered as an ordinary response.
  if (isRedirectStatus(status)) {
    if (auto location = response.valueForHTTPHeaderField("Location")) {
      redirectTarget_ = URL::URLWithString(*location, currentRequest_.url());
      if (redirectTarget_) replyUse_ = ReplyUse::Redirect;
    }
  } else if (status == 401) {
    if (auto challenge = response.valueForHTTPHeaderField("WWW-Authenticate")) {
      // A 401 becomes a challenge only when Basic is offered; otherwise it streams like any reply.
      if (auto realm = basicRealm(*challenge)) {
        const URL& url = currentRequest_.url();
        challengeSpace_ = URLProtectionSpace{url.host().value_or(""), effectivePort(url), url.scheme(), *realm};
        replyUse_ = ReplyUse::Challenge;
      }
    }
  }
  if (replyUse_ == ReplyUse::Stream) {
    postLocked([self = this, response](URLConnectionDelegate& d) {
      d.connectionDidReceiveResponse(*self, response);
    });
  } else {
    // A redirect or challenge reply is held until the transfer finishes and the delegate decides.
    bufferedResponse_ = std::move(response);
  }
}

void URLConnection::transferData(uint64_t generation, const uint8_t* bytes, size_t length) {
  InlineDelivery delivery(*this);
  std::unique_lock lock(mutex_);
  if (generation != generation_ || phase_ != Phase::Loading) return;
  lastActivity_ = Clock::nowSeconds();
  if (replyUse_ != ReplyUse::Stream) {
    // The body of a held reply is buffered too, and reaches the delegate only if it declines.
    bufferedBody_.insert(bufferedBody_.end(), bytes, bytes + length);
    return;
  }
  postLocked([self = this, data = Data(bytes, bytes + length)](URLConnectionDelegate& d) {
    d.connectionDidReceiveData(*self, data);
  });
}

void URLConnection::transferSent(uint64_t generation, int64_t total, int64_t expected) {
  InlineDelivery delivery(*this);
  std::unique_lock lock(mutex_);
  if (generation != generation_ || phase_ != Phase::Loading) return;
  lastActivity_ = Clock::nowSeconds();
  // Progress arrives as running totals: 100 and then 250 give written 150. sentSoFar_ restarts at
  // 0 for each transfer.
  const int64_t written = total - sentSoFar_;
  sentSoFar_ = total;
  postLocked([self = this, written, total, expected](URLConnectionDelegate& d) {
    d.connectionDidSendBodyData(*self, written, total, expected);
  });
}

void URLConnection::transferFinished(uint64_t generation, ErrorPtr error) {
  InlineDelivery delivery(*this);
  std::unique_lock lock(mutex_);
  if (generation != generation_ || phase_ != Phase::Loading) return;
  // Cleared so endLocked does not cancel a transfer that has already finished.
  transfer_ = 0;
  if (timeoutTimer_) timeoutTimer_->invalidate();
  if (error) {
    failLocked(lock, std::move(error));
    return;
  }
  URLConnection* self = this;  // events run inside drain(), which holds the connection
  switch (replyUse_) {
    case ReplyUse::Stream:
      postLocked([self](URLConnectionDelegate& d) { d.connectionDidFinishLoading(*self); });
      endLocked();
      return;
    case ReplyUse::Redirect: {
      // The count covers the whole load and is never reset, so the seventeenth redirect fails.
      if (++redirectCount_ > kMaximumRedirects) {
        failLocked(lock, makeURLError(kURLErrorHTTPTooManyRedirects, currentRequest_.url().absoluteString()));
        return;
      }
      URLRequest proposed = currentRequest_;
      proposed.setURL(*redirectTarget_);
      const int status = bufferedResponse_->statusCode();
      const std::string& method = proposed.HTTPMethod();
      // 303 turns every method except HEAD into GET, and 301 or 302 does so only for POST; the
      // body and its headers go with the old method. 307 and 308 keep the method and body.
      if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
        proposed.setHTTPMethod("GET");
        proposed.setHTTPBody(std::nullopt);
        proposed.setHTTPBodyStream(nullptr);
        proposed.setValue(std::nullopt, "Content-Type");
        proposed.setValue(std::nullopt, "Content-Length");
      }
      // While awaiting the delegate's answer, transfer events and time-out checks are ignored.
      phase_ = Phase::AwaitingDecision;
      postLocked([self, proposed = std::move(proposed), response = *bufferedResponse_](URLConnectionDelegate& d) {
        // The delegate's answer runs inside drain, without the lock; redirectDecided then takes
        // the lock itself.
        self->redirectDecided(d.connectionWillSendRequest(*self, proposed, response));
      });
      return;
    }
    case ReplyUse::Challenge: {
      // Failures are counted per host, port and realm, and only when the rejected request carried
      // the stored credential: a first 401 reports 0, and a 401 after a credential has been sent
      // reports 1.
      const std::string key = challengeSpace_.host + ":" + std::to_string(challengeSpace_.port) + ":" + challengeSpace_.realm;
      int& failures = failuresByRealm_[key];
      if (sentCredential_) ++failures;
      std::optional<URLCredential> proposedCredential;
      const URL& url = currentRequest_.url();
      if (url.user()) {
        // The credential proposed comes from the URL's user information, with escapes removed
        // where they decode.
        proposedCredential = URLCredential(replacingPercentEscapes(*url.user()).value_or(*url.user()),
                                           replacingPercentEscapes(url.password().value_or("")).value_or(""));
      }
      // challengeIsPending accepts an answer only for this identifier; 0 means no challenge is
      // open.
      pendingChallenge_ = nextChallenge_++;
      auto challenge = std::make_shared<URLAuthenticationChallenge>(
          challengeSpace_, std::move(proposedCredential), failures, bufferedResponse_,
          std::static_pointer_cast<URLAuthenticationChallengeSender>(shared_from_this()), pendingChallenge_);
      phase_ = Phase::AwaitingDecision;
      postLocked([self, challenge](URLConnectionDelegate& d) {
        d.connectionDidReceiveAuthenticationChallenge(*self, challenge);
      });
      return;
    }
  }
}

// nullopt refuses the redirect: the held 3xx reply and its body are delivered as the final result.
void URLConnection::redirectDecided(std::optional<URLRequest> next) {
  InlineDelivery delivery(*this);
  std::unique_lock lock(mutex_);
  if (phase_ != Phase::AwaitingDecision) return;
  if (!next) {
    deliverBufferedReplyLocked(lock);
    return;
  }
  currentRequest_ = std::move(*next);
  startTransferLocked(lock);
}

// Only an answer to this connection's current challenge counts, and only while it waits; a late or
// repeated answer is ignored.
bool URLConnection::challengeIsPending(const URLAuthenticationChallenge& challenge) const {
  return phase_ == Phase::AwaitingDecision && pendingChallenge_ != 0 &&
         challenge.identifier() == pendingChallenge_ && challenge.sender().get() == this;
}

void URLConnection::answerChallenge(const URLAuthenticationChallenge& challenge,
                                    const std::function<void(std::unique_lock<std::mutex>&)>& answer) {
  auto self = shared_from_this();
  InlineDelivery delivery(*this);
  std::unique_lock lock(mutex_);
  if (!challengeIsPending(challenge)) return;
  // Cleared before answering, so a second answer to the same challenge is ignored.
  pendingChallenge_ = 0;
  answer(lock);
}

void URLConnection::useCredential(const URLCredential& credential, const URLAuthenticationChallenge& challenge) {
  answerChallenge(challenge, [&](std::unique_lock<std::mutex>& lock) {
    credential_ = credential;
    credentialHost_ = hostKey(currentRequest_.url());
    // Retries the same request; startTransferLocked sends the credential because credentialHost_
    // now matches.
    startTransferLocked(lock);
  });
}

void URLConnection::continueWithoutCredentialForAuthenticationChallenge(const URLAuthenticationChallenge& challenge) {
  answerChallenge(challenge, [&](std::unique_lock<std::mutex>& lock) { deliverBufferedReplyLocked(lock); });
}

void URLConnection::cancelAuthenticationChallenge(const URLAuthenticationChallenge& challenge) {
  answerChallenge(challenge, [&](std::unique_lock<std::mutex>& lock) {
    failLocked(lock, makeURLError(kURLErrorUserCancelledAuthentication, currentRequest_.url().absoluteString()));
  });
}

// Replays a held reply as if it had streamed: response, body in one piece, then the finish.
void URLConnection::deliverBufferedReplyLocked(std::unique_lock<std::mutex>&) {
  URLConnection* self = this;
  if (bufferedResponse_) {
    postLocked([self, response = *bufferedResponse_](URLConnectionDelegate& d) {
      d.connectionDidReceiveResponse(*self, response);
    });
  }
  if (!bufferedBody_.empty()) {
    postLocked([self, data = std::move(bufferedBody_)](URLConnectionDelegate& d) {
      d.connectionDidReceiveData(*self, data);
    });
    // Cleared so the moved-from buffer is left empty.
    bufferedBody_.clear();
  }
  postLocked([self](URLConnectionDelegate& d) { d.connectionDidFinishLoading(*self); });
  endLocked();
}

void URLConnection::failLocked(std::unique_lock<std::mutex>&, ErrorPtr error) {
  postLocked([self = this, error = std::move(error)](URLConnectionDelegate& d) {
    d.connectionDidFailWithError(*self, error);
  });
  endLocked();
}

// Ends the load once: it cancels any running transfer, invalidates late events through the
// generation, and drops the delegate, so postLocked adds nothing more. Events already queued keep
// their own delegate reference and are still delivered.
void URLConnection::endLocked() {
  phase_ = Phase::Ended;
  if (transfer_) loop_->cancel(transfer_);
  transfer_ = 0;
  ++generation_;
  if (timeoutTimer_) timeoutTimer_->invalidate();
  timeoutTimer_.reset();
  delegate_.reset();
  pendingChallenge_ = 0;
  // Callers hold a reference of their own, so this never destroys the connection under its lock.
  selfWhileLoading_.reset();
}

void URLConnection::postLocked(std::function<void(URLConnectionDelegate&)> call) {
  // After cancel, or after the end has dropped the delegate, events are discarded.
  if (cancelled_ || !delegate_) return;
  events_.push_back(Event{delegate_, std::move(call)});
  // A drain that is already scheduled or running picks up the new event, so only one drainer
  // exists at a time.
  if (draining_) return;
  draining_ = true;
  if (deliverInline_) {
    inlineDrainDue_ = true;
    return;
  }
  // The drainer holds the connection until it runs.
  auto drainer = [self = shared_from_this()] { self->drain(); };
  bool queued = false;
  if (delegateQueue_) {
    queued = delegateQueue_->addOperation(std::move(drainer));
  } else if (auto loop = runLoop_.lock()) {
    queued = loop->perform(std::move(drainer));
  }
  if (!queued) {
    // The delivery context is gone: nobody is left to tell.
    events_.clear();
    draining_ = false;
  }
}

// Takes one event at a time under the lock and calls it without the lock, so a delegate may call
// back into the connection, for example cancel or useCredential, without deadlock. cancel stops
// the remaining events.
void URLConnection::drain() {
  for (;;) {
    Event event;
    {
      std::lock_guard lock(mutex_);
      if (events_.empty() || cancelled_) {
        events_.clear();
        draining_ = false;
        return;
      }
      event = std::move(events_.front());
      events_.pop_front();
    }
    event.call(*event.delegate);
  }
}

std::optional<Data> URLConnection::sendSynchronousRequest(const URLRequest& request,
                                                          std::optional<HTTPURLResponse>* response, ErrorPtr* error) {
  // Collects the reply for the synchronous call, and wakes the caller's loop when the load ends in
  // either way.
  struct Collector : URLConnectionDelegate {
    std::optional<HTTPURLResponse> response;
    Data body;
    int64_t largestBody = 0;
    ErrorPtr error;
    std::shared_ptr<detail::TransferLoop> loop;
    std::atomic<bool> finished{false};
    void connectionDidReceiveResponse(URLConnection&, const HTTPURLResponse& r) override {
      response = r;
      body.clear();
      // One allocation of the announced size rather than a body copied each time it outgrows
      // its buffer; the announcement is believed no further than the load would accept.
      const int64_t announced = r.expectedContentLength();
      // A body announced as 10 MB with a 1 MB limit reserves 1 MB.
      if (announced > 0) body.reserve(static_cast<size_t>(std::min(announced, largestBody)));
    }
    void connectionDidReceiveData(URLConnection&, const Data& data) override {
      body.insert(body.end(), data.begin(), data.end());
    }
    void connectionDidFinishLoading(URLConnection&) override { finish(); }
    void connectionDidFailWithError(URLConnection&, const ErrorPtr& e) override {
      error = e;
      finish();
    }
    // May run on the time-out's thread, so the caller's wait is ended for it.
    void finish() {
      finished.store(true, std::memory_order_release);
      loop->wakeUp();
    }
  };
  // The caller drives the transfer itself: no other thread is woken to start it, nor waited for
  // to hear its end.
  const std::shared_ptr<detail::TransferLoop> loop = takeIdleLoop();
  // The collector is shared so it outlives the connection's events, which hold the delegate.
  auto collector = std::make_shared<Collector>();
  collector->loop = loop;
  collector->largestBody = request.maximumResponseSize();
  auto connection = create(request, collector, false);
  // The collector neither blocks nor calls out, so it may run on whichever thread reports.
  connection->deliverInline_ = true;
  // The connection uses the caller's loop instead of the network thread's, so work() below runs
  // its transfer.
  connection->loop_ = loop;
  connection->start();
  for (;;) {
    // Runs the transfer's pending work on this thread, then waits on the loop until woken by
    // finish or by more work, with 1000 passed as the wait limit.
    loop->work();
    if (collector->finished.load(std::memory_order_acquire)) break;
    loop->wait(1000);
  }
  // A load ended from another thread (by its time-out) leaves its transfer's cancel queued.
  if (loop->activeCount()) loop->work();
  returnIdleLoop(loop);
  if (response) *response = collector->response;
  if (error) *error = collector->error;
  // On failure no body is returned, though the response seen before the error is still reported.
  if (collector->error) return std::nullopt;
  return std::move(collector->body);
}

}  // namespace ns
