/*
 * Recognises the H5 share page's return URLs and turns them into share answers. h5AnswerText
 * decides whether a URL is such an answer: it must hold the registered "rezidar<appId>" text and
 * the page host. messageWithSafariUrl then parses its "?#" parameters, and resultOf maps the
 * result to a response message. webViewKitShouldStartLoadWithRequest applies a similar check to
 * loads inside the kit's web window and closes the window on an answer. The shared instance holds
 * the web view kit and timer that openWebKit and resetForTesting act on.
 */
#include "src/sdk/pemo/share/pemo_web_view_kit.h"

#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/request/url_extend.h"
#include "src/sdk/pemo/share/common_sdk.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "src/sdk/pemo/share/pemo_open_api_utility.h"

NS_DEFINE_CLASS(PemoWebViewKit, ns::Object)

namespace {

std::shared_ptr<PemoWebViewKit>& sharedKit() {
  static std::shared_ptr<PemoWebViewKit> kit;
  return kit;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "rezidar<appId>", when an appId is registered.
std::optional<std::string> answerSchemeText() {
  const auto& appId = PemoApiDatastore::instance()->appId();
  // An empty appId counts as none, so no URL is taken as an answer before an appId is registered.
  if (!appId || appId->empty()) return std::nullopt;
  return "rezidar" + *appId;
}

// The absolute text of an H5 share page answer, or none.
std::optional<std::string> h5AnswerText(const std::optional<ns::URL>& url) {
  if (!url) return std::nullopt;
  const auto scheme = answerSchemeText();
  const std::string text = url->absoluteString();
  // Both are substring tests anywhere in the text, not checks of the URL's scheme or host fields.
  if (!scheme || !contains(text, *scheme) || !contains(text, PemoWebViewKit::h5PageHost())) return std::nullopt;
  return text;
}

std::optional<std::string> textOf(const ns::Dictionary& dictionary, const char* key) {
  const ns::Value value = dictionary.get(key);
  if (const std::string* text = value.asString()) return *text;
  return std::nullopt;
}

// A JSON value as the platform's "%@" writes it: a text as it is, anything else described.
std::optional<std::string> formatted(const ns::Value& value) {
  if (value.isNil()) return std::nullopt;
  if (const std::string* text = value.asString()) return *text;
  return value.description();
}

std::shared_ptr<PemoApiResultObject> resultOf(const ns::Dictionary& parameters) {
  auto result = std::make_shared<PemoApiResultObject>();
  const auto outcome = textOf(parameters, "result");
  // A missing "result" equals neither text and falls to the unknown-error branch.
  if (outcome == "cancel") {
    result->setError("-4");
    result->setErrorDescription(PemoWebViewKit::kCancelDescription);
  } else if (outcome == "complete") {
    const ns::Value response = PemoWebViewKit::JSONValue(textOf(parameters, "response"));
    const ns::Dictionary* fields = response.asDictionary();
    // A "ret" that is not text is written through its description; a missing "response", non-JSON
    // text or a non-object value gives no code.
    const auto ret = fields ? formatted(fields->get("ret")) : std::nullopt;
    // A completed page that states no code is no success the application could count.
    result->setError(ret.value_or("-5"));
    // The description is set only when "ret" was present; a missing "msg" leaves it none.
    if (ret) result->setErrorDescription(formatted(fields->get("msg")));
  } else {
    result->setError("-5");
    result->setErrorDescription(PemoWebViewKit::kUnknownDescription);
  }
  return result;
}

void onMainThreadAndWait(const std::function<void()>& block) {
  // On the main thread performAndWait runs the block at once, so the wait never deadlocks.
  ns::RunLoop::main().performAndWait(block);
}

}  // namespace

// Read on each call rather than cached.
std::string PemoWebViewKit::h5PageHost() { return RezidarHosts::origin(RezidarService::MobileOAuth).host; }

bool PemoWebViewKit::canHanleOpenUrlFromSafari(const std::optional<ns::URL>& url) {
  return h5AnswerText(url).has_value();
}

std::shared_ptr<PemoApiMessage> PemoWebViewKit::messageWithSafariUrl(const std::optional<ns::URL>& url) {
  const auto text = h5AnswerText(url);
  if (!text) return nullptr;
  const ns::Dictionary parameters = dictionaryByParseUrlFromSeparator(*text, kParameterSeparator);
  const auto action = textOf(parameters, "action");
  // Answers from outside accept both action names; the web-window check below acts only on
  // "shareToPemo".
  if (action != "shareToPemo" && action != "share") return nullptr;
  return PemoApiMessage::messageWithObject(resultOf(parameters), kPemoApiMessageTypeResponse);
}

ns::Dictionary PemoWebViewKit::dictionaryByParseUrlFromSeparator(const std::string& text,
                                                                 const std::string& separator) {
  return URLExtend::dictionaryByParseUrlFromSeparator(text, separator);
}

ns::Value PemoWebViewKit::JSONValue(const std::optional<std::string>& text) { return CommonSDK::JSONValue(text); }

std::shared_ptr<PemoWebViewKit> PemoWebViewKit::instance() {
  auto& kit = sharedKit();
  if (!kit) kit = std::make_shared<PemoWebViewKit>();
  return kit;
}

void PemoWebViewKit::resetForTesting() {
  // The instance itself stays; its timer is invalidated so it cannot fire afterwards, and its kit
  // is dropped.
  if (auto& kit = sharedKit()) {
    if (kit->timer_) kit->timer_->invalidate();
    kit->timer_.reset();
    kit->webViewKit_.reset();
  }
}

void PemoWebViewKit::openWebKit() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  // The block holds its own reference to the kit, so the open does not depend on webViewKit_
  // staying set.
  if (auto kit = webViewKit_) onMainThreadAndWait([kit] { kit->open(); });
}

