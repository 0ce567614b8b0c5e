// The facade's dialog pages (story, invitation, challenge, gift) and the head picture.
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/url.h"
#include "platform/foundation/utf16.h"
#include "platform/graphics/image_object.h"
#include "platform/ui/alert_view.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/kit/open_api.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/package/resource_bundle.h"
#include "src/sdk/pemo/report/rz_data_report.h"
#include "src/sdk/pemo/request/api_response.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/request/rz_open_sdk_error_util.h"
#include "src/sdk/pemo/request/url_tools.h"

namespace {

constexpr double kMaxHeadPicArea = 7990272;  // 3264 × 2448
// The largest PNG (100 KiB) that is uploaded unchanged. Larger pictures are re-encoded in
// headPicUploadData.
constexpr size_t kMaxPNGBytes = 102400;

// Counts as blank the controls tab through carriage return, space, and the listed Unicode space
// and separator code points. Every other code point counts as text.
bool isBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text without leading and trailing white space and line ends.
std::string trimmed(const std::string& text) {
  // first starts at size() to mean "none found yet", and last ends just past the last non-blank
  // code point. For " ab\n", first=1 and last=3, giving "ab". Text that is all blank gives "".
  size_t pos = 0;
  size_t first = text.size();
  size_t last = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    // decodeOne advances pos past one code point, so characters made of several units are tested
    // whole.
    if (!isBlank(ns::utf16::decodeOne(text, pos))) {
      if (first == text.size()) first = start;
      last = pos;
    }
  }
  return first == text.size() ? std::string() : text.substr(first, last - first);
}

std::string orEmpty(const std::optional<std::string>& text) { return text.value_or(""); }

std::optional<std::string> textOf(const ns::Value& value) {
  if (const std::string* s = value.asString()) return *s;
  return std::nullopt;
}

// The kit's page "local.html" as a file URL text; nullopt when the bundle lacks it.
std::optional<std::string> localPage() {
  const auto bundle = RZResourceBundle();
  // A missing bundle and a missing file both give nullopt, which makes openDialogPage return
  // false.
  const auto path = bundle ? bundle->pathForResource("local", "html") : std::nullopt;
  if (!path) return std::nullopt;
  return ns::URL::fileURLWithPath(*path).absoluteString();
}

void showAlert(const std::string& title, const std::string& message, const std::string& button) {
  std::make_shared<ui::AlertView>(title, message, nullptr, button)->show();
}

// Always yields at least one piece: "" gives [""], "a&&b" gives ["a","","b"], and a trailing
// separator adds an empty last piece.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

// The page's answer query: pieces of exactly one "=", names kept as they are, values unescaped.
ns::Dictionary answerQuery(const std::string& query) {
  ns::Dictionary result;
  if (query.empty()) return result;
  for (const std::string& piece : splitAt(query, '&')) {
    const std::vector<std::string> parts = splitAt(piece, '=');
    // "a=b=c" splits into three parts and is skipped. "a=" keeps a with an empty value. A value
    // whose escapes cannot be undone is dropped, and a later duplicate name overwrites an earlier
    // one.
    if (parts.size() != 2) continue;
    if (const auto value = ns::replacingPercentEscapes(parts[1])) result.set(parts[0], *value);
  }
  return result;
}

}  // namespace

// ---- Dialog pages ----

bool RezidarOAuth::openDialogPage(const ns::Dictionary& params, const std::string& title) {
  // Returns false only when the local page is missing. The web-view kit is created on first use
  // and reused afterwards.
  const auto page = localPage();
  if (!page) return false;
  const auto url = URLTools::GetURLWithParam(page, params);
  if (!rzUiKit_) rzUiKit_ = std::make_shared<RZUiKit>(appId_);
  rzUiKit_->popWebViewWnd(url, title, self());
  return true;
}

// Parameters for the web-page dialogs; an absent openid, token or encrypted token is sent as "".
ns::Dictionary RezidarOAuth::dialogPageParams(const char* iface) const {
  return {{"iface", iface},
          {"platform", PARAM_SENDSTORY_PLATFORM_VALUE},
          {"oauth_consumer_key", appId_},
          {"openid", orEmpty(openId())},
          {"access_token", orEmpty(accessToken())},
          {"encrytoken", orEmpty(localEncrytedToken())}};
}

// Parameters for the command path, used from redovVersion 4 on. The token travels as keystr and
// the openid as hopenid.
ns::Dictionary RezidarOAuth::dialogCommandParams() const {
  return {{"appid", appId_},
          {"hopenid", orEmpty(openId())},
          {"keytype", PARAM_SENDSTORY_KEY_TYPE_VALUE},
          {"keystr", orEmpty(accessToken())},
          {"platform", PARAM_SENDSTORY_PLATFORM_VALUE}};
}

