/*
 * Runs a one-shot HTTP request. The factory normalizes the method, stores the URL, parameters,
 * delegate and tag, and calls connect. connect builds the query URL with serializeURL, adds a
 * multipart body for a POST, and starts an ns::URLConnection with the request as its delegate.
 * Bytes collect in responseData_ until the load ends; handleResponseData then hands the body to
 * the delegate as data and as text, while failures go through failedWithError. After either
 * outcome, disconnect clears the buffer and drops the connection.
 */
#include "src/sdk/sayo/sy_http_request.h"

#include <utility>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_error.h"
#include "platform/foundation/utf16.h"
#include "src/sdk/sayo/sayo_internal.h"

NS_DEFINE_CLASS(SYHttpRequest, ns::Object)

namespace {

// The request's own escape set for parameter values.
constexpr const char* kParameterEscapes = "!*'();:@&=+$,/?%#[]";

// Data and image objects are file parts: they go into the multipart body and never into the query.
bool isFilePart(const ns::Value& value) {
  return value.isData() || value.objectAs<gfx::ImageObject>() != nullptr;
}

}  // namespace

std::shared_ptr<SYHttpRequest> SYHttpRequest::requestWithURL(const std::string& url, const std::string& httpMethod,
                                                             const ns::Dictionary& params,
                                                             const std::weak_ptr<SYHttpRequestDelegate>& delegate,
                                                             const std::string& tag) {
  auto request = std::make_shared<SYHttpRequest>();
  request->setUrl(url);
  // Only the exact forms "post" and "get" are mapped. Any other spelling, e.g. "Post", is sent as
  // given, and connect then builds no body for it.
  if (httpMethod == "post") {
    request->setHttpMethod("POST");
  } else if (httpMethod == "get") {
    request->setHttpMethod("GET");
  } else {
    request->setHttpMethod(httpMethod);
  }
  request->setParams(params);
  request->setDelegate(delegate);
  request->setTag(tag);
  // connect runs before the request is returned, and it needs shared_from_this; make_shared above
  // makes that valid.
  request->connect();
  return request;
}

std::shared_ptr<SYHttpRequest> SYHttpRequest::requestWithAccessToken(const std::optional<std::string>& token,
                                                                     const std::string& url,
                                                                     const std::string& httpMethod,
                                                                     const ns::Dictionary& params,
                                                                     const std::weak_ptr<SYHttpRequestDelegate>& delegate,
                                                                     const std::string& tag) {
  ns::Dictionary withToken = params;
  // This replaces any access_token already in params, and a nullopt token sends an empty value.
  withToken.set("access_token", token.value_or(""));
  return requestWithURL(url, httpMethod, withToken, delegate, tag);
}

std::string SYHttpRequest::serializeURL(const std::string& url, const ns::Dictionary& params,
                                        const std::string& httpMethod) {
  const std::string separator = sayo_internal::hasQuery(url) ? "&" : "?";
  const std::string pairs =
      sayo_internal::queryPairs(params, kParameterEscapes, [&](const ns::Value&, const ns::Value& value) {
        if (!isFilePart(value)) return false;
        if (httpMethod == "GET") sayo_internal::debugLog("can not use GET to upload a file");
        return true;
      });
  return url + separator + pairs;
}

