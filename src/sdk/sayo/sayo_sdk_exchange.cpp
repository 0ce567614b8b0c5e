// SayoSDK: sending objects to the Sayo application, taking its answers and requests from
// incoming URLs, probing it, and the pasteboards the exchange goes through.
#include <cstdlib>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/url.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/sayo/install_sayo_app_alert.h"
#include "src/sdk/sayo/sayo_internal.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sayo_state.h"
#include "src/sdk/sayo/sy_authorize_web_view.h"
#include "src/sdk/sayo/sy_requests.h"

using sayo_internal::debugLog;
using sayo_internal::state;

namespace {

// Opening this scheme marks an application that speaks the current protocol; an older Sayo
// application answers only to the generic scheme below.
constexpr const char* kCurrentProtocolScheme = "sayosdk://";
constexpr const char* kAnySayoAppScheme = "sayoapp://";
// How long an unsupported request waits before its answer goes back.
constexpr double kUnsupportedAnswerDelay = 0.5;

std::shared_ptr<ui::Application> application() { return ui::Application::sharedApplication(); }

// The authorize view takes the requests the Sayo application cannot authorize; it keeps itself
// alive while shown.
void showAuthorizeWebView(const std::shared_ptr<SYAuthorizeRequest>& request) {
  SYAuthorizeWebView::initWithAuthorizeRequest(request)->show();
}

// Whether an object that arrived passes its checks; says which way it went in debug mode. kind is
// "Request" or "Response".
bool acceptedOnArrival(SYDataTransferObject& object, const std::string& kind) {
  if (auto message = object.validateAfterReceive()) {
    debugLog("SayoSDK didReceiveUnSupported" + kind + " error : " + *message + " (" + object.className() + ")");
    return false;
  }
  debugLog("SayoSDK didReceiveSayo" + kind + " " + object.className());
  return true;
}

}  // namespace

// From system version 7 on, the userInfo is cached under the requestID only when both are present.
bool SayoSDK::sendRequest(const std::shared_ptr<SYBaseRequest>& request) {
  if (!canAccessPrivatePasteboard()) {
    if (const auto& info = request->userInfo(); info && request->requestID())
      requestUserInfoCache().set(*request->requestID(), *info);
  }
  // The identity is stamped here because openAppWithTransferObject refuses an object without an
  // app; it carries the registered key.
  request->setApp(SayoSDK3rdApp::currentApp());
  return openAppWithTransferObject(request);
}

bool SayoSDK::sendResponse(const std::shared_ptr<SYBaseResponse>& response) {
  response->setApp(SayoSDK3rdApp::currentApp());
  return openAppWithTransferObject(response);
}

bool SayoSDK::openAppWithTransferObject(const std::shared_ptr<SYDataTransferObject>& object) {
  debugLog("SayoSDK openAppWithTransferObject");
  const std::string& name = object->className();
  // The checks run in order: key, then the object's own validation, then identity. The first
  // failure returns false before anything is written.
  if (!registeredAppKey()) {
    debugLog("SayoSDK send " + name + " error : 尚未注册第三方应用，请先调用 [SayoSDK registerApp:] 方法注册");
    return false;
  }
  if (auto message = object->validateBeforeSend()) {
    debugLog("SayoSDK send " + name + " error : " + *message);
    return false;
  }
  if (!object->app()) {
    debugLog("SayoSDK send " + name + " error : object.app 不能为空");
    return false;
  }
  // Written before the probe, so the items are there even when no Sayo application is.
  object->writeToPasteboard();

  // "2.4" opens the Sayo application. "1.0" routes authorize requests to the web view and answers
  // other requests locally as unsupported, leaving responses unsent. With no application,
  // authorize requests go to the web view and others to the install prompt when the object allows
  // it.
  const auto version = deprecatedSayoAppSupportMaxSDKVersion();
  auto authorize = std::dynamic_pointer_cast<SYAuthorizeRequest>(object);
  if (version && *version != "1.0") {
    debugLog("SayoSDK sending " + name + " bundleID=(" + object->app()->bundleID().value_or("(null)") + ")");
    // The result is whatever openURL reports.
    return application()->openURL(object->openSayoAppScheme());
  }
  if (version) {
    debugLog("SayoSDK 当前赛约客户端不支持新版SayoSDK");
    if (authorize) {
      showAuthorizeWebView(authorize);
    } else if (auto request = std::dynamic_pointer_cast<SYBaseRequest>(object)) {
      directlySendResponseToCurrentApp(request->makeAssociatedResponse(SYBaseResponse::kStatusUnsupported));
    }
    // true here even for a response that goes nowhere.
    return true;
  }
  debugLog("SayoSDK send " + name + " : 尚未安装赛约客户端程序");
  if (authorize) {
    showAuthorizeWebView(authorize);
    return true;
  }
  if (!object->shouldOpenSayoAppInstallPageIfNotInstalled()) return false;
  debugLog("SayoSDK 将询问是否打开赛约客户端程序的安装页面");
  // One prompt is made lazily and reused; a new object replaces the one it held.
  if (!state().installAlert) state().installAlert = std::make_shared<InstallSayoAppAlert>();
  state().installAlert->alertWithTransferObject(object);
  return true;
}

