// The natives table: the eight script objects the facade registers, in the order the script
// package expects them.
#include <initializer_list>
#include <utility>

#include "src/sdk/pemo/bridge/rezidar_data_mgr.h"
#include "src/sdk/pemo/bridge/rezidar_js_object.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge_tools.h"
#include "src/sdk/pemo/kit/js_pemo_api.h"
#include "src/sdk/pemo/kit/open_api.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/report/rz_data_report.h"
#include "src/sdk/pemo/request/rz_api_tool.h"

namespace {

// An index past the end gives an empty value, so a script call with fewer arguments reads null
// instead of running off the array.
ns::Value arg(const ns::Array& a, size_t i) { return i < a.size() ? a[i] : ns::Value(); }

// Only text values come through; numbers, dictionaries and missing arguments give nullopt.
std::optional<std::string> text(const ns::Array& a, size_t i) {
  const ns::Value v = arg(a, i);
  return v.isString() ? std::optional<std::string>(*v.asString()) : std::nullopt;
}

// nullopt becomes an empty value, which the script receives as the result.
ns::Value optionalValue(const std::optional<std::string>& value) { return value ? ns::Value(*value) : ns::Value(); }

// The receivers of "sdk_reportUtils" and "openUi": classes of class methods, whose class objects
// carry the natives.
class RZDataReportNatives : public ns::Object {
  NS_DECLARE_CLASS(RZDataReportNatives)
 public:
  // The methods are added to the class once, inside the static initializer, and the instance made
  // afterwards is the receiver the script object wraps; every call returns that same instance.
  static std::shared_ptr<RZDataReportNatives> classObject() {
    static const std::shared_ptr<RZDataReportNatives> object = [] {
      const ns::Class& cls = staticClass();
      // Each selector here must match one in the sdk_reportUtils table in jsRegister; the name the
      // script calls is set there, not here.
      cls.addMethod("js_rtaStart:", [](ns::Object&, const ns::Array& a) -> ns::Value {
        RZDataReport::js_rtaStart(text(a, 0));
        return {};
      });
      cls.addMethod("js_rtaSetEnable:", [](ns::Object&, const ns::Array& a) -> ns::Value {
        RZDataReport::js_rtaSetEnable(arg(a, 0).boolValue());
        return {};
      });
      cls.addMethod("js_rtaReportApi:arrayStr:", [](ns::Object&, const ns::Array& a) -> ns::Value {
        RZDataReport::js_rtaReportApi(text(a, 0), text(a, 1));
        return {};
      });
      cls.addMethod("js_rtaSetAccount:", [](ns::Object&, const ns::Array& a) -> ns::Value {
        RZDataReport::js_rtaSetAccount(text(a, 0));
        return {};
      });
      // These two return the report call's result to the script; the others here return an empty
      // value.
      cls.addMethod("js_reportData", [](ns::Object&, const ns::Array&) -> ns::Value { return RZDataReport::js_reportData(); });
      cls.addMethod("js_reportDataWithTime",
                    [](ns::Object&, const ns::Array&) -> ns::Value { return RZDataReport::js_reportDataWithTime(); });
      // props is the second argument; anything other than a dictionary becomes an empty
      // dictionary.
      auto props = [](const ns::Array& a) {
        const ns::Value props = arg(a, 1);
        const ns::Dictionary* d = props.asDictionary();
        return d ? *d : ns::Dictionary();
      };
      cls.addMethod("js_trackCustomKVEvent:props:", [props](ns::Object&, const ns::Array& a) -> ns::Value {
        RZDataReport::js_trackCustomKVEvent(text(a, 0), props(a));
        return {};
      });
      cls.addMethod("js_trackCustomBeginKVEvent:props:", [props](ns::Object&, const ns::Array& a) -> ns::Value {
        RZDataReport::js_trackCustomBeginKVEvent(text(a, 0), props(a));
        return {};
      });
      return std::make_shared<RZDataReportNatives>();
    }();
    return object;
  }
};
NS_DEFINE_CLASS(RZDataReportNatives, ns::Object)

class RzApiToolNatives : public ns::Object {
  NS_DECLARE_CLASS(RzApiToolNatives)
 public:
  static std::shared_ptr<RzApiToolNatives> classObject() {
    static const std::shared_ptr<RzApiToolNatives> object = [] {
      // Serves both getPemoInfo and getREdovInfo of openUi: one method receives whatever the
      // script passes first.
      staticClass().addMethod("jsIsRegistSchemeInfoPlistFile:", [](ns::Object&, const ns::Array& a) -> ns::Value {
        return optionalValue(RzApiTool::jsIsRegistSchemeInfoPlistFile(arg(a, 0)));
      });
      return std::make_shared<RzApiToolNatives>();
    }();
    return object;
  }
};
NS_DEFINE_CLASS(RzApiToolNatives, ns::Object)

struct Native {
  // function is the name the script calls, selector the native method it runs.
  const char* function;
  const char* selector;
  // returnType and arguments are codes handed unchanged to transformNativeMethod; in the tables
  // below arguments holds one code per selector argument, e.g. {1, 1} for "jsLog:with:" and {} for
  // a selector without a colon.
  int returnType;
  std::initializer_list<int> arguments;
};

std::shared_ptr<RezidarJSObject> nativeObject(const std::shared_ptr<ns::Object>& receiver, const char* name,
                                              std::initializer_list<Native> natives) {
  // Wraps the receiver under the script name, then adds each entry in the order listed.
  auto object = std::make_shared<RezidarJSObject>();
  object->transformNativeObj(receiver, name);
  for (const Native& n : natives) object->transformNativeMethod(n.selector, n.function, n.returnType, n.arguments);
  return object;
}

// The natives of the open-API calls: one dictionary in, nothing returned.
constexpr std::pair<const char*, void (RezidarOAuth::*)(const ns::Value&)> kCallNatives[] = {
    {"httpGet:", &RezidarOAuth::httpGet},
    {"httpPost:", &RezidarOAuth::httpPost},
    {"httpJsResponseCallback:", &RezidarOAuth::httpJsResponseCallback},
    {"httpJsResponseCallbackType2:", &RezidarOAuth::httpJsResponseCallbackType2},
    {"httpJsResponseCallbackType3:", &RezidarOAuth::httpJsResponseCallbackType3},
    {"httpJsResponseCallbackUserInfo:", &RezidarOAuth::httpJsResponseCallbackUserInfo},
    {"httpJsResponseNotShowCallbackUserInfo:", &RezidarOAuth::httpJsResponseNotShowCallbackUserInfo},
};

}  // namespace

