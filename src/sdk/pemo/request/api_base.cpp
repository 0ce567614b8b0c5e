/*
 * APIBase wraps one open-API call. initWithTarget records the target, selector, HTTP method,
 * optional delegate and caller data, and takes a process-wide sequence number. openUrl and
 * openUrlBySkey add the standard and credential parameters, then start builds and connects a
 * RezidarRequest with this object as its delegate. The request reports back through requestDidLoad
 * or requestDidFailWithError. These build an APIResponse and pass it to the target's selector,
 * going through the OAuth facade first when the reply asks for more permission. Progress callbacks
 * go to the delegate. Objects must be owned by a shared_ptr, because start and the callbacks call
 * shared_from_this.
 */
#include "src/sdk/pemo/request/api_base.h"

#include <atomic>
#include <string_view>

#include "src/sdk/pemo/request/rz_api_tool.h"

NS_DEFINE_CLASS(APIBase, ns::Object)

namespace {

// Starts at 1000 and only grows, so the first call created gets 1001.
std::atomic<int32_t> apiBaseSeq{1000};

bool isTrimmed(char c) { return c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Booleans are excluded, so a true or false ret never counts as the permission code, even where
// its numeric value matches.
bool asksForPermission(const ns::Value& ret) {
  return ret.isNumber() && !ret.isBool() && ret.doubleValue() == kRezidarRetNeedsPermission;
}

// The parameters every open-API call sends, with the credentials given (each only when given). A
// "userData" parameter is the caller's own value: it moves to userData instead of being sent.
void addStandardParameters(ns::Dictionary& params, ns::Value& userData, const std::optional<std::string>& appid,
                           std::initializer_list<std::pair<const char*, const std::optional<std::string>*>> credentials) {
  // Taken out before sending, so userData never goes into the query; a later call without it keeps
  // the earlier value.
  if (const ns::Value* value = params.find(PARAM_USER_DATA)) {
    userData = *value;
    params.remove(PARAM_USER_DATA);
  }
  // Set after the caller's parameters, so the SDK info, format and credentials override caller
  // parameters of the same name.
  for (const auto& [key, value] : RzApiTool::SDKInfo()) params.set(key, value);
  params.set("format", "json");
  if (appid) params.set("oauth_consumer_key", *appid);
  for (const auto& [key, value] : credentials) {
    if (*value) params.set(key, **value);
  }
}

}  // namespace

// fetch_add returns the old value, so adding 1 gives the new one; being atomic, concurrent callers
// get distinct numbers.
int32_t APIBase::getApiBaseSeq() { return apiBaseSeq.fetch_add(1) + 1; }

void APIBase::resetApiBaseSeqForTesting() { apiBaseSeq = 1000; }

std::shared_ptr<APIBase> APIBase::initWithTarget(std::weak_ptr<ns::Object> target, Selector selector,
                                                 std::string httpMethod, ns::Value userData) {
  return initWithTarget(std::move(target), std::move(selector), std::move(httpMethod), {}, std::move(userData));
}

std::shared_ptr<APIBase> APIBase::initWithTarget(std::weak_ptr<ns::Object> target, Selector selector,
                                                 std::string httpMethod, std::weak_ptr<APIBaseDelegate> delegate,
                                                 ns::Value userData) {
  auto call = std::make_shared<APIBase>();
  call->target_ = std::move(target);
  call->selector_ = std::move(selector);
  call->httpMethod_ = std::move(httpMethod);
  call->delegate_ = std::move(delegate);
  call->userData_ = std::move(userData);
  call->seq_ = getApiBaseSeq();
  return call;
}

APIBase::~APIBase() {
  // Detaching the delegate keeps a request that outlives this call from calling back into it.
  if (request_) request_->setDelegate({});
  if (cgiRequest_) {
    cgiRequest_->setRequestKey(std::nullopt);
    cgiRequest_->setRezidarOAuth({});
  }
}

std::shared_ptr<RezidarRequest> APIBase::openUrl(const std::string& url, const std::optional<std::string>& token,
                                                 const std::optional<std::string>& openid,
                                                 const std::optional<std::string>& appid, ns::Dictionary params) {
  addStandardParameters(params, userData_, appid, {{"access_token", &token}, {"openid", &openid}});
  // openUrl only cancels the older cgiRequest_ and keeps it, while openUrlBySkey resets and drops
  // it.
  if (cgiRequest_) cgiRequest_->cancel();
  return start(url, std::move(params));
}

std::shared_ptr<RezidarRequest> APIBase::openUrlBySkey(const std::string& url, const std::optional<std::string>& skey,
                                                       const std::optional<std::string>& uin,
                                                       const std::optional<std::string>& appid, ns::Dictionary params) {
  addStandardParameters(params, userData_, appid, {{"skey", &skey}, {"uin", &uin}});
  if (cgiRequest_) {
    cgiRequest_->reset();
    cgiRequest_.reset();
  }
  return start(url, std::move(params));
}

std::shared_ptr<RezidarRequest> APIBase::start(const std::string& url, ns::Dictionary params) {
  // A replaced request must not answer this call a second time.
  if (request_) request_->cancel();
  // The delegate is weak, so the request does not own this call.
  std::weak_ptr<RezidarRequestDelegate> self = std::static_pointer_cast<APIBase>(shared_from_this());
  request_ = RezidarRequest::getRequestWithParams(params, httpMethod_, self, url);
  request_->connect();
  return request_;
}

void APIBase::cancel() {
  if (request_) request_->cancel();
  if (cgiRequest_) {
    cgiRequest_->reset();
    cgiRequest_.reset();
  }
}

// Trims slashes and whitespace at both ends, then takes what follows the last slash:
// "/v3/user/get_info/ " gives "get_info", and text with no slash left gives nullopt.
std::optional<std::string> APIBase::parsePermissionFromURL(const std::optional<std::string>& url) {
  if (!url) return std::nullopt;
  std::string_view text = *url;
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  const size_t slash = text.rfind('/');
  if (text.empty() || slash == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(slash + 1));
}

void APIBase::requestDidLoad(RezidarRequest& request, const ns::Value& result, const ns::Data& data) {
  // The facade may drop this call while it is told.
  const auto keepAlive = shared_from_this();
  auto response = std::make_shared<APIResponse>();
  response->setSeq(seq_);
  response->setMessage(RezidarRequest::textOfBody(data));
  response->setUserData(userData_);
  const ns::Dictionary* reply = result.asDictionary();
  // An empty dictionary counts as a bad reply, the same as a result that is not a dictionary.
  if (reply && !reply->empty()) {
    response->setRetCode(0);
    response->setJsonResponse(*reply);
  } else {
    response->setRetCode(1);
    response->setErrorMsg(kRezidarBadReplyMessage);
  }

  const std::shared_ptr<ns::Object> target = target_.lock();
  const auto facade = std::dynamic_pointer_cast<RezidarOAuthTarget>(target);
  // The incremental-auth check runs only when the target is the OAuth facade and the reply's ret
  // is the permission code.
  if (facade && reply && asksForPermission(reply->get(PARAM_RETCODE))) {
    if (const auto permission = parsePermissionFromURL(request.url())) {
      // When the facade returns false, the call is removed and the selector never sees this reply;
      // when it returns true, the reply still goes to the selector below.
      if (!facade->rezidarNeedPerformIncrAuth(nullptr, {*permission})) {
        facade->deleteAPIRequestBySeq(seqText());
        return;
      }
    }
  }
  // Without a selector, the facade drops the finished call; with a selector but a target already
  // gone, the response is discarded.
  if (selector_) {
    if (target) selector_(*target, response);
  } else if (facade) {
    facade->deleteAPIRequestBySeq(seqText());
  }
}

void APIBase::requestDidFailWithError(RezidarRequest&, const ns::ErrorPtr& error) {
  // Keeps this call alive while the target's selector runs, in case the selector releases the
  // call.
  const auto keepAlive = shared_from_this();
  auto response = std::make_shared<APIResponse>();
  response->setRetCode(1);
  response->setErrorMsg(error ? error->localizedDescription() : std::string());
  response->setSeq(seq_);
  response->setUserData(userData_);
  const std::shared_ptr<ns::Object> target = target_.lock();
  if (selector_ && target) selector_(*target, response);
}

void APIBase::requestDidSendBodyData(RezidarRequest&, int32_t bytesWritten, int32_t totalBytesWritten,
                                     int32_t totalBytesExpectedToWrite) {
  // Progress goes only to a delegate that is still alive; without one it is dropped.
  if (auto delegate = delegate_.lock()) {
    delegate->apiBaseDidSendBodyData(*this, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
  }
}

void APIBase::requestDidWriteData(RezidarRequest&, int64_t bytesWritten, int64_t totalBytesWritten,
                                  int64_t expectedTotalBytes) {
  if (auto delegate = delegate_.lock()) delegate->apiBaseDidWriteData(*this, bytesWritten, totalBytesWritten, expectedTotalBytes);
}
