#include "src/sdk/pemo/kit/pemo_sdk_stand_ins.h"

NS_DEFINE_CLASS(JSPemoApi, ns::Object)

namespace {

struct Records {
  std::vector<PemoStandInCall> pemoApiCalls;
  std::map<std::string, bool> pemoApiResponds;
  std::vector<PemoStandInCall> jsCalls;
  std::map<std::string, ns::Value> jsAnswers;
};

Records& records() {
  static Records r;
  return r;
}

}  // namespace

bool PemoApi::respondsTo(const std::string& selector) {
  const auto it = records().pemoApiResponds.find(selector);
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
      staticClass().addMethod(selector, [selector](ns::Object&, const ns::Array& arguments) -> ns::Value {
        records().jsCalls.push_back({selector, arguments});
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

void JSPemoApi::resetForTesting() {
  records().jsCalls.clear();
  records().jsAnswers.clear();
}
