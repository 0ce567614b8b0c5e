// cpush::MethodConnector: one REST call of the push client: a form POST to the service's
// "/rest/2.0/pushchannel/" path (then the stored channel id, or "channel"), its reply collected
// and handed to the response delegate with an error code: 0 for a reply (whatever its HTTP
// status), -1 when the load failed (TLS peers are verified), -2 when no connection could be made.
//
// Ownership: made by request(); a started load keeps its connector alive until the reply is
// handed over. The response delegate is not retained. Threads: start on a thread whose run loop
// runs (the main thread); the reply arrives there.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/url_connection.h"
#include "platform/foundation/value.h"

namespace cpush {

class MethodConnector;

class MethodConnectorDelegate {
 public:
  virtual ~MethodConnectorDelegate() = default;
  // data is nullopt when the load failed (errorCode not 0).
  virtual void onResponse(MethodConnector& connector, const std::optional<ns::Data>& data, int errorCode) = 0;
};

class MethodConnector : public ns::URLConnectionDelegate, public std::enable_shared_from_this<MethodConnector> {
 public:
  static constexpr const char* kRestPath = "/rest/2.0/pushchannel/";

  static std::shared_ptr<MethodConnector> request(std::string method, std::string body,
                                                  std::weak_ptr<MethodConnectorDelegate> delegate);

  const std::string& requestMethod() const { return requestMethod_; }
  const std::string& postBody() const { return postBody_; }
  // What the caller keeps with the call until its reply (for a bind: what it sent).
  const ns::Dictionary& userInfo() const { return userInfo_; }
  void setUserInfo(ns::Dictionary info) { userInfo_ = std::move(info); }

  // Sends the request.
  void startTask();

  // ns::URLConnectionDelegate.
  void connectionDidReceiveResponse(ns::URLConnection& connection, const ns::HTTPURLResponse& response) override;
  void connectionDidReceiveData(ns::URLConnection& connection, const ns::Data& data) override;
  void connectionDidFinishLoading(ns::URLConnection& connection) override;
  void connectionDidFailWithError(ns::URLConnection& connection, const ns::ErrorPtr& error) override;

  MethodConnector(std::string method, std::string body, std::weak_ptr<MethodConnectorDelegate> delegate);

 private:
  void deliver(const std::optional<ns::Data>& data, int errorCode);

  const std::string requestMethod_;
  const std::string postBody_;
  const std::weak_ptr<MethodConnectorDelegate> responseDelegate_;
  ns::Dictionary userInfo_;
  std::mutex mutex_;
  ns::Data receivedData_;
};

}  // namespace cpush
