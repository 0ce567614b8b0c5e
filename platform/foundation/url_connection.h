// ns::URLConnection: one HTTP load, reported to a delegate, in the platform's delegate style.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/http_url_response.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_credential.h"
#include "platform/foundation/url_error.h"
#include "platform/foundation/url_request.h"

namespace ns {

namespace detail {
class TransferLoop;
}

class URLConnection;

// What a connection tells about its load. Every method has a default, so a delegate implements
// only what it needs. Calls come one at a time, in order, on the connection's delivery context
// (see URLConnection), never while the connection holds a lock: a delegate may cancel from any
// of them.
class URLConnectionDelegate {
 public:
  virtual ~URLConnectionDelegate() = default;

  // A redirect (301, 302, 303, 307, 308 with a Location): request is the one the connection
  // proposes (the Location resolved against the current URL; 303, and 301/302 after a POST,
  // become a GET without body). Return the request to send next, changed as wished, or nullopt
  // to stop: the redirect reply then becomes the answer, with its body. The default follows.
  virtual std::optional<URLRequest> connectionWillSendRequest(URLConnection& connection, URLRequest request,
                                                              const HTTPURLResponse& redirectResponse);
  // A 401 naming the Basic scheme. Answer, now or later, through challenge->sender(). The default
  // continues without a credential, so the 401 becomes the answer.
  virtual void connectionDidReceiveAuthenticationChallenge(URLConnection& connection,
                                                           const std::shared_ptr<URLAuthenticationChallenge>& challenge);
  virtual void connectionDidReceiveResponse(URLConnection& connection, const HTTPURLResponse& response);
  virtual void connectionDidReceiveData(URLConnection& connection, const Data& data);
  // Upload progress; totalBytesExpectedToWrite is -1 for a stream body of unknown length.
  virtual void connectionDidSendBodyData(URLConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten,
                                         int64_t totalBytesExpectedToWrite);
  // Ends a load: exactly one of these two, unless the connection was cancelled first.
  virtual void connectionDidFinishLoading(URLConnection& connection);
  virtual void connectionDidFailWithError(URLConnection& connection, const ErrorPtr& error);
};

// One HTTP or HTTPS load, driven by the shared network thread (one for all connections).
//
// Delivery: callbacks run on the delegate queue when one was set before start, otherwise on the
// run loop of the thread that called start (or the one given to scheduleInRunLoop); that thread
// must run its loop for them to arrive.
// Decisions stay here, not in the transfer library: redirects are never followed unless the
// delegate returns the next request, Basic challenges go to the delegate, cookies are neither
// sent nor stored (callers add a Cookie field and read Set-Cookie themselves), TLS peers are
// verified, proxies are not used.
// Time-out: when the load goes timeoutInterval seconds of clock time without progress (no reply,
// no bytes either way), it fails with kURLErrorTimedOut; at most 0 counts as the default 60 s.
// Failures are URL-loading errors (kURLErrorDomain) with the platform's codes: -1004 refused,
// -1001 timed out, -1005 connection lost or closed without a reply, -1003 unknown host, -1002 a
// scheme other than http and https, -1000 a URL without a host, -1007 more than 16 redirects,
// -1012 a cancelled challenge, -1021 a stream body that would have to be sent twice, -1011 a reply
// that is not HTTP (no status line, a malformed one, a header line over 100 KB), -1103 a body that
// decodes to more than the request's maximumResponseSize, -1200/-1202 TLS failures.
// Credentials: one given through useCredential goes only to the protection space (scheme, host,
// port) of the challenge it answered, never to the host of a later redirect.
// Ownership: held by shared_ptr. A started connection keeps itself and its delegate alive until
// it finishes, fails or is cancelled, then lets go of the delegate.
// Threads: every public method may be called from any thread.
class URLConnection : public URLAuthenticationChallengeSender, public std::enable_shared_from_this<URLConnection> {
 public:
  // A connection that starts at once, on the current thread's run loop.
  static std::shared_ptr<URLConnection> connectionWithRequest(const URLRequest& request,
                                                              std::shared_ptr<URLConnectionDelegate> delegate);
  // A connection that starts when startImmediately says so, or at start().
  static std::shared_ptr<URLConnection> create(const URLRequest& request,
                                               std::shared_ptr<URLConnectionDelegate> delegate,
                                               bool startImmediately);

  // The certificate authorities (PEM text, one or more) that TLS peers of later loads must chain
  // to, in place of the system's; "" goes back to the system's. Lets the application host and
  // tests trust their own loopback servers without turning verification off.
  static void setTrustAnchorCertificates(std::string pem);

  // Whether the request could be loaded at all (an http or https URL with a host).
  static bool canHandleRequest(const URLRequest& request);

  // Loads request to its end, blocking the caller (not on the main thread while the main loop is
  // needed elsewhere). Follows redirects, answers no challenge. The body on completion (any HTTP
  // status), nullopt on failure with *error set. response, when given, receives the last reply.
  static std::optional<Data> sendSynchronousRequest(const URLRequest& request,
                                                    std::optional<HTTPURLResponse>* response, ErrorPtr* error);