void RezidarOAuth::registerMethods() {
  // The static makes the additions run once per process, however many facades call jsRegister.
  static const bool registered = [] {
    const ns::Class& cls = staticClass();
    // The receiver arrives as a plain object and is cast back to the facade; these methods are
    // added only to the facade's class.
    auto self = [](ns::Object& o) -> RezidarOAuth& { return static_cast<RezidarOAuth&>(o); };
    cls.addMethod("sendStoryImple:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      return self(o).sendStoryImple(arg(a, 0));
    });
    // Each entry becomes a method that passes the first argument to its member function and
    // returns an empty value to the script.
    for (const auto& [selector, member] : kCallNatives) {
      cls.addMethod(selector, [self, member](ns::Object& o, const ns::Array& a) -> ns::Value {
        (self(o).*member)(arg(a, 0));
        return {};
      });
    }
    // A nullopt app id goes back as an empty value.
    cls.addMethod("convertAppIdJs:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      return optionalValue(self(o).convertAppIdJs(arg(a, 0)));
    });
    cls.addMethod("registPemoAPIWithPemoAppId:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      self(o).registPemoAPIWithPemoAppId(arg(a, 0));
      return {};
    });
    cls.addMethod("authorizeInappWithParams:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      // The text answer goes back as the value, which authorizeInappWithParams always gives as
      // "0".
      return self(o).authorizeInappWithParams(arg(a, 0));
    });
    cls.addMethod("authorizeInWebviewKitWithParams:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      // Whether the login window opened goes back to the script.
      return self(o).authorizeInWebviewKitWithParams(arg(a, 0));
    });
    cls.addMethod("jsCallHandleOpenUrlByOpenApi:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      return self(o).jsCallHandleOpenUrlByOpenApi(arg(a, 0));
    });
    cls.addMethod("jsCallHandleOpenURLByOAuth:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      return self(o).jsCallHandleOpenURLByOAuth(arg(a, 0));
    });
    cls.addMethod("openNativeWebView:title:", [self](ns::Object& o, const ns::Array& a) -> ns::Value {
      // Both arguments are read as texts; anything else becomes nullopt.
      return self(o).openNativeWebView(text(a, 0), text(a, 1));
    });
    cls.addMethod("closeNativeWebView", [self](ns::Object& o, const ns::Array&) -> ns::Value {
      self(o).closeNativeWebView();
      return {};
    });
    return true;
  }();
  (void)registered;
}

