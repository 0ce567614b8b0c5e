// SYHttpRequest: the Sayo kit's one-shot HTTP request. It writes its parameters into the URL (and,
// for a POST, into a form body with file parts for pictures and data), sends itself at creation
// and reports to its delegate.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"
#include "platform/foundation/error.h"
#include "platform/foundation/http_url_response.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/value.h"
#include "platform/graphics/image_object.h"

class SYHttpRequest;

// What a request tells about its load. The request sends a method only when responds() says the
// delegate implements it, so a delegate names exactly the calls it takes.
class SYHttpRequestDelegate {
 public:
  enum class Selector { DidReceiveResponse, DidFailWithError, DidFinishLoadingWithDataResult, DidFinishLoadingWithResult };

  virtual ~SYHttpRequestDelegate() = default;
  virtual bool responds(Selector selector) const = 0;

  virtual void requestDidReceiveResponse(SYHttpRequest& /*request*/, const ns::HTTPURLResponse& /*response*/) {}
  virtual void requestDidFailWithError(SYHttpRequest& /*request*/, const ns::ErrorPtr& /*error*/) {}
  // The whole body, whatever the HTTP status.
  virtual void requestDidFinishLoadingWithDataResult(SYHttpRequest& /*request*/, const ns::Data& /*data*/) {}
  // The body as text; nullopt when it is not UTF-8.
  virtual void requestDidFinishLoadingWithResult(SYHttpRequest& /*request*/, const std::optional<std::string>& /*text*/) {}
};

// One HTTP request, sent when the factory makes it and never reused.
//
// Parameters: name to value, in the dictionary's order. Data and pictures (gfx::ImageObject)
// are file parts of a POST body (pictures as PNG) and are left out of the URL (a GET cannot carry them and drops
// them); any other value is sent as its text. The URL always carries the text parameters, for a
// POST too. Requests ignore local cache data and time out after 180 s without progress; TLS peers
// are verified.
// Ownership: the factories return the request, which its connection keeps alive until the load
// ends; the delegate is not retained. Dropping the last reference to a request whose load is under
// way cancels it.
// Threads: main thread; the delegate is called on the main run loop. Failure: a transport failure
// (or a URL that cannot be sent) reaches only requestDidFailWithError; HTTP statuses are not
// examined.
class SYHttpRequest : public ns::Object, public ns::URLConnectionDelegate {
  NS_DECLARE_CLASS(SYHttpRequest)
 public:
  static constexpr const char* kBoundary = "759uafdngwuzazykqxcb74pcgzgo370i38eldwsmldnn0vm";
  static constexpr double kTimeoutInterval = 180;

  // "post" and "get" (exactly these lower-case forms) become "POST" and "GET".
  static std::shared_ptr<SYHttpRequest> requestWithURL(const std::string& url, const std::string& httpMethod,
                                                       const ns::Dictionary& params,
                                                       const std::weak_ptr<SYHttpRequestDelegate>& delegate,
                                                       const std::string& tag);
  // The same, with "access_token" set among the parameters to the token ("" for nullopt).
  static std::shared_ptr<SYHttpRequest> requestWithAccessToken(const std::optional<std::string>& token,
                                                               const std::string& url, const std::string& httpMethod,
                                                               const ns::Dictionary& params,
                                                               const std::weak_ptr<SYHttpRequestDelegate>& delegate,
                                                               const std::string& tag);

  // The base URL with the text parameters as query ("?" or, when it has a query, "&"; the
  // separator is there even without parameters).
  static std::string serializeURL(const std::string& url, const ns::Dictionary& params, const std::string& httpMethod);
  // The POST body; *hasRawData tells whether it holds file parts (and so needs the multipart type).
  ns::Data postBodyHasRawData(bool* hasRawData) const;
  static void appendUTF8Body(ns::Data& body, std::string_view text);

  // Builds and starts the connection (the factories call it).
  void connect();
  // Drops what was received and cancels the connection.
  void disconnect();

  const std::string& url() const { return url_; }
  void setUrl(std::string url) { url_ = std::move(url); }
  const std::string& httpMethod() const { return httpMethod_; }
  void setHttpMethod(std::string method) { httpMethod_ = std::move(method); }
  const ns::Dictionary& params() const { return params_; }
  void setParams(ns::Dictionary params) { params_ = std::move(params); }
  std::shared_ptr<SYHttpRequestDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SYHttpRequestDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }

  SYHttpRequest() = default;
  ~SYHttpRequest() override;

  // ns::URLConnectionDelegate.
  void connectionDidReceiveResponse(ns::URLConnection& connection, const ns::HTTPURLResponse& response) override;
  void connectionDidReceiveData(ns::URLConnection& connection, const ns::Data& data) override;
  void connectionDidFinishLoading(ns::URLConnection& connection) override;
  void connectionDidFailWithError(ns::URLConnection& connection, const ns::ErrorPtr& error) override;

 private:
  void failedWithError(const ns::ErrorPtr& error);
  void handleResponseData(const ns::Data& data);
  // The delegate, when it implements selector.
  std::shared_ptr<SYHttpRequestDelegate> delegateFor(SYHttpRequestDelegate::Selector selector) const;

  std::string url_;
  std::string httpMethod_;
  ns::Dictionary params_;
  std::weak_ptr<SYHttpRequestDelegate> delegate_;
  std::string tag_;
  std::shared_ptr<ns::URLConnection> connection_;
  ns::Data responseData_;
};