bool RezidarOAuth::sendAppInvitationWithDescription(const std::optional<std::string>& description,
                                                    const std::optional<std::string>& imageURL,
                                                    const std::optional<std::string>& source) {
  // Returns false before anything is shown when the session or openid is not valid. Afterwards it
  // returns true whichever path runs.
  if (!isSessionValid() || !isOpenIdValid()) return false;
  const std::string desc = trimmed(orEmpty(description));
  // Below version 4 the invitation opens the local page. From 4 on it goes out as a command, with
  // source sent as app_custom.
  if (OpenApi::redovVersion() < 4) {
    ns::Dictionary params = dialogPageParams("AppInvitation");
    params.set("desc", desc);
    params.set("picurl", orEmpty(imageURL));
    params.set("source", orEmpty(source));
    openDialogPage(params, "应用邀请");
  } else {
    ns::Dictionary params = dialogCommandParams();
    params.set("desc", desc);
    params.set("picurl", orEmpty(imageURL));
    params.set("app_custom", orEmpty(source));
    OpenApi::sendCommandToREdov("AppInvitation", params);
  }
  return true;
}

bool RezidarOAuth::sendChallenge(const std::optional<std::string>& receiver, const std::optional<std::string>& type,
                                 const std::optional<std::string>& imageURL,
                                 const std::optional<std::string>& message,
                                 const std::optional<std::string>& source) {
  if (!isSessionValid() || !isOpenIdValid()) return false;
  const std::string kind = orEmpty(type);
  // The receiver must be non-empty and type must be exactly "pk" or "brag", or an alert is shown
  // and false returned. This check is what makes the later *receiver valid.
  if (orEmpty(receiver).empty() || (kind != "pk" && kind != "brag")) {
    showAlert("挑战炫耀",
              "参数错误: (receiver.length > 0 && ([type isEqualToString:@\"pk\"] || [type "
              "isEqualToString:@\"brag\"]))",
              "OK");
    return false;
  }
  const std::string msg = trimmed(orEmpty(message));
  if (OpenApi::redovVersion() < 4) {
    ns::Dictionary params = dialogPageParams("AppChallenge");
    params.set("receiver", *receiver);
    params.set("type", kind);
    params.set("img", orEmpty(imageURL));
    params.set("msg", msg);
    params.set("source", orEmpty(source));
    openDialogPage(params, kind == "pk" ? "发送挑战" : "向TA炫耀");
  } else {
    ns::Dictionary params = dialogCommandParams();
    params.set("receiver", *receiver);
    // The command path sends a typeid chosen from the type instead of the type name.
    params.set("typeid", kind == "pk" ? "53" : "52");
    params.set("picurl", orEmpty(imageURL));
    params.set("sendmsg", msg);
    params.set("app_custom", orEmpty(source));
    OpenApi::sendCommandToREdov("AppChallenge", params);
  }
  return true;
}

bool RezidarOAuth::sendGiftRequest(const GiftRequest& gift) {
  if (!isSessionValid() || !isOpenIdValid()) return false;
  const std::string kind = orEmpty(gift.type);
  // Only "request" and "freegift" are accepted. Any other or missing type shows an alert and
  // returns false.
  if (kind != "request" && kind != "freegift") {
    showAlert("请求/赠送礼物",
              "参数错误: (([type isEqualToString:@\"request\"] || [type isEqualToString:@\"freegift\"]))", "OK");
    return false;
  }
  const std::string msg = trimmed(orEmpty(gift.message));
  // The flag is sent as the text "1" or "0" on both paths.
  const std::string only = gift.only ? "1" : "0";
  if (OpenApi::redovVersion() < 4) {
    ns::Dictionary params = dialogPageParams("AppGiftRequest");
    params.set("receiver", orEmpty(gift.receiver));
    params.set("type", kind);
    params.set("title", orEmpty(gift.title));
    params.set("img", orEmpty(gift.imageURL));
    params.set("msg", msg);
    params.set("source", orEmpty(gift.source));
    params.set("exclude", orEmpty(gift.exclude));
    params.set("specified", orEmpty(gift.specified));
    params.set("only", only);
    openDialogPage(params, kind == "request" ? "请求礼物" : "赠送礼物");
  } else {
    ns::Dictionary params = dialogCommandParams();
    params.set("receiver", orEmpty(gift.receiver));
    params.set("typeid", kind == "request" ? "50" : "1");
    params.set("title", orEmpty(gift.title));
    params.set("picurl", orEmpty(gift.imageURL));
    params.set("sendmsg", msg);
    params.set("app_custom", orEmpty(gift.source));
    params.set("exclude", orEmpty(gift.exclude));
    params.set("specified", orEmpty(gift.specified));
    params.set("only", only);
    OpenApi::sendCommandToREdov("AppGiftRequest", params);
  }
  return true;
}