void RezidarOAuth::jsRegister() {
  auto shared = VAVIRUJSBridge::shareInstance();
  // Registration happens only when the shared bridge exists, drives this facade's web view and has
  // a run environment; otherwise nothing is registered.
  if (!shared || shared->webView() != webView_ || !shared->JSRunEnv()) return;
  // The methods must exist on the class before the tables below refer to their selectors.
  registerMethods();
  const auto& env = shared->JSRunEnv();

  // The receiver is the facade instance, so its selectors resolve to the methods added in
  // registerMethods.
  env->registNativeObj(nativeObject(shared_from_this(), "oauth",
                                    {{"httpGet", "httpGet:", 9, {2}},
                                     {"httpPost", "httpPost:", 9, {2}},
                                     {"convertAppIdJs", "convertAppIdJs:", 1, {2}},
                                     {"registPemoAPIWithPemoAppId", "registPemoAPIWithPemoAppId:", 9, {2}},
                                     {"authorizeInappWithParams", "authorizeInappWithParams:", 1, {2}},
                                     {"authorizeInWebviewKitWithParams", "authorizeInWebviewKitWithParams:", 4, {2}},
                                     {"jsCallHandleOpenUrlByOpenApi", "jsCallHandleOpenUrlByOpenApi:", 1, {2}},
                                     {"jsCallHandleOpenURLByOAuth", "jsCallHandleOpenURLByOAuth:", 1, {2}},
                                     {"httpJsResponseCallback", "httpJsResponseCallback:", 9, {2}},
                                     {"httpJsResponseCallbackType2", "httpJsResponseCallbackType2:", 9, {2}},
                                     {"httpJsResponseCallbackType3", "httpJsResponseCallbackType3:", 9, {2}},
                                     {"httpJsResponseCallbackUserInfo", "httpJsResponseCallbackUserInfo:", 9, {2}},
                                     {"httpJsResponseNotShowCallbackUserInfo", "httpJsResponseNotShowCallbackUserInfo:",
                                      9, {2}},
                                     {"sendStoryImple", "sendStoryImple:", 1, {2}},
                                     {"openNativeWebView", "openNativeWebView:title:", 4, {1, 1}},
                                     {"closeNativeWebView", "closeNativeWebView", 9, {}}}));
  // Two script names lead to one selector, so both return the same kind of answer.
  env->registNativeObj(nativeObject(RzApiToolNatives::classObject(), "openUi",
                                    {{"getPemoInfo", "jsIsRegistSchemeInfoPlistFile:", 1, {2}},
                                     {"getREdovInfo", "jsIsRegistSchemeInfoPlistFile:", 1, {2}}}));
  // openApi and the openapi object below share one receiver but expose different selectors; the
  // names differ only in case.
  env->registNativeObj(nativeObject(OpenApi::classObject(), "openApi",
                                    {{"isAppVersion", "isAppVersion:", 1, {2}},
                                     {"handleOpenUrlJudge", "handleOpenUrlJudge:", 1, {2}}}));
  // All five log levels call the same selector, so this table does not pass the level along.
  env->registNativeObj(nativeObject(VAVIRUJSBridgeTools::classObject(), "log",
                                    {{"d", "jsLog:with:", 1, {1, 1}},
                                     {"e", "jsLog:with:", 1, {1, 1}},
                                     {"v", "jsLog:with:", 1, {1, 1}},
                                     {"w", "jsLog:with:", 1, {1, 1}},
                                     {"i", "jsLog:with:", 1, {1, 1}}}));
  // Selectors with no colon take no arguments, matching their empty code lists.
  env->registNativeObj(nativeObject(JSPemoApi::classObject(), "nativeApi",
                                    {{"isRegistScheme", "js_isRegistScheme", 1, {}},
                                     {"checkPemoApiURLMessage", "js_checkPemoApiURLMessage", 1, {}},
                                     {"resendUrlObjectSyncShare", "js_resendUrlObjectSyncShare", 5, {}},
                                     {"getPemoScheme", "js_getPemoScheme", 1, {}},
                                     {"getAppName", "js_getAPPName", 1, {}},
                                     {"setImageObjectPasteBoardDatas", "setImageObjectPasteBoardDatas", 9, {}},
                                     {"setURLObjectPasteBoardDatas", "setURLObjectPasteBoardDatas", 9, {}},
                                     {"setExtendObjectPasteBoardDatas", "setExtendObjectPasteBoardDatas", 9, {}},
                                     {"setCommonObjectPasteBoardDatas", "setCommonObjectPasteBoardDatas", 9, {}},
                                     {"getSDKInfo", "js_getSDKInfo", 1, {}},
                                     {"openH5Pemo", "js_openH5PemoToShare:", 5, {1}},
                                     {"openURL", "js_openURL:", 5, {1}},
                                     {"isLargeDataLengthLegal", "js_isLargeDataLengthLegal:", 1, {1}},
                                     {"appCanOpenURL", "js_appCanOpenURL:", 1, {2}}}));
  env->registNativeObj(nativeObject(OpenApi::classObject(), "openapi",
                                    {{"saveDictionary", "JS_saveDictionary:", 1, {2}},
                                     {"isSupportPastboard", "JS_isSupportPastboard:", 4, {2}},
                                     {"getAppName", "JS_getAppName:", 1, {2}},
                                     {"saveDictionaryByGeneralPastboardWithSchema",
                                      "JS_saveDictionaryByGeneralPastboardWithSchema:", 1, {2}},
                                     {"openURL", "JS_openURL:", 1, {2}},
                                     {"getSystemOSVersion", "js_getSystemOSVersion", 5, {}},
                                     {"getBundleIdentifier", "JS_getBundleIdentifier", 1, {}},
                                     {"getJSVersion", "JS_getJSVersion", 1, {}}}));
  // The script names are used as spelled, "trackCustomBeginKVEventt" included; renaming one
  // changes what the script must call.
  env->registNativeObj(nativeObject(RZDataReportNatives::classObject(), "sdk_reportUtils",
                                    {{"startPemo4Connect", "js_rtaStart:", 9, {1}},
                                     {"rtaSetEnable", "js_rtaSetEnable:", 9, {4}},
                                     {"trackCustomEvent", "js_rtaReportApi:arrayStr:", 9, {1, 1}},
                                     {"reportPemo", "js_rtaSetAccount:", 9, {1}},
                                     {"reportData", "js_reportData", 4, {}},
                                     {"reportDataWithTime", "js_reportDataWithTime", 4, {}},
                                     {"trackCustomKVEvent", "js_trackCustomKVEvent:props:", 9, {1, 2}},
                                     {"trackCustomBeginKVEventt", "js_trackCustomBeginKVEvent:props:", 9, {1, 2}}}));
  // The data manager's shared instance is the receiver here, unlike the class objects above.
  env->registNativeObj(nativeObject(RezidarDataMgr::getInstance(), "RezidarDataMgr",
                                    {{"removeKeyFromDataMgr", "removeKeyFromDataMgr:", 4, {1}},
                                     {"removeObjectFromDataMgr", "removeObjectFromDataMgr:", 4, {1}},
                                     {"removeAllObject", "removeAllObject", 4, {}},
                                     {"objSize", "objSize:", 5, {1}},
                                     {"addObjectInPastboard", "addObjectInPastboard:", 1, {1}}}));
}
