/*
 * Makes one asynchronous form POST to the push REST service and hands the outcome to a weakly held
 * delegate. startTask builds the address from the bundle's "CPUSH_HOST" or the service host, the
 * REST path and the stored channel id. The connection callbacks collect the body, and deliver
 * reports the data with 0, or no data with -1 on a connection failure and -2 when no request could
 * be made.
 */
#include "src/sdk/push/method_connector.h"

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "src/sdk/push/cpush_utility.h"

namespace cpush {

std::shared_ptr<MethodConnector> MethodConnector::request(std::string method, std::string body,
                                                          std::weak_ptr<MethodConnectorDelegate> delegate) {
  return std::make_shared<MethodConnector>(std::move(method), std::move(body), std::move(delegate));
}

MethodConnector::MethodConnector(std::string method, std::string body, std::weak_ptr<MethodConnectorDelegate> delegate)
    : requestMethod_(std::move(method)), postBody_(std::move(body)), responseDelegate_(std::move(delegate)) {}

void MethodConnector::startTask() {
  const ns::Value configured = CPushUtility::getBundlePlist(kBundleConfigName, "CPUSH_HOST");
  const std::string base =
      CPushUtility::isEmptyString(configured) ? ServiceHosts::restBase() : configured.stringValue();
  const std::string channel = settingText("channel_id");
  const std::string address = base + kRestPath + (channel.empty() ? std::string("channel") : channel);

  std::optional<ns::URL> url = ns::URL::URLWithString(address);
  std::optional<ns::URLRequest> request;
  if (url) {
    request.emplace(*url);
    request->setHTTPMethod("POST");
    request->setValue("application/x-www-form-urlencoded", "content-type");
    request->setHTTPBody(ns::dataFromString(postBody_));
  }
  // An unparsable address and a request the connection cannot handle both report -2 at once, and
  // no connection is started.
  if (!request || !ns::URLConnection::canHandleRequest(*request)) {
    debugLogf("Create connection Fail");
    deliver(std::nullopt, -2);
    return;
  }
  ns::URLConnection::connectionWithRequest(*request, shared_from_this());
  debugLogf("Start request, url: %s%s \n post body: %s", base.c_str(), kRestPath, postBody_.c_str());
}

void MethodConnector::connectionDidReceiveResponse(ns::URLConnection&, const ns::HTTPURLResponse&) {
  std::lock_guard lock(mutex_);
  // A new response discards the bytes gathered so far, so only the body of the last response
  // reaches the delegate.
  receivedData_.clear();
}

void MethodConnector::connectionDidReceiveData(ns::URLConnection&, const ns::Data& data) {
  std::lock_guard lock(mutex_);
  receivedData_.insert(receivedData_.end(), data.begin(), data.end());
}

void MethodConnector::connectionDidFinishLoading(ns::URLConnection&) {
  ns::Data data;
  {
    std::lock_guard lock(mutex_);
    // The body is copied under the lock and delivered after the lock is released, so the delegate
    // runs without holding mutex_.
    data = receivedData_;
  }
  deliver(data, 0);
}

void MethodConnector::connectionDidFailWithError(ns::URLConnection&, const ns::ErrorPtr& error) {
  debugLogf("Connection Failed: %s", error ? error->description().c_str() : "(null)");
  deliver(std::nullopt, -1);
}

void MethodConnector::deliver(const std::optional<ns::Data>& data, int errorCode) {
  // When the delegate is already gone, the outcome is dropped silently.
  if (auto delegate = responseDelegate_.lock()) delegate->onResponse(*this, data, errorCode);
}

}  // namespace cpush