bool SayoSDK::handleOpenURL(const std::string& url, const std::shared_ptr<SayoSDKDelegate>& delegate) {
  debugLog("SayoSDK handleOpenURL " + url);
  if (url.rfind(callbackSchemePrefix(), 0) != 0) return false;
  const auto id = queryValueWithName("id", url);
  // A URL of this scheme without an id is claimed but delivers nothing.
  if (!id) return true;
  // A URL without sdkversion is read as version "2.1".
  const std::string version = queryValueWithName("sdkversion", url).value_or("2.1");
  const auto parsed = ns::URL::URLWithString(url);
  const std::string host = parsed && parsed->host() ? *parsed->host() : std::string();

  // Hosts other than "request" and "response" are claimed and ignored.
  if (host == "request") {
    auto request = SYBaseRequest::objectFromPasteboardWithID(*id, version);
    if (!request) return true;
    if (!acceptedOnArrival(*request, "Request")) {
      // A rejected request is answered as unsupported and the delegate is not told. With a null
      // delegate, accepted objects are read and dropped.
      didReceiveUnSupportedRequest(request);
    } else if (delegate) {
      delegate->didReceiveSayoRequest(request);
    }
  } else if (host == "response") {
    auto response = SYBaseResponse::objectFromPasteboardWithID(*id, version);
    if (!response) return true;
    if (!acceptedOnArrival(*response, "Response")) {
      didReceiveUnSupportedResponse(response);
    } else if (delegate) {
      delegate->didReceiveSayoResponse(response);
    }
    // The response's pasteboard is removed whether or not it was accepted; a request's pasteboard
    // is left as it is.
    response->removeFromPasteboard();
  }
  return true;
}

void SayoSDK::directlySendResponseToCurrentApp(const std::shared_ptr<SYBaseResponse>& response) {
  response->setApp(SayoSDK3rdApp::currentApp());
  response->writeToPasteboard();
  const std::string url = response->open3rdAppSchemeWithAppKey(response->app()->appKey().value_or(""));
  // Posting to the main queue delivers the URL after this call returns, presented as coming from
  // the Sayo application's bundle identifier.
  ns::dispatch::mainQueue()->async([url] { application()->receiveOpenURL(url, kSayoAppBundleID, ns::Value()); });
}

// The answer copies the request's app and takes the request's objectID as its requestID. After the
// delay it goes through openAppWithTransferObject, so it is still refused while no key is
// registered.
void SayoSDK::didReceiveUnSupportedRequest(const std::shared_ptr<SYBaseRequest>& request) {
  auto response = SYBaseResponse::response();
  response->setApp(request->app());
  response->setStatusCode(SYBaseResponse::kStatusUnsupported);
  response->setRequestID(request->objectID());
  ns::dispatch::mainQueue()->after(kUnsupportedAnswerDelay, [response] { openAppWithTransferObject(response); });
}

void SayoSDK::didReceiveAuthorizeResponse(const std::shared_ptr<SYAuthorizeResponse>& response,
                                          SYAuthorizeWebView& view) {
  view.hide();
  directlySendResponseToCurrentApp(response);
}

bool SayoSDK::isSayoAppInstalled() { return application()->canOpenURL(kAnySayoAppScheme); }

bool SayoSDK::openSayoApp() {
  return application()->openURL(application()->canOpenURL(kCurrentProtocolScheme) ? kCurrentProtocolScheme
                                                                                   : kAnySayoAppScheme);
}

std::optional<std::string> SayoSDK::deprecatedSayoAppSupportMaxSDKVersion() {
  if (application()->canOpenURL(kCurrentProtocolScheme)) return std::string(kSDKVersion);
  if (isSayoAppInstalled()) return std::string("1.0");
  return std::nullopt;
}

std::string SayoSDK::getSayoAppInstallUrl() { return hosts().appStore + "/cn/app/id900000017?mt=8"; }

bool SayoSDK::canAccessPrivatePasteboard() {
  // The platform reads the leading integer of the version text ("6.1" is 6).
  return std::atoi(ui::Device::currentDevice()->systemVersion().c_str()) < 7;
}

std::shared_ptr<ui::Pasteboard> SayoSDK::pasteboardWithName(const std::string& name, bool create) {
  return canAccessPrivatePasteboard() ? ui::Pasteboard::pasteboardWithName(name, create)
                                      : ui::Pasteboard::generalPasteboard();
}

void SayoSDK::removePasteboardWithName(const std::string& name) {
  if (canAccessPrivatePasteboard()) {
    ui::Pasteboard::removePasteboardWithName(name);
  } else {
    // From version 7 on, removing any name clears every item on the general pasteboard.
    ui::Pasteboard::generalPasteboard()->setItems({});
  }
}

// Entries are added by sendRequest; nothing in this code removes them except resetForTesting.
ns::Dictionary& SayoSDK::requestUserInfoCache() { return state().requestUserInfoCache; }
