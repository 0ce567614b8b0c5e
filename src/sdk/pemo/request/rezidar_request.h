// RezidarRequest: one HTTP exchange of the Pemo kit. It writes its parameters as a query, a form
// body or a multipart body, sets the kit's fixed headers, collects the reply, reads it as JSON
// and reports to its delegate.
//
// Made by getRequestWithParams and held by shared_ptr. While it loads, its connection keeps it
// alive, so a request nobody holds (the usage report's) still runs to its end. The delegate is
// not owned. Callbacks arrive on the run loop of the thread that called connect (the main thread
// in practice); every method runs on that thread.
//
// Failures: transport errors reach requestDidFailWithError unchanged (a URL that cannot be
// parsed fails with kURLErrorBadURL); errors the server states in its JSON body become errors of
// "rezidarErrDomain"; a body that is neither UTF-8 nor GB 18030, or not JSON, reaches
// requestDidLoad as a nil reply. After cancel nothing more is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/http_url_response.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"

inline constexpr const char* kRezidarErrDomain = "rezidarErrDomain";
// The code of every error the server states in a body without a code of its own.
inline constexpr int64_t kRezidarServerErrorCode = 10000;
inline constexpr const char* PARAM_USER_DATA = "userData";
inline constexpr const char* PARAM_RETCODE = "ret";
inline constexpr const char* kRezidarUserAgent = "RederirIzidazo";
inline constexpr const char* kRezidarMultipartBoundary = "mq0SH8fhhvp767GF05xx5p70i6Z0aBs9qZ70HDM8";
inline constexpr double kRezidarRequestTimeout = 60;

class RezidarRequest;

// What a request tells. Every method has an empty default.
class RezidarRequestDelegate {
 public:
  virtual ~RezidarRequestDelegate() = default;
  virtual void requestLoading(RezidarRequest& /*request*/) {}
  virtual void requestDidReceiveResponse(RezidarRequest& /*request*/, const ns::HTTPURLResponse& /*response*/) {}
  virtual void requestDidFailWithError(RezidarRequest& /*request*/, const ns::ErrorPtr& /*error*/) {}
  // result: the parsed reply (nil when the body is not JSON); data: the body as received.
  virtual void requestDidLoad(RezidarRequest& /*request*/, const ns::Value& /*result*/, const ns::Data& /*data*/) {}
  virtual void requestDidLoadRawResponse(RezidarRequest& /*request*/, const ns::Data& /*data*/) {}
  virtual void requestDidSendBodyData(RezidarRequest& /*request*/, int32_t /*bytesWritten*/,
                                      int32_t /*totalBytesWritten*/, int32_t /*totalBytesExpectedToWrite*/) {}
  virtual void requestDidWriteData(RezidarRequest& /*request*/, int64_t /*bytesWritten*/, int64_t /*totalBytesWritten*/,
                                   int64_t /*expectedTotalBytes*/) {}
};

class RezidarRequest : public ns::Object {
  NS_DECLARE_CLASS(RezidarRequest)
 public:
  // A request holding a copy of params; nothing is sent yet.
  static std::shared_ptr<RezidarRequest> getRequestWithParams(const ns::Dictionary& params, std::string httpMethod,
                                                              std::weak_ptr<RezidarRequestDelegate> delegate,
                                                              std::string requestURL);

  // url with the parameters as a query: "&" after a URL that has a query, "?" otherwise (also for
  // no parameters); data and pictures are left out; values escaped, keys as they are.
  static std::string serializeURL(const std::string& url, const ns::Dictionary& params,
                                  const std::string& httpMethod = "GET");

  // Builds the request from the fields and starts it.
  void connect();
  // Starts a ready request (the cloud drive builds its own).
  void connectWithRequest(const ns::URLRequest& request);
  // Stops the exchange and forgets the delegate; nothing is reported afterwards (connect again
  // after setting a new delegate to reuse the request).
  void cancel();
  bool loading() const { return connection_ != nullptr; }
  // Requests of the process whose exchange has not ended, those nobody holds included (a test
  // waits for the kit's fire-and-forget reports with it). Main thread.
  static size_t loadingCount();

  std::shared_ptr<RezidarRequestDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<RezidarRequestDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::string& url() const { return url_; }
  void setUrl(std::string url) { url_ = std::move(url); }
  const std::string& httpMethod() const { return httpMethod_; }
  void setHttpMethod(std::string method) { httpMethod_ = std::move(method); }
  ns::Dictionary& params() { return params_; }
  ns::Dictionary& httpHeaders() { return httpHeaders_; }

  // The platform request connect sends: URL (with the query for a GET), 60 s, local cache
  // ignored, "User-Agent", the "Cookie" of "uin" and "skey", the extra headers, and for a POST
  // a multipart body (when a value is data or a picture) or a form body.
  std::optional<ns::URLRequest> makeURLRequest() const;
  // "--boundary", the text fields, then the data and pictures as JPEG file parts named by the
  // "filename" parameter ("picture" without one), then the closing boundary.
  ns::Data generatePostBody() const;
  // "k=v&k2=v2" of every parameter, values escaped.
  ns::Data generateOtherPostBody() const;

  // The reply read as JSON: "true" is {"result": "true"}; "false", and objects with "error",
  // "error_code", "error_msg" or "error_reason", set *error (the last two still answer the
  // object). A body that is not text or not JSON answers nil with no error.
  static ns::Value parseJsonResponse(const ns::Data& body, ns::ErrorPtr* error);
  // The body as text: UTF-8, else GB 18030; nullopt when it is neither.
  static std::optional<std::string> textOfBody(const ns::Data& body);

  RezidarRequest() = default;
  ~RezidarRequest() override;

 private:
  class ConnectionDelegate;
  void failWithError(const ns::ErrorPtr& error);
  void handleResponseData(const ns::Data& body);
  void finish();
  // Stops and forgets the connection, if any.
  void releaseConnection();

  std::weak_ptr<RezidarRequestDelegate> delegate_;
  std::string url_;
  std::string httpMethod_;
  ns::Dictionary params_;
  ns::Dictionary httpHeaders_;
  std::shared_ptr<ns::URLConnection> connection_;
  ns::Data responseText_;
  int64_t expectedLength_ = ns::HTTPURLResponse::kUnknownLength;
};
