/*
 * Registers the script-callable methods of VAVIRUJSBridgeTools on its class once, then answers the
 * single object that carries them.
 */
#include "src/sdk/pemo/bridge/vaviru_js_bridge_tools.h"

NS_DEFINE_CLASS(VAVIRUJSBridgeTools, ns::Object)
NS_DEFINE_CLASS(VAVIRUJSBridgeHandleOBject, ns::Object)

std::shared_ptr<VAVIRUJSBridgeTools> VAVIRUJSBridgeTools::classObject() {
  // The lambda runs only on the first call; later calls answer the same object.
  static const std::shared_ptr<VAVIRUJSBridgeTools> object = [] {
    const ns::Class& cls = staticClass();
    cls.addMethod("jsLog:with:", [](ns::Object&, const ns::Array& a) -> ns::Value {
      // Missing arguments go as "", e.g. one argument leaves the second empty.
      return jsLog(a.size() > 0 ? a[0].stringValue() : "", a.size() > 1 ? a[1].stringValue() : "");
    });
    cls.addMethod("noArgument", [](ns::Object&, const ns::Array&) -> ns::Value { return {}; });
    cls.addMethod("testMethod:gg:", [](ns::Object&, const ns::Array&) -> ns::Value { return {}; });
    cls.addMethod("convert:", [](ns::Object&, const ns::Array&) -> ns::Value { return {}; });
    return std::make_shared<VAVIRUJSBridgeTools>();
  }();
  return object;
}

// Ignores both texts and always answers "js debuger"; the other three registered methods answer an
// empty value.
std::string VAVIRUJSBridgeTools::jsLog(const std::string&, const std::string&) { return "js debuger"; }
