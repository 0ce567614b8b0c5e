// The facade's open-API calls: the named API methods that ask the script package, the natives
// through which the package sends its HTTP calls and reports their answers, the CGI requests the
// facade runs itself, cancelling, and upload progress.
#include <algorithm>
#include <cctype>

#include "src/sdk/pemo/bridge/script_text.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/redov/rezidar_api_interface.h"
#include "src/sdk/pemo/request/rz_api_request.h"
#include "src/sdk/pemo/request/rz_open_sdk_error_util.h"

namespace {

using Callback = RezidarLoginDelegate::Callback;

// The user-info call is made under this name, and the answer is later delivered to the session
// delegate under the same name, so the delegate sees the selector the call used.
constexpr const char* kUserInfoCallback = "getUserInfoResponse:";

// Returns the string under key only when params is a dictionary and that entry is a string. A
// missing key or a value of another type gives nullopt, which callers turn into "" or pass on as
// an absent optional.
std::optional<std::string> textIn(const ns::Value& params, const char* key) {
  const ns::Dictionary* d = params.asDictionary();
  const ns::Value value = d ? d->get(key) : ns::Value();
  return value.isString() ? std::optional<std::string>(*value.asString()) : std::nullopt;
}

// Wraps the script-escaped text in single quotes so it can be pasted into an evaluated expression
// as a string argument.
std::string literal(const std::string& text) { return "'" + pemo_script::literal(text) + "'"; }

// Scanning resumes after the inserted text, so a replacement that contains from is not rescanned.
// For "a&lt;&lt;" with "&lt;"→"<", matches are found at offsets 1 and then 2, giving "a<<".
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// ---- The named API methods ----

bool RezidarOAuth::jsCall(const std::string& call, const std::string& category, const std::string& callback) {
  // Fails when there is no shared bridge or when the bridge is attached to another web view, so a
  // facade whose page is not the bridge's current one cannot send calls into the wrong page.
  auto bridge = VAVIRUJSBridge::shareInstance();
  return bridge && bridge->webView() == webView_ && bridge->jsCall(call, category, callback);
}

// Answers go out under kUserInfoCallback. The NotShow variant sends the same script call under
// another callback name, and that answer takes a path that only records the nickname.
bool RezidarOAuth::getUserInfo() { return jsCall("getUserInfo", "rezidar.info", kUserInfoCallback); }
bool RezidarOAuth::getUserInfoNotShow() { return jsCall("getUserInfo", "rezidar.info", "getUserInfoNotShowResponse:"); }
bool RezidarOAuth::getVipInfo() { return jsCall("getVipUserInfo", "rezidar.info", "getVipInfoResponse:"); }
bool RezidarOAuth::getVipRichInfo() { return jsCall("getVipUserRichInfo", "rezidar.info", "getVipRichInfoResponse:"); }
bool RezidarOAuth::getListAlbum() { return jsCall("listAlbum", "rezidar.redov", "getListAlbumResponse:"); }

namespace {

// A call with parameters: they wait with the bridge under the callback name until the package
// sends the call.
bool callWithParams(RezidarOAuth& oauth, const ns::Dictionary& params, const char* call, const char* category,
                    const std::string& callback) {
  // The parameters are stored first, keyed by the callback name, because the package reads them
  // back by that name once the call arrives. Storing them after the call could leave the package
  // nothing to read.
  VAVIRUJSBridge::addUserDictionary(params, callback);
  return oauth.jsCall(call, category, callback);
}

}  // namespace

bool RezidarOAuth::getListPhotoWithParams(const ns::Dictionary& params) {
  return callWithParams(*this, params, "listPhotos", "rezidar.redov", "getListPhotoResponse:");
}
bool RezidarOAuth::addShareWithParams(const ns::Dictionary& params) {
  return callWithParams(*this, params, "addShare", "rezidar.redov", "addShareResponse:");
}
bool RezidarOAuth::uploadPicWithParams(const ns::Dictionary& params) {
  return callWithParams(*this, params, "uploadPicture", "rezidar.redov", "uploadPicResponse:");
}
bool RezidarOAuth::addAlbumWithParams(const ns::Dictionary& params) {
  return callWithParams(*this, params, "addAlbum", "rezidar.redov", "addAlbumResponse:");
}
bool RezidarOAuth::addOneBlogWithParams(const ns::Dictionary& params) {
  return callWithParams(*this, params, "sendBlog", "rezidar.redov", "addOneBlogResponse:");
}
bool RezidarOAuth::addTopicWithParams(const ns::Dictionary& params) {
  return callWithParams(*this, params, "sendTalkPost", "rezidar.redov", "addTopicResponse:");
}
bool RezidarOAuth::checkPageFansWithParams(const ns::Dictionary& params) {
  return callWithParams(*this, params, "checkFans", "rezidar.sayo", "checkPageFansResponse:");
}
bool RezidarOAuth::matchNickTips(const ns::Dictionary& params) {
  return callWithParams(*this, params, "nickTips", "rezidar.sayo", "matchNickTipsResponse:");
}
bool RezidarOAuth::getIntimateFriends(const ns::Dictionary& params) {
  return callWithParams(*this, params, "atFriends", "rezidar.sayo", "getIntimateFriendsResponse:");
}
// The caller's key serves as the callback name, so each distinct key keeps its own parameter set
// with the bridge.
bool RezidarOAuth::sendAPIJS(const ns::Dictionary& params, const std::string& key) {
  return callWithParams(*this, params, "jscall", "rezidar.pub", key);
}

// ---- The script's HTTP calls and their reports ----

void RezidarOAuth::scriptHttpCall(const ns::Value& params, const std::string& method, ns::Dictionary parameters) {
  // Builds the HTTP call for the script. Its answer comes back through localHttpCallback, which
  // finds the script's callback name by the call's seq.
  auto call = APIBase::initWithTarget(
      weak_from_this(),
      [](ns::Object& target, const std::shared_ptr<APIResponse>& response) {
        static_cast<RezidarOAuth&>(target).localHttpCallback(response);
      },
      method, std::weak_ptr<APIBaseDelegate>(self()), ns::Value());
  const std::string seq = std::to_string(call->seq());
  // The call is kept so it outlives this method until an answer or a report removes it by seq.
  keepAPIRequest(call);
  // A missing callback is stored as "". localHttpCallback still treats "" as a name, because it is
  // a string.
  callbacks_.set(seq, textIn(params, "callback").value_or(""));
  // A missing url is passed as "". Token, openid and appid stay absent optionals when the script
  // omits them.
  call->openUrl(textIn(params, "url").value_or(""), textIn(params, "accesstoken"), textIn(params, "openid"),
                textIn(params, "appid"), std::move(parameters));
}

void RezidarOAuth::httpGet(const ns::Value& params) {
  const ns::Dictionary* d = params.asDictionary();
  // GET sends the script's own "params" dictionary. A missing or non-dictionary entry sends no
  // parameters.
  const ns::Value query = d ? d->get("params") : ns::Value();
  scriptHttpCall(params, "GET", query.isDictionary() ? *query.asDictionary() : ns::Dictionary());
}

void RezidarOAuth::httpPost(const ns::Value& params) {
  // POST parameters come from the bridge store under the script's "key", placed there earlier by
  // callWithParams. An unknown key yields an empty dictionary.
  const ns::Value stored = VAVIRUJSBridge::getUserDictionary(textIn(params, "key").value_or(""));
  scriptHttpCall(params, "POST", stored.isDictionary() ? *stored.asDictionary() : ns::Dictionary());
}

void RezidarOAuth::localHttpCallback(const std::shared_ptr<APIResponse>& response) {
  const std::string seq = std::to_string(response->seq());
  // An answer with no stored name, because it was already handled or never registered, is dropped.
  const ns::Value name = callbacks_.get(seq);
  if (!name.isString()) return;
  // The response is parked with the bridge under the callback name so the script can fetch it, and
  // then the script's handler is run. The name entry is removed only afterwards.
  VAVIRUJSBridge::addResponseDictionary(response, *name.asString());
  evaluate("rezidar.result.httpResponse(" + literal(*name.asString()) + ", " + literal(*name.asString()) + ")");
  callbacks_.remove(seq);
}

std::shared_ptr<APIResponse> RezidarOAuth::reportedResponse(const ns::Value& params) {
  const auto key = textIn(params, "key");
  // Looks up the answer the script reports by its key and releases the matching kept call. Each
  // reported answer therefore frees its call even when no delegate takes it.
  auto response = key ? VAVIRUJSBridge::getResponseDictionary(*key).objectAs<APIResponse>() : nullptr;
  if (response) deleteAPIRequestBySeq(std::to_string(response->seq()));
  return response;
}

void RezidarOAuth::httpJsResponseCallback(const ns::Value& params) {
  const auto response = reportedResponse(params);
  const auto selector = textIn(params, "callback");
  const auto session = sessionDelegate();
  if (!response || !selector || !session) return;
  // A name from the script reaches the delegate only as one of its declared answers.
  if (RezidarSessionDelegate::isResponseSelector(*selector) && session->respondsToResponse(*selector)) {
    session->rezidarResponse(*selector, response);
  }
}

// Differs from the plain callback only in that a success (retCode 0) is converted by the error
// utility before delivery.
void RezidarOAuth::httpJsResponseCallbackType2(const ns::Value& params) {
  const auto response = reportedResponse(params);
  const auto selector = textIn(params, "callback");
  const auto session = sessionDelegate();
  if (!response || !selector || !session || !RezidarSessionDelegate::isResponseSelector(*selector) ||
      !session->respondsToResponse(*selector)) {
    return;
  }
  if (response->retCode() == 0) RZOpenSDKErrorUtil::apiResponseConvert(response);
  session->rezidarResponse(*selector, response);
}

void RezidarOAuth::httpJsResponseCallbackType3(const ns::Value& params) {
  const auto response = reportedResponse(params);
  if (!response) return;
  // The CGI request waits with the bridge under a fixed name, so this path hands the answer to
  // whichever request was stored there last.
  const auto request = VAVIRUJSBridge::getUserDictionary("onCGIRequestDidResponse").objectAs<RZAPIRequest>();
  const auto receiver = std::dynamic_pointer_cast<RZAPIRequestDelegate>(sessionDelegate());
  if (!receiver || !request) return;
  if (response->retCode() == 0) RZOpenSDKErrorUtil::apiResponseConvert(response);
  receiver->cgiRequestDidResponse(*request, response);
}

bool RezidarOAuth::takeUserInfo(const std::shared_ptr<APIResponse>& response) {
  auto bridge = VAVIRUJSBridge::shareInstance();
  // asked is true only when the bridge for this web view reports "true" for the user-info request.
  // The caller then forwards the answer to the delegate.
  const bool asked = bridge && bridge->webView() == webView_ && bridge->JSuserGetUserInfo() == "true";
  // The nickname is read only from a successful answer with a JSON body. Otherwise the stored nick
  // stays as it was.
  const ns::Value nickname =
      response->retCode() == 0 && response->jsonResponse() ? response->jsonResponse()->get("nickname") : ns::Value();
  if (nickname.isString()) {
    userNick_ = stringByVAVIRUReplacingHtmlEscapes(*nickname.asString());
    // When the info was not asked for, the head-picture page is refreshed with the new nick
    // instead.
    if (!asked && setUserHeaderImageKit_) setUserHeaderImageKit_->setViewControllerData(ns::Dictionary{{"nick", *userNick_}});
  }
  return asked;
}

void RezidarOAuth::httpJsResponseCallbackUserInfo(const ns::Value& params) {
  const auto response = reportedResponse(params);
  // The delegate hears of the answer only when takeUserInfo reports that it was asked for.
  if (!response || !takeUserInfo(response)) return;
  const auto session = sessionDelegate();
  if (session && session->respondsToResponse(kUserInfoCallback)) session->rezidarResponse(kUserInfoCallback, response);
}

void RezidarOAuth::httpJsResponseNotShowCallbackUserInfo(const ns::Value& params) {
  if (const auto response = reportedResponse(params)) takeUserInfo(response);
}

void RezidarOAuth::getUserInfoNotUserResponse(const std::shared_ptr<APIResponse>& response) {
  if (!response) return;
  // The kept call is released before the checks, so even a failed answer frees it.
  deleteAPIRequestBySeq(std::to_string(response->seq()));
  if (response->retCode() != 0 || !response->jsonResponse()) return;
  const ns::Value nickname = response->jsonResponse()->get("nickname");
  if (!nickname.isString()) return;
  userNick_ = stringByVAVIRUReplacingHtmlEscapes(*nickname.asString());
  if (setUserHeaderImageKit_) setUserHeaderImageKit_->setViewControllerData(ns::Dictionary{{"nick", *userNick_}});
}

// Order matters: "\n" sequences become line ends before "&#92;" turns into a backslash. So
// "a&#92;nb" ends as a literal backslash followed by n, not as a line end.
std::optional<std::string> RezidarOAuth::stringByVAVIRUReplacingHtmlEscapes(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string out = *text;
  replaceAll(out, "\\n", "\n");
  replaceAll(out, "&#92;", "\\");
  replaceAll(out, "&#39;", "'");
  replaceAll(out, "&quot;", "\"");
  replaceAll(out, "&lt;", "<");
  replaceAll(out, "&gt;", ">");
  return out;
}

// ---- CGI requests ----

std::shared_ptr<RZAPIRequest> RezidarOAuth::cgiRequestWithURL(const std::optional<std::string>& url,
                                                              const std::optional<std::string>& method,
                                                              const ns::Dictionary& params,
                                                              const std::shared_ptr<RZAPIRequestDelegate>& callback) {
  auto request = RZAPIRequest::initWithURL(url, method);
  // Each dictionary entry becomes a request parameter under its key's text. A request that cannot
  // be sent gives nullptr rather than a half-set-up request.
  for (const auto& [key, value] : params) request->setObject(value, key.stringValue());
  return sendAPIRequest(request, callback) ? request : nullptr;
}

bool RezidarOAuth::sendAPIRequest(const std::shared_ptr<RZAPIRequest>& request,
                                  const std::shared_ptr<RZAPIRequestDelegate>& callback) {
  if (!request) return false;
  const std::string url = request->apiURL().value_or("");
  std::string method = request->method().value_or("");
  // The method is upper-cased so "get" and "post" pass the check below.
  std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
  // Checked before the request is marked loading, so a refused request can still be sent.
  if (url.empty() || (method != "GET" && method != "POST")) return false;
  // An invalid session or openid, or a request that will not enter the loading state, refuses the
  // send before any call is made.
  if (!isSessionValid() || !isOpenIdValid() || !request->tryLoad()) return false;

  auto call = APIBase::initWithTarget(
      weak_from_this(),
      [](ns::Object& target, const std::shared_ptr<APIResponse>& response) {
        static_cast<RezidarOAuth&>(target).onCGIRequestDidResponse(response);
      },
      method, std::weak_ptr<APIBaseDelegate>(self()), request->paramUserData());
  // The call carries the facade's own token, openid and appid, not values from the request.
  call->openUrl(url, accessToken_, openId_, appId_, request->params());
  const std::string seq = std::to_string(call->seq());
  call->setCgiRequest(request);
  keepAPIRequest(call);
  // The call's seq becomes the request key, which cancelWithRequestKey later uses to find the kept
  // call.
  request->setRequestKey(seq);
  request->setRezidarOAuth(std::weak_ptr<RezidarOAuthTarget>(self()));
  request->setCallback(callback);
  return true;
}

void RezidarOAuth::onCGIRequestDidResponse(const std::shared_ptr<APIResponse>& response) {
  if (!response) return;
  if (response->retCode() == 0) RZOpenSDKErrorUtil::apiResponseConvert(response);
  const std::string seq = std::to_string(response->seq());
  // The kept call is fetched by seq before deleteAPIRequestBySeq removes it. The reverse order
  // would lose the link back to the CGI request.
  if (auto call = apiRequests_.get(seq).objectAs<APIBase>(); call && call->cgiRequest()) {
    call->cgiRequest()->apiBaseDidResponse(call.get(), response);
  }
  deleteAPIRequestBySeq(seq);
}

// Finds the first kept call whose user-data object equals the given one, then cancels and drops
// it. Returns false when nothing is kept, when the user data holds no object, or when no call
// matches.
bool RezidarOAuth::cancel(const ns::Value& userData) {
  const auto object = userData.asObject();
  if (apiRequests_.empty() || !object) return false;
  for (const auto& [key, value] : apiRequests_) {
    auto call = value.objectAs<APIBase>();
    const auto held = call ? call->userData().asObject() : nullptr;
    if (held && *held == *object) {
      const std::string seq = key.stringValue();
      call->cancel();
      apiRequests_.remove(seq);
      return true;
    }
  }
  return false;
}

void RezidarOAuth::cancelWithRequestKey(const std::string& key) {
  if (auto call = apiRequests_.get(key).objectAs<APIBase>()) {
    // Target and delegate are cleared before cancelling, so the cancelled call can no longer
    // report back to this facade.
    call->setTarget({});
    call->setDelegate({});
    call->cancel();
  }
  // Runs even when no call is kept under key.
  deleteAPIRequestBySeq(key);
}

void RezidarOAuth::apiBaseDidSendBodyData(APIBase& apiBase, int32_t bytesWritten, int32_t totalBytesWritten,
                                          int32_t totalBytesExpectedToWrite) {
  const auto session = sessionDelegate();
  // Upload progress reaches the session only when it declares the body-data callback. The call's
  // user data travels with the progress so the session can tell uploads apart.
  if (session && session->responds(Callback::DidSendBodyData)) {
    session->rezidarOAuthDidSendBodyData(*this, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite,
                                         apiBase.userData());
  }
}

int32_t RezidarOAuth::sendRespMessageToRezidarApp(const std::shared_ptr<RezidarApiResp>& response) {
  return RezidarApiInterface::sendRespMessageToRezidarApp(response);
}

std::optional<std::string> RezidarOAuth::getRezidarAppInstallUrl(int64_t platform) {
  return RezidarApiInterface::getRezidarAppInstallUrl(platform);
}