// ---- Story ----

bool RezidarOAuth::sendStory(const ns::Dictionary& params, const std::optional<ns::Array>& friendList) {
  // Parameters and friend ids are parked in the bridge's pool so sendStoryImple can read them when
  // the script calls back. The parameters are also stored under the callback name for the script.
  // Returns false without a bridge.
  auto bridge = VAVIRUJSBridge::shareInstance();
  if (!bridge) return false;
  bridge->setPoolObject(kSendStoryParamsKey, params);
  bridge->setPoolObject(kSendStoryIdArrayKey, friendList ? ns::Value(*friendList) : ns::Value());
  VAVIRUJSBridge::addUserDictionary(params, "sendStory");
  return jsCall("sendStory", "rezidar.localresult", "sendStory");
}

// Requires only a title that stays non-blank after trimming; the ids are not checked. A blank or
// missing title shows an alert.
bool RezidarOAuth::checkSendStoryParam(const ns::Dictionary& params, const ns::Array& /*ids*/) const {
  const auto title = textOf(params.get(PARAM_SENDSTORY_TITLE));
  if (trimmed(orEmpty(title)).empty()) {
    showAlert("分享失败", "标题不能为空", "我知道啦");
    return false;
  }
  return true;
}

// Runs when the script carries out sendStory and answers the script with the text "YES" or "NO".
// It gives "NO" when the session, the openid or the title check fails.
std::string RezidarOAuth::sendStoryImple(const ns::Value& script) {
  auto bridge = VAVIRUJSBridge::shareInstance();
  const ns::Value storedParams = bridge ? bridge->getPoolObject(kSendStoryParamsKey) : ns::Value();
  const ns::Value storedIds = bridge ? bridge->getPoolObject(kSendStoryIdArrayKey) : ns::Value();
  const ns::Dictionary given = storedParams.isDictionary() ? *storedParams.asDictionary() : ns::Dictionary();
  const ns::Array ids = storedIds.isArray() ? *storedIds.asArray() : ns::Array();
  if (!isSessionValid() || !isOpenIdValid() || !checkSendStoryParam(given, ids)) return "NO";
  if (!ids.empty()) {
    // The report is made only when friend ids were given.
    RZDataReport::reportDataWithTime(0, "10784", appId_, ns::Clock::nowSeconds(), std::nullopt);
  }
  ns::Dictionary params = given;
  params.set("source", "4");
  // Title, summary and comment are trimmed when they are strings. Values of other types are left
  // as they are.
  for (const char* key : {PARAM_SENDSTORY_TITLE, PARAM_SENDSTORY_SUMMARY, PARAM_SENDSTORY_COMMENT}) {
    if (const auto text = textOf(params.get(key))) params.set(key, trimmed(*text));
  }
  std::string receiver;
  ns::Array receivers;
  // Non-string ids are skipped, and string ids are joined with commas for the page path. For
  // example, ids "1" and "2" give "1,2".
  for (const ns::Value& id : ids) {
    const auto text = textOf(id);
    if (!text) continue;
    if (!receiver.empty()) receiver += ",";
    receiver += *text;
    receivers.push_back(*text);
  }
  const ns::Dictionary* d = script.asDictionary();
  // Token and openid come from the script's dictionary, not from the facade's own session. A
  // missing entry gives "".
  const std::string token = d ? orEmpty(textOf(d->get("accesstoken"))) : "";
  const std::string open = d ? orEmpty(textOf(d->get("openid"))) : "";
  // Below version 3 the story opens the local page with the joined receiver text. From 3 on it is
  // shared through the app, with the id array itself as receiver, set only when ids exist.
  if (OpenApi::redovVersion() < 3) {
    params.set("iface", "SendStory");
    params.set("platform", PARAM_SENDSTORY_PLATFORM_VALUE);
    params.set("access_token", token);
    params.set("keytype", PARAM_SENDSTORY_SHARE_TYPE_VALUE);
    params.set("openid", open);
    params.set("oauth_consumer_key", appId_);
    params.set("receiver", receiver);
    openDialogPage(params, PARAM_SENDSTORY_WEB_TITLE);
  } else {
    params.set("keystr", token);
    params.set("keytype", PARAM_SENDSTORY_KEY_TYPE_VALUE);
    params.set("hopenid", open);
    params.set("platform", PARAM_SENDSTORY_PLATFORM_VALUE);
    params.set("appid", appId_);
    params.set("type", PARAM_SENDSTORY_SHARE_TYPE_VALUE);
    if (!ids.empty()) params.set("receiver", ids);
    OpenApi::shareWithREdovWithData(params);
  }
  RZDataReport::rtaReportApi("story");
  return "YES";
}

