/*
 * Builds an HTTP request from a parameter dictionary, runs it on an ns::URLConnection and reports
 * the outcome to a weakly held delegate. getRequestWithParams stores the parameters, method,
 * delegate and URL; connect turns them into a URLRequest (a query for GET, a multipart or form
 * body for POST, a cookie from skey and uin); connectWithRequest starts a connection whose
 * ConnectionDelegate keeps the request alive. Received bytes gather in responseText_ until the
 * load ends, when the body is decoded as UTF-8 or GB18030, parsed as JSON and reported as either a
 * load or a failure. finish and cancel release the connection, and a process-wide counter tracks
 * the connections still open.
 */
#include "src/sdk/pemo/request/rezidar_request.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "platform/foundation/number_value.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_error.h"
#include "platform/foundation/utf16.h"
#include "platform/graphics/image_object.h"
#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/request/url_tools.h"

NS_DEFINE_CLASS(RezidarRequest, ns::Object)

namespace {

// The kit's server sends its JPEG uploads at this quality.
constexpr double kUploadJPEGQuality = 0.4;
constexpr const char* kDefaultFileName = "picture";
constexpr const char* kFalseReplyMessage = "This operation can not be completed";

// A file part is raw data, or any value from which gfx::imageOf can get an image.
bool isFilePart(const ns::Value& value) { return value.isData() || gfx::imageOf(value) != nullptr; }

bool hasFilePart(const ns::Dictionary& params) {
  return std::any_of(params.begin(), params.end(), [](const auto& entry) { return isFilePart(entry.second); });
}

// Joins key=value pairs with "&" in the dictionary's order; values are percent-escaped with
// kRezidarRequestEscapedCharacters, keys are not. With skipFileParts, data and image values are
// left out, as a URL cannot carry them.
std::string pairsOf(const ns::Dictionary& params, bool skipFileParts) {
  std::string out;
  for (const auto& [key, value] : params) {
    if (skipFileParts && isFilePart(value)) continue;
    if (!out.empty()) out += "&";
    out += parameterText(key) + "=" + ns::addingPercentEscapes(parameterText(value), kRezidarRequestEscapedCharacters);
  }
  return out;
}

void append(ns::Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

// Yields nullptr for a missing, non-string or empty value; the pointer stays valid only while
// params is unchanged.
const std::string* nonEmptyText(const ns::Dictionary& params, const char* key) {
  const ns::Value* value = params.find(key);
  const std::string* text = value ? value->asString() : nullptr;
  return text && !text->empty() ? text : nullptr;
}

// Saturates instead of wrapping: 5,000,000,000 bytes becomes 2147483647.
int32_t clampTo32(int64_t count) {
  return static_cast<int32_t>(std::clamp<int64_t>(count, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A nullptr error slot means the caller wants no error, and nothing is recorded.
void setError(ns::ErrorPtr* error, int64_t code, ns::Dictionary userInfo) {
  if (error) *error = ns::Error::make(kRezidarErrDomain, code, std::move(userInfo));
}

// Requests whose exchange has not ended, held or not.
std::atomic<size_t> loadingRequests{0};

}  // namespace

// Hands the connection's events to the request, keeping the request alive while it loads.
class RezidarRequest::ConnectionDelegate : public ns::URLConnectionDelegate {
 public:
  explicit ConnectionDelegate(std::shared_ptr<RezidarRequest> request) : request_(std::move(request)) {}

  void connectionDidReceiveResponse(ns::URLConnection&, const ns::HTTPURLResponse& response) override {
    // A new response starts the body over, so only the bytes of the last response are kept.
    request_->responseText_.clear();
    request_->expectedLength_ = response.expectedContentLength();
    if (auto delegate = request_->delegate()) delegate->requestDidReceiveResponse(*request_, response);
  }
  void connectionDidReceiveData(ns::URLConnection&, const ns::Data& data) override {
    ns::Data& body = request_->responseText_;
    body.insert(body.end(), data.begin(), data.end());
    if (auto delegate = request_->delegate()) {
      // Reports this chunk's size, the running total and the length the response announced.
      delegate->requestDidWriteData(*request_, static_cast<int64_t>(data.size()), static_cast<int64_t>(body.size()),
                                    request_->expectedLength_);
    }
  }
  void connectionDidSendBodyData(ns::URLConnection&, int64_t bytesWritten, int64_t totalBytesWritten,
                                 int64_t totalBytesExpectedToWrite) override {
    if (auto delegate = request_->delegate()) {
      delegate->requestDidSendBodyData(*request_, clampTo32(bytesWritten), clampTo32(totalBytesWritten),
                                       clampTo32(totalBytesExpectedToWrite));
    }
  }
  void connectionDidFinishLoading(ns::URLConnection&) override {
    // The body is moved out first because the delegate calls below may cancel the request, which
    // clears responseText_; finish then closes the connection and lowers the counter.
    const ns::Data body = std::move(request_->responseText_);
    request_->handleResponseData(body);
    request_->finish();
  }
  void connectionDidFailWithError(ns::URLConnection&, const ns::ErrorPtr& error) override {
    request_->failWithError(error);
    request_->finish();
  }

 private:
  std::shared_ptr<RezidarRequest> request_;
};

RezidarRequest::~RezidarRequest() { releaseConnection(); }

size_t RezidarRequest::loadingCount() { return loadingRequests.load(); }

void RezidarRequest::releaseConnection() {
  // Guards the counter: a second release, as when finish is followed by the destructor, changes
  // nothing.
  if (!connection_) return;
  connection_->cancel();
  connection_.reset();
  --loadingRequests;
}

std::shared_ptr<RezidarRequest> RezidarRequest::getRequestWithParams(const ns::Dictionary& params,
                                                                     std::string httpMethod,
                                                                     std::weak_ptr<RezidarRequestDelegate> delegate,
                                                                     std::string requestURL) {
  auto request = std::make_shared<RezidarRequest>();
  request->params_ = params;
  request->httpMethod_ = std::move(httpMethod);
  request->delegate_ = std::move(delegate);
  request->url_ = std::move(requestURL);
  return request;
}

std::string RezidarRequest::serializeURL(const std::string& url, const ns::Dictionary& params, const std::string&) {
  const auto parsed = ns::URL::URLWithString(url);
  const bool hasQuery = parsed ? parsed->query().has_value() : url.find('?') != std::string::npos;
  return url + (hasQuery ? "&" : "?") + pairsOf(params, true);
}

std::optional<ns::URLRequest> RezidarRequest::makeURLRequest() const {
  // Only GET carries the parameters in the URL; POST carries them in the body.
  const std::string target = httpMethod_ == "GET" ? serializeURL(url_, params_, httpMethod_) : url_;
  const auto url = ns::URL::URLWithString(target);
  if (!url) return std::nullopt;
  ns::URLRequest request(*url, ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, kRezidarRequestTimeout);
  request.setValue(kRezidarUserAgent, "User-Agent");
  request.setHTTPMethod(httpMethod_);
  const std::string* skey = nonEmptyText(params_, "skey");
  const std::string* uin = nonEmptyText(params_, "uin");
  // The cookie is sent only when both skey and uin are non-empty strings; both still travel as
  // ordinary parameters as well.
  if (skey && uin) request.setValue("_uin=" + *uin + ";_oskey=" + *skey, "Cookie");
  // Header entries whose field or value is not a string are skipped.
  for (const auto& [field, value] : httpHeaders_) {
    if (field.isString() && value.isString()) request.setValue(value.stringValue(), field.stringValue());
  }
  if (httpMethod_ == "POST") {
    // Multipart is used only when some parameter is a file part; the form body gets no explicit
    // Content-Type here.
    if (hasFilePart(params_)) {
      request.setValue(std::string("multipart/form-data; boundary=") + kRezidarMultipartBoundary, "Content-Type");
      request.setHTTPBody(generatePostBody());
    } else {
      request.setHTTPBody(generateOtherPostBody());
    }
  }
  return request;
}

ns::Data RezidarRequest::generatePostBody() const {
  // The separator opens with CRLF, which ends the previous part's content.
  const std::string separator = std::string("\r\n--") + kRezidarMultipartBoundary + "\r\n";
  ns::Data body;
  append(body, std::string("--") + kRezidarMultipartBoundary + "\r\n");
  bool written = false;
  // The opening boundary already precedes the first part, so the separator is written only before
  // the second and later parts.
  auto beginPart = [&] {
    if (written) append(body, separator);
    written = true;
  };

  ns::Dictionary files;
  std::string fileName;
  // File parts are collected and written after all text fields; a string "filename" parameter is
  // not sent as a field but names every file part, while a non-string "filename" is sent as an
  // ordinary field.
  for (const auto& [key, value] : params_) {
    if (isFilePart(value)) {
      files.set(key, value);
    } else if (key == ns::Value("filename") && value.isString()) {
      fileName = value.stringValue();
    } else {
      beginPart();
      append(body, "Content-Disposition: form-data; name=\"" + parameterText(key) + "\"\r\n\r\n");
      append(body, parameterText(value));
    }
  }
  if (fileName.empty()) fileName = kDefaultFileName;

  for (const auto& [key, value] : files) {
    beginPart();
    append(body, "Content-Disposition: form-data; name=\"" + parameterText(key) + "\"; filename=\"" + fileName +
                     "\"\r\n");
    // Every file part is labelled image/jpeg, raw data included.
    append(body, "Content-Type: image/jpeg\r\n\r\n");
    if (const ns::Data* data = value.asData()) {
      body.insert(body.end(), data->begin(), data->end());
    } else if (auto jpeg = gfx::JPEGRepresentation(*gfx::imageOf(value), kUploadJPEGQuality)) {
      body.insert(body.end(), jpeg->begin(), jpeg->end());
    }
  }
  append(body, std::string("\r\n--") + kRezidarMultipartBoundary + "--\r\n");
  return body;
}

ns::Data RezidarRequest::generateOtherPostBody() const { return ns::dataFromString(pairsOf(params_, false)); }

void RezidarRequest::connect() {
  const std::optional<ns::URLRequest> request = makeURLRequest();
  if (request) {
    connectWithRequest(*request);
    return;
  }
  // A URL the platform cannot parse fails as a load would: later, on this thread's loop.
  if (auto delegate = this->delegate()) delegate->requestLoading(*this);
  // shared_from_this needs the request to be held by a shared_ptr, as getRequestWithParams makes
  // it; self keeps the request alive until the block runs.
  auto self = std::static_pointer_cast<RezidarRequest>(shared_from_this());
  const std::string target = url_;
  ns::RunLoop::current().perform([self, target] { self->failWithError(ns::makeURLError(ns::kURLErrorBadURL, target)); });
}

void RezidarRequest::connectWithRequest(const ns::URLRequest& request) {
  if (auto delegate = this->delegate()) delegate->requestLoading(*this);
  // Connecting again drops any earlier connection and its count before the new one starts.
  releaseConnection();
  auto self = std::static_pointer_cast<RezidarRequest>(shared_from_this());
  responseText_.clear();
  ++loadingRequests;
  connection_ = ns::URLConnection::connectionWithRequest(request, std::make_shared<ConnectionDelegate>(self));
}

void RezidarRequest::cancel() {
  // Unlike finish, cancel also forgets the delegate, so callbacks already in flight reach no one.
  releaseConnection();
  responseText_.clear();
  // Also silences the failure of a URL that could not be parsed, which is still on its way.
  delegate_.reset();
}

void RezidarRequest::finish() {
  releaseConnection();
  responseText_.clear();
}

void RezidarRequest::failWithError(const ns::ErrorPtr& error) {
  if (auto delegate = this->delegate()) delegate->requestDidFailWithError(*this, error);
}

void RezidarRequest::handleResponseData(const ns::Data& body) {
  // The raw body is reported before parsing, even when parsing then fails.
  if (auto delegate = this->delegate()) delegate->requestDidLoadRawResponse(*this, body);
  ns::ErrorPtr error;
  const ns::Value result = parseJsonResponse(body, &error);
  // An error set by the parser wins over any result, so a reply carrying "error_msg" is reported
  // only as a failure.
  if (error) {
    failWithError(error);
  } else if (auto delegate = this->delegate()) {
    delegate->requestDidLoad(*this, result, body);
  }
}

// Valid UTF-8 is taken as it is; anything else is decoded as GB18030. The size check keeps the
// buffer length, body size plus one, within int32.
std::optional<std::string> RezidarRequest::textOfBody(const ns::Data& body) {
  const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
  if (ns::utf16::isValidUtf8(bytes)) return std::string(bytes);
  if (body.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() - 1)) return std::nullopt;

  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("GB18030", &status);
  if (U_FAILURE(status)) return std::nullopt;
  // With the stop callback, one illegal sequence fails the whole decode, so textOfBody returns
  // nullopt instead of substituting characters.
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // No GB 18030 sequence makes more UTF-16 units than it has bytes.
  std::u16string units(body.size() + 1, u'\0');
  const int32_t length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(converter);
  if (U_FAILURE(status)) return std::nullopt;
  // ucnv_toUChars returns the number of units written, which shrinks the buffer to the decoded
  // text.
  units.resize(static_cast<size_t>(length));
  return ns::utf16::toUtf8(units);
}

ns::Value RezidarRequest::parseJsonResponse(const ns::Data& body, ns::ErrorPtr* error) {
  const std::optional<std::string> text = textOfBody(body);
  // An undecodable body sets no error, so handleResponseData reports it through requestDidLoad
  // with an empty value.
  if (!text) return ns::Value();
  // A bare "true" becomes {"result":"true"}; a bare "false" becomes an error with
  // kRezidarServerErrorCode.
  if (*text == "true") return ns::Value(ns::Dictionary{{"result", "true"}});
  if (*text == "false") {
    setError(error, kRezidarServerErrorCode, ns::Dictionary{{"error_msg", kFalseReplyMessage}});
    return ns::Value();
  }
  VAVIRULJSON json;
  ns::Value result = json.objectWithString(std::string_view(*text));
  const ns::Dictionary* reply = result.asDictionary();
  // A reply that is not a dictionary, such as a JSON array, is returned without any check for
  // errors.
  if (!reply) return result;
  if (reply->contains("error")) {
    setError(error, kRezidarServerErrorCode, *reply);
    return ns::Value();
  }
  // The reply's own code becomes the error code: {"error_code":110} gives an error with code 110.
  // This check comes after "error", which takes precedence, and before error_msg and error_reason.
  if (const ns::Value* code = reply->find("error_code")) {
    setError(error, ns::integerValue(*code), *reply);
    return ns::Value();
  }
  // Unlike the checks above, this one keeps the result, but the error it sets still makes
  // handleResponseData report a failure.
  if (reply->contains("error_msg") || reply->contains("error_reason")) {
    setError(error, kRezidarServerErrorCode, *reply);
  }
  return result;
}
