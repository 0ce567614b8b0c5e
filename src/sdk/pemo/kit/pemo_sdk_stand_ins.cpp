#include "src/sdk/pemo/kit/pemo_sdk_stand_ins.h"

NS_DEFINE_CLASS(JSPemoApi, ns::Object)
NS_DEFINE_CLASS(RZLoginViewKit, ns::Object)

namespace {

struct Records {
  std::vector<PemoStandInCall> pemoApiCalls;
  std::map<std::string, bool> pemoApiResponds;
  std::vector<PemoStandInCall> jsCalls;
  std::map<std::string, ns::Value> jsAnswers;
  int loadJsClears = 0;
  std::vector<RZWebViewLoadJs::Load> loads;
  std::shared_ptr<RZWebViewLoadJs> loader;
  bool loginWindowsOpen = true;
};

Records& records() {
  static Records r;
  return r;
}

}  // namespace

bool PemoApi::respondsTo(const std::string& selector) {
  const auto it = records().pemoApiResponds.find(selector);
  // A selector never set answers true, so all three registrations respond until a test turns one
  // off; a false stays until reset.
  return it == records().pemoApiResponds.end() || it->second;
}

void PemoApi::setResponds(const std::string& selector, bool responds) { records().pemoApiResponds[selector] = responds; }

void PemoApi::registerVOVedurorAppId(const std::string& appId) {
  records().pemoApiCalls.push_back({"registerVOVedurorAppId:", {appId}});
}

void PemoApi::registerPluginWithId(const std::string& pluginId) {
  records().pemoApiCalls.push_back({"registerPluginWithId:", {pluginId}});
}

void PemoApi::registerVOVedurorOpenId(const std::string& openId) {
  records().pemoApiCalls.push_back({"registerVOVedurorOpenId:", {openId}});
}

const std::vector<PemoStandInCall>& PemoApi::calls() { return records().pemoApiCalls; }

void PemoApi::resetForTesting() {
  records().pemoApiCalls.clear();
  records().pemoApiResponds.clear();
}

const std::vector<std::string>& JSPemoApi::selectors() {
  static const std::vector<std::string> list{
      "js_isRegistScheme",          "js_checkPemoApiURLMessage",     "js_resendUrlObjectSyncShare",
      "js_getPemoScheme",           "js_getAPPName",                 "setImageObjectPasteBoardDatas",
      "setURLObjectPasteBoardDatas", "setExtendObjectPasteBoardDatas", "setCommonObjectPasteBoardDatas",
      "js_getSDKInfo",              "js_openH5PemoToShare:",         "js_openURL:",
      "js_isLargeDataLengthLegal:", "js_appCanOpenURL:"};
  return list;
}

std::shared_ptr<JSPemoApi> JSPemoApi::classObject() {
  static const std::shared_ptr<JSPemoApi> object = [] {
    for (const std::string& selector : selectors()) {
      // The methods are added once, inside the static's initializer; each lambda copies its
      // selector so its log entry names the right one.
      staticClass().addMethod(selector, [selector](ns::Object&, const ns::Array& arguments) -> ns::Value {
        records().jsCalls.push_back({selector, arguments});
        // operator[] inserts a default value for a selector never set, so an unset answer is the
        // default ns::Value.
        return records().jsAnswers[selector];
      });
    }
    return std::make_shared<JSPemoApi>();
  }();
  return object;
}

void JSPemoApi::setAnswer(const std::string& selector, ns::Value answer) {
  records().jsAnswers[selector] = std::move(answer);
}

const std::vector<PemoStandInCall>& JSPemoApi::calls() { return records().jsCalls; }

// Clearing answers does not remove the methods added to the class; they stay for the process and
// keep logging.
void JSPemoApi::resetForTesting() {
  records().jsCalls.clear();
  records().jsAnswers.clear();
}