// ---- Page results ----

bool RezidarOAuth::dialogPageShouldStartLoad(const ns::URLRequest& request) {
  const ns::URL& url = request.url();
  // Only the scheme "rezidar" followed by the app id is handled here; any other URL is allowed to
  // load.
  if (url.scheme() != "rezidar" + appId_) return true;
  // The dialog window closes for every such URL. The load is then always refused, even when no
  // session can receive the result.
  if (rzUiKit_ && rzUiKit_->webViewKit()) rzUiKit_->webViewKit()->doClose();
  const auto session = sessionDelegate();
  const std::string host = url.host().value_or("");
  if (host.empty() || !session || !session->responds(Callback::ResponseDidReceived)) return false;
  const std::string path = url.path();
  std::shared_ptr<APIResponse> response;
  // The path picks the result. /success gives a success response with both ret codes 0, /cancel a
  // user-cancel response with retCode 1, and /fail a server-error response with retCode 0. Any
  // other path sends nothing to the session.
  if (path == "/success") {
    response = RZOpenSDKErrorUtil::apiResponseFromErrorCode(kRZOpenSDKErrorSuccess);
    response->setRetCode(0);
    response->setDetailRetCode(0);
  } else if (path == "/cancel") {
    response = RZOpenSDKErrorUtil::apiResponseFromErrorCode(kRZOpenSDKErrorUserCancel);
    response->setRetCode(1);
  } else if (path == "/fail") {
    response = RZOpenSDKErrorUtil::apiResponseFromErrorCode(kRZOpenSDKErrorServer);
    response->setRetCode(0);
  } else {
    return false;
  }
  // The URL's query, split by answerQuery, becomes the response's JSON body.
  response->setJsonResponse(answerQuery(url.query().value_or("")));
  // Story results go to the sendStoryResponse: selector when the session declares it. Everything
  // else goes to responseDidReceived with the host as its name.
  if (host == "SendStory" && session->respondsToResponse("sendStoryResponse:")) {
    session->rezidarResponse("sendStoryResponse:", response);
  } else {
    session->responseDidReceived(response, host);
  }
  return false;
}

// ---- Head picture ----

bool RezidarOAuth::setUserHeadpic(const ns::Dictionary& params) { return openHeadPicEditor(params, nullptr); }

bool RezidarOAuth::setUserHeadpic(const ns::Dictionary& params, std::shared_ptr<ui::ViewController>& controller) {
  return openHeadPicEditor(params, &controller);
}

// controller is null for the pop-up form. Otherwise the editor's view controller is handed back
// through it and nothing is popped.
bool RezidarOAuth::openHeadPicEditor(const ns::Dictionary& params, std::shared_ptr<ui::ViewController>* controller) {
  if (!isSessionValid() || !isOpenIdValid()) return false;
  const gfx::ImagePtr image = gfx::imageOf(params.get("pic"));
  const auto fileName = textOf(params.get("filename"));
  // Width times height must not exceed kMaxHeadPicArea. For example, 3000×2000 (6,000,000) passes,
  // while 4000×3000 (12,000,000) is reported as too large.
  if (image && image->size().width * image->size().height <= kMaxHeadPicArea) {
    if (!setUserHeaderImageKit_) setUserHeaderImageKit_ = std::make_shared<SetUserHeaderImageUiKit>(appId_);
    // With no known nick, the user info is fetched without being shown. Its answer later refreshes
    // the editor's nick through takeUserInfo.
    if (!userNick_ || userNick_->empty()) {
      userGetUserInfo_ = false;
      getUserInfoNotShow();
    }
    if (controller) {
      *controller = setUserHeaderImageKit_->getHeadImageViewController(self(), image, fileName, userNick_);
    } else {
      setUserHeaderImageKit_->popSetHeadImageViewWnd(self(), image, fileName, userNick_);
    }
    return true;
  }
  // Without a picture the caller passed wrong arguments; only a picture can be too large.
  const bool missing = !image;
  auto response = RZOpenSDKErrorUtil::apiResponseFromErrorCode(missing ? kRZOpenSDKErrorParam
                                                                       : kRZOpenSDKErrorUserHeadPicLarge);
  // On both error paths the result goes to the delegate and the method still returns true. Only
  // the too-large case sets its own message and detail code.
  response->setRetCode(1);
  if (!missing) {
    response->setErrorMsg(std::string(RZOpenSDKErrorMsgUserHeadPicLarge));
    response->setDetailRetCode(kRZOpenSDKErrorUserHeadPicLarge);
  }
  const auto session = sessionDelegate();
  if (session && session->respondsToResponse("setUserHeadpicResponse:")) {
    session->rezidarResponse("setUserHeadpicResponse:", response);
  }
  return true;
}