  // Before start: deliver on this operation queue (its operations run the callbacks one at a
  // time, in order, whatever its width).
  void setDelegateQueue(std::shared_ptr<OperationQueue> queue);
  // Before start: deliver on this run loop.
  void scheduleInRunLoop(RunLoop& runLoop);
  // Starts the load; a second call does nothing.
  void start();
  // Stops the load. Nothing more reaches the delegate after cancel returns (a callback running at
  // that moment on another thread completes). Does nothing once the load has ended.
  void cancel();

  const URLRequest& originalRequest() const { return originalRequest_; }
  // The request being sent (after redirects).
  URLRequest currentRequest() const;

  // URLAuthenticationChallengeSender.
  void useCredential(const URLCredential& credential, const URLAuthenticationChallenge& challenge) override;
  void continueWithoutCredentialForAuthenticationChallenge(const URLAuthenticationChallenge& challenge) override;
  void cancelAuthenticationChallenge(const URLAuthenticationChallenge& challenge) override;

  URLConnection(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate);
  ~URLConnection() override;

  class Client;

 private:
  enum class Phase { Idle, Loading, AwaitingDecision, Ended };
  // What is done with the reply of the transfer under way.
  enum class ReplyUse { Stream, Redirect, Challenge };

  // Called on the thread driving the transfer's loop.
  void transferResponse(uint64_t generation, int status, HTTPHeaderFields headers);
  void transferData(uint64_t generation, const uint8_t* bytes, size_t length);
  void transferSent(uint64_t generation, int64_t total, int64_t expected);
  void transferFinished(uint64_t generation, ErrorPtr error);

  // Under mutex_.
  void startTransferLocked(std::unique_lock<std::mutex>& lock);
  void failLocked(std::unique_lock<std::mutex>& lock, ErrorPtr error);
  void deliverBufferedReplyLocked(std::unique_lock<std::mutex>& lock);
  void endLocked();
  void armTimeoutLocked(double delay);

  void redirectDecided(std::optional<URLRequest> next);
  bool challengeIsPending(const URLAuthenticationChallenge& challenge) const;
  // Runs answer under the lock when challenge is the one awaiting an answer.
  void answerChallenge(const URLAuthenticationChallenge& challenge,
                       const std::function<void(std::unique_lock<std::mutex>&)>& answer);
  void onTimeoutCheck();
  // Under mutex_: queues a callback for the delivery context, with the delegate of the moment; it
  // is skipped if the connection is cancelled before it runs.
  void postLocked(std::function<void(URLConnectionDelegate&)> call);
  void drain();
  // Runs the events a call posted for inline delivery, once that call has let go of the lock:
  // made before the lock is taken, so it is destroyed after it is released.
  class InlineDelivery;


  const URLRequest originalRequest_;
  mutable std::mutex mutex_;
  URLRequest currentRequest_;
  std::shared_ptr<URLConnectionDelegate> delegate_;
  std::shared_ptr<OperationQueue> delegateQueue_;
  std::weak_ptr<RunLoop> runLoop_;
  bool runLoopChosen_ = false;
  Phase phase_ = Phase::Idle;
  std::atomic<bool> cancelled_{false};
  std::shared_ptr<URLConnection> selfWhileLoading_;

  // The loop that runs the transfers: the network thread's unless chosen before start.
  std::shared_ptr<detail::TransferLoop> loop_;
  uint64_t transfer_ = 0;    // id on loop_, 0 when none runs
  uint64_t generation_ = 0;  // which transfer's events are current; older ones are ignored
  bool sentCredential_ = false;
  int64_t sentSoFar_ = 0;
  ReplyUse replyUse_ = ReplyUse::Stream;
  std::optional<URL> redirectTarget_;
  URLProtectionSpace challengeSpace_;
  std::optional<HTTPURLResponse> bufferedResponse_;
  Data bufferedBody_;
  int redirectCount_ = 0;
  std::optional<URLCredential> credential_;
  std::string credentialHost_;  // "host:port" the credential was given for
  std::map<std::string, int> failuresByRealm_;
  uint64_t pendingChallenge_ = 0;
  uint64_t nextChallenge_ = 1;
  std::shared_ptr<InputStream> consumedStream_;

  double lastActivity_ = 0;
  std::shared_ptr<Timer> timeoutTimer_;

  struct Event {
    std::shared_ptr<URLConnectionDelegate> delegate;
    std::function<void(URLConnectionDelegate&)> call;
  };
  std::deque<Event> events_;
  bool draining_ = false;
  // Events run on whichever thread posts them (the caller driving its own loop, mostly), after it
  // releases the lock, instead of being handed to a queue: for the synchronous load, whose
  // delegate only collects and signals, so the reply needs no thread hand-off at all.
  bool deliverInline_ = false;
  bool inlineDrainDue_ = false;  // posted inline and not yet claimed by a thread to drain them
};

}  // namespace ns