int PemoWebViewKit::shareToFriend(const ns::Value&) { return 1; }

void PemoWebViewKit::webViewKitDidFinishedWithError(RZWebViewKit&, const ns::ErrorPtr&) {}
void PemoWebViewKit::webViewKitDidLoadWithContentError(RZWebViewKit&, const ns::ErrorPtr&) {}
void PemoWebViewKit::webViewKitDidLoadWithNetworkError(RZWebViewKit&, const ns::ErrorPtr&) {}

bool PemoWebViewKit::webViewKitShouldStartLoadWithRequest(RZWebViewKit& kit, const ns::URLRequest& request,
                                                          ui::WebViewNavigationType) {
  const std::string text = request.url().absoluteString();
  // An empty URL text is let through untouched.
  if (text.empty()) return true;
  const auto& store = *PemoApiDatastore::instance();
  bool ours = false;
  // Any of the three marks counts: the answer scheme text, the stored scheme, or the bare appId
  // appearing anywhere in the URL.
  for (const auto& mark : {answerSchemeText(), store.scheme(), store.appId()}) {
    if (mark && !mark->empty() && contains(text, *mark)) ours = true;
  }
  if (!ours || !contains(text, h5PageHost())) return true;
  if (textOf(dictionaryByParseUrlFromSeparator(text, kParameterSeparator), "action") != "shareToPemo") return true;
  // The block holds a shared pointer to the window, so the window stays alive while doClose runs.
  auto window = std::static_pointer_cast<RZWebViewKit>(kit.shared_from_this());
  onMainThreadAndWait([window] { window->doClose(); });
  // The load goes ahead even after the window has been closed.
  return true;
}

bool PemoWebViewKit::isNewPemoBrowserInstall() {
  return PemoOpenApiUtility::canOpenURL(ns::URL::URLWithString("mpemobrowser://"));
}

bool PemoWebViewKit::isOldPemoBrowserInstall() {
  return PemoOpenApiUtility::canOpenURL(ns::URL::URLWithString("mpbrowser://"));
}