// Every setHeadImageDelegate selector is reported as implemented.
bool RezidarOAuth::responds(setHeadImageDelegate::Selector) const { return true; }

// A missing or empty PNG gives nullopt, and a PNG of up to kMaxPNGBytes is sent unchanged. A
// larger PNG is replaced by a JPEG at quality 0.5, so a 150000-byte PNG is re-encoded while a
// 90000-byte one is not. The JPEG's size is not checked again.
std::optional<ns::Data> RezidarOAuth::headPicUploadData(const gfx::Image& image, std::optional<ns::Data> png) {
  if (!png || png->empty()) return std::nullopt;
  if (png->size() <= kMaxPNGBytes) return png;
  auto jpeg = gfx::JPEGRepresentation(image, 0.5);
  if (!jpeg || jpeg->empty()) return std::nullopt;
  return jpeg;
}

int32_t RezidarOAuth::didFinishedSetUserLocalPic(SetHeadImageViewController&, const gfx::ImagePtr& image,
                                                 const std::string& fileName) {
  // Returns -1 when there is no picture or no data to send; otherwise returns the new call's seq.
  if (!image) return -1;
  const auto data = headPicUploadData(*image, gfx::PNGRepresentation(*image));
  if (!data) return -1;
  // An empty file name is sent as "pemoPic".
  ns::Dictionary params{{PARAM_SETUSERHEAD_PIC, *data},
                        {PARAM_SETUSERHEAD_FILENAME, fileName.empty() ? std::string("pemoPic") : fileName}};
  auto call = APIBase::initWithTarget(
      weak_from_this(),
      [](ns::Object& target, const std::shared_ptr<APIResponse>& response) {
        static_cast<RezidarOAuth&>(target).setUserHeadpicResponse(response);
      },
      "POST", std::weak_ptr<APIBaseDelegate>(self()), ns::Value());
  // The call is kept until setUserHeadpicResponse releases it by seq.
  keepAPIRequest(call);
  call->openUrl(RezidarHosts::openAPIURL("/user/set_user_face"), accessToken(), openId(), appId_, params);
  RZDataReport::rtaReportApi("user/set_user_face");
  return call->seq();
}

void RezidarOAuth::setUserHeadpicResponse(const std::shared_ptr<APIResponse>& response) {
  if (!response) return;
  deleteAPIRequestBySeq(std::to_string(response->seq()));
  // The editor page always gets the answer. The delegate gets it only when it declares the
  // selector, and only then is a success converted.
  if (setUserHeaderImageKit_) setUserHeaderImageKit_->setViewControllerResponse(ns::Value(response));
  const auto session = sessionDelegate();
  if (session && session->respondsToResponse("setUserHeadpicResponse:")) {
    if (response->retCode() == 0) RZOpenSDKErrorUtil::apiResponseConvert(response);
    session->rezidarResponse("setUserHeadpicResponse:", response);
  }
}

bool RezidarOAuth::didCancelled(int32_t) {
  // A second cancel before the timer fires restarts the 0.1-second wait instead of adding another
  // timer.
  if (closeTimer_) closeTimer_->invalidate();
  std::weak_ptr<RezidarOAuth> weak = self();
  // The timer holds only a weak pointer, so a facade released in the meantime is not called.
  closeTimer_ = ns::Timer::scheduledTimer(0.1, false, [weak](ns::Timer&) {
    if (auto s = weak.lock()) s->onTimerCloseTcWindow();
  });
  return true;
}

void RezidarOAuth::onTimerCloseTcWindow() {
  // The finished timer is dropped, so the next didCancelled starts with no pending timer.
  if (closeTimer_) closeTimer_->invalidate();
  closeTimer_.reset();
  const auto session = sessionDelegate();
  // The session is asked to close the editor's view controller first, and then the kit closes its
  // own window. Without a kit, neither happens.
  if (session && session->responds(Callback::DoCloseViewController) && setUserHeaderImageKit_) {
    session->rezidarOAuthDoCloseViewController(*this, setUserHeaderImageKit_->headImageViewController());
  }
  if (setUserHeaderImageKit_) setUserHeaderImageKit_->doClose();
}