void SYHttpRequest::appendUTF8Body(ns::Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

ns::Data SYHttpRequest::postBodyHasRawData(bool* hasRawData) const {
  // The body opens with a boundary line, and each text part ends with another. E.g. {a: "1"} gives
  // the boundary line, the header, "1\r\n", and the boundary line again.
  const std::string openingLine = std::string("--") + kBoundary + "\r\n";
  ns::Data body;
  appendUTF8Body(body, openingLine);
  std::vector<std::pair<std::string, ns::Value>> fileParts;
  // File parts are set aside, so all text parts come first in dictionary order and the files
  // follow.
  for (const auto& [name, value] : params_) {
    const std::string key = sayo_internal::parameterText(name);
    if (isFilePart(value)) {
      fileParts.emplace_back(key, value);
      continue;
    }
    appendUTF8Body(body, "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n");
    appendUTF8Body(body, sayo_internal::parameterText(value) + "\r\n");
    appendUTF8Body(body, openingLine);
  }
  // connect uses this flag to choose the multipart Content-Type.
  if (hasRawData) *hasRawData = !fileParts.empty();
  // A body of text parts only ends on the opening line: that is what the service has always got.
  for (size_t i = 0; i < fileParts.size(); ++i) {
    const auto& [key, value] = fileParts[i];
    appendUTF8Body(body, "Content-Disposition: form-data; name=\"" + key + "\"; filename=\"file\"\r\n");
    if (auto image = value.objectAs<gfx::ImageObject>()) {
      appendUTF8Body(body, "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n");
      // An image without a bitmap, or one whose PNG encoding fails, adds its headers with no
      // bytes.
      if (image->image()) {
        if (auto png = gfx::PNGRepresentation(*image->image())) body.insert(body.end(), png->begin(), png->end());
      }
    } else {
      appendUTF8Body(body, "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\n");
      // When the value is not an image, isFilePart accepted it as data.
      const ns::Data& data = *value.asData();
      body.insert(body.end(), data.begin(), data.end());
    }
    // Between files comes a new boundary line, and after the last one the closing boundary ending
    // in "--".
    if (i + 1 < fileParts.size()) {
      appendUTF8Body(body, "\r\n" + openingLine);
    } else {
      appendUTF8Body(body, std::string("\r\n--") + kBoundary + "--\r\n");
    }
  }
  return body;
}

void SYHttpRequest::connect() {
  const std::string serialized = serializeURL(url_, params_, httpMethod_);
  auto url = ns::URL::URLWithString(serialized);
  // A URL that cannot be parsed is reported to the delegate on a later main-queue turn, never
  // during the factory call. The captured self keeps the request alive until then.
  if (!url) {
    // The platform would fail such a load asynchronously too; the caller sees it the same way.
    auto self = std::static_pointer_cast<SYHttpRequest>(shared_from_this());
    ns::dispatch::mainQueue()->async(
        [self, serialized] { self->failedWithError(ns::makeURLError(ns::kURLErrorBadURL, serialized)); });
    return;
  }
  // The request ignores local cache data and uses kTimeoutInterval seconds as its timeout.
  ns::URLRequest request(*url, ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, kTimeoutInterval);
  request.setHTTPMethod(httpMethod_);
  // Only the exact "POST" gets a body. The multipart type is set only when file parts exist.
  if (httpMethod_ == "POST") {
    bool hasRawData = false;
    request.setHTTPBody(postBodyHasRawData(&hasRawData));
    if (hasRawData) request.setValue(std::string("multipart/form-data; boundary=") + kBoundary, "Content-Type");
  }
  auto self = std::static_pointer_cast<SYHttpRequest>(shared_from_this());
  // connection_ is kept so that disconnect and the destructor can cancel the load.
  connection_ = ns::URLConnection::connectionWithRequest(request, self);
}

void SYHttpRequest::disconnect() {
  responseData_.clear();
  // exchange clears connection_ before cancel, so a second disconnect finds nothing to cancel.
  if (auto connection = std::exchange(connection_, nullptr)) connection->cancel();
}

SYHttpRequest::~SYHttpRequest() {
  // Dropping the last reference while a load is under way cancels it.
  if (connection_) connection_->cancel();
}

std::shared_ptr<SYHttpRequestDelegate> SYHttpRequest::delegateFor(SYHttpRequestDelegate::Selector selector) const {
  auto delegate = delegate_.lock();
  // A released delegate, or one whose responds() refuses the selector, gives nullptr, and the call
  // is skipped.
  return delegate && delegate->responds(selector) ? delegate : nullptr;
}

void SYHttpRequest::connectionDidReceiveResponse(ns::URLConnection&, const ns::HTTPURLResponse& response) {
  // A new response resets the buffer, so only bytes after the latest response are delivered.
  responseData_.clear();
  if (auto delegate = delegateFor(SYHttpRequestDelegate::Selector::DidReceiveResponse))
    delegate->requestDidReceiveResponse(*this, response);
}

void SYHttpRequest::connectionDidReceiveData(ns::URLConnection&, const ns::Data& data) {
  responseData_.insert(responseData_.end(), data.begin(), data.end());
}

void SYHttpRequest::connectionDidFinishLoading(ns::URLConnection&) {
  // keepAlive holds the request while delegate methods run, even if a delegate drops its last
  // reference during a call.
  auto keepAlive = shared_from_this();
  // The buffer is moved out first, so disconnect's clear cannot touch the data handed out.
  const ns::Data data = std::exchange(responseData_, {});
  handleResponseData(data);
  disconnect();
}

void SYHttpRequest::connectionDidFailWithError(ns::URLConnection&, const ns::ErrorPtr& error) {
  auto keepAlive = shared_from_this();
  failedWithError(error);
  disconnect();
}

void SYHttpRequest::failedWithError(const ns::ErrorPtr& error) {
  if (auto delegate = delegateFor(SYHttpRequestDelegate::Selector::DidFailWithError))
    delegate->requestDidFailWithError(*this, error);
}

void SYHttpRequest::handleResponseData(const ns::Data& data) {
  if (auto delegate = delegateFor(SYHttpRequestDelegate::Selector::DidFinishLoadingWithDataResult))
    delegate->requestDidFinishLoadingWithDataResult(*this, data);
  if (auto delegate = delegateFor(SYHttpRequestDelegate::Selector::DidFinishLoadingWithResult)) {
    // Bytes that are not valid UTF-8 give nullopt rather than text.
    std::string text(data.begin(), data.end());
    delegate->requestDidFinishLoadingWithResult(
        *this, ns::utf16::isValidUtf8(text) ? std::optional<std::string>(std::move(text)) : std::nullopt);
  }
}