std::shared_ptr<RZLoginViewKit> RZLoginViewKit::initWithAppId(const std::optional<std::string>& appId,
                                                              const std::optional<std::string>& redirectURI,
                                                              const std::vector<std::string>& permissions,
                                                              const std::weak_ptr<RZLoginViewDelegate>& loginDelegate) {
  auto kit = std::make_shared<RZLoginViewKit>();
  kit->setAuthorData(appId, redirectURI, permissions);
  kit->delegate_ = loginDelegate;
  return kit;
}

void RZLoginViewKit::clearData() {
  ++clearCount_;
  accessToken_.reset();
  expirationDate_.reset();
  openId_.reset();
  extraParams_.reset();
}

void RZLoginViewKit::setAuthorData(const std::optional<std::string>& appId,
                                   const std::optional<std::string>& redirectURI,
                                   const std::vector<std::string>& permissions) {
  appId_ = appId;
  redirectURI_ = redirectURI;
  permissions_ = permissions;
}

bool RZLoginViewKit::openWithExtraParams(const std::optional<ns::Dictionary>& params) {
  // Opening fails without an app id or when a test has made all windows fail; a failed open leaves
  // extraParams, openCount and pending unchanged.
  if (!appId_ || !records().loginWindowsOpen) return false;
  extraParams_ = params;
  ++openCount_;
  // pending_ lets handleOpenURL take one claimed URL for this login.
  pending_ = true;
  return true;
}

void RZLoginViewKit::setOpens(bool opens) { records().loginWindowsOpen = opens; }

void RZLoginViewKit::finishWithToken(std::optional<std::string> token, std::optional<std::string> openId,
                                     ns::Date expiry) {
  accessToken_ = std::move(token);
  openId_ = std::move(openId);
  expirationDate_ = expiry;
  pending_ = false;
  // keepAlive holds the kit for the whole delegate call even if the delegate releases it;
  // shared_from_this needs the kit owned by a shared_ptr, as initWithAppId makes it.
  const auto keepAlive = shared_from_this();
  // A delegate already gone gets no report, but the token, open id and expiry are stored either
  // way.
  if (auto delegate = delegate_.lock()) delegate->loginViewKitDidSucceedLogin(*this, serial_);
}

void RZLoginViewKit::finishWithError(const ns::ErrorPtr& error) {
  pending_ = false;
  const auto keepAlive = shared_from_this();
  // finishClosed arrives here with a null error, so the delegate sees a closed window as a failure
  // carrying no error.
  if (auto delegate = delegate_.lock()) delegate->loginViewKitDidFailuredWithError(*this, error, serial_);
}

bool RZLoginViewKit::canHandleOpenURL(const std::string& url) const {
  for (const std::string& prefix : claimed_) {
    if (url.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool RZLoginViewKit::handleOpenURL(const std::string& url) {
  // Taking a URL clears pending_, so the same URL again answers false until setLoginPending or a
  // new open.
  if (!pending_ || !canHandleOpenURL(url)) return false;
  handled_.push_back(url);
  pending_ = false;
  return true;
}

std::shared_ptr<RZWebViewLoadJs> RZWebViewLoadJs::getInstance() {
  auto& shared = records().loader;
  // The loader is made lazily; after clear() or resetForTesting the next call makes a new one.
  if (!shared) shared = std::make_shared<RZWebViewLoadJs>();
  return shared;
}

void RZWebViewLoadJs::clear() {
  ++records().loadJsClears;
  records().loader.reset();
}

void RZWebViewLoadJs::loadJS(const std::optional<std::string>& appId, const std::optional<std::string>& openId,
                             const std::optional<std::string>& key) {
  // Loads are recorded for the process, not per loader, so they survive clear().
  records().loads.push_back({appId, openId, key});
}

int RZWebViewLoadJs::clearCount() { return records().loadJsClears; }
const std::vector<RZWebViewLoadJs::Load>& RZWebViewLoadJs::loads() { return records().loads; }

void RZWebViewLoadJs::resetForTesting() {
  records().loadJsClears = 0;
  records().loads.clear();
  records().loader.reset();
}
