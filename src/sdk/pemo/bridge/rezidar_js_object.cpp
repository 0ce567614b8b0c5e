/*
 * Builds the description of a native object for the script. transformNativeObj records a weakly
 * held receiver and its script name. Each transformNativeMethod call appends one description that
 * pairs a selector with a script name, argument codes and a result code. A selector's argument
 * count is its number of ":", and registration refuses codes that disagree with it.
 */
#include "src/sdk/pemo/bridge/rezidar_js_object.h"

#include <algorithm>

NS_DEFINE_CLASS(RezidarMethodDescription, ns::Object)
NS_DEFINE_CLASS(RezidarJSObject, ns::Object)

namespace {
// Counts every ":", so "a:b:" gives 2 and "removeAllObject" gives 0.
size_t colonsIn(const std::string& selector) { return std::count(selector.begin(), selector.end(), ':'); }
}  // namespace

RezidarMethodDescription::RezidarMethodDescription(std::string methodSel, std::string jsMethodKey,
                                                   std::vector<int> attribute, int returnType)
    : methodSel_(std::move(methodSel)),
      jsMethodKey_(std::move(jsMethodKey)),
      attribute_(std::move(attribute)),
      returnType_(returnType) {}

size_t RezidarMethodDescription::funcArgumentNumber() const { return colonsIn(methodSel_); }

bool RezidarJSObject::transformNativeObj(const std::shared_ptr<ns::Object>& object, const std::string& jsObjKey) {
  if (!object || jsObjKey.empty()) return false;
  registerObj_ = object;
  jsObjKey_ = jsObjKey;
  return true;
}

bool RezidarJSObject::transformNativeMethod(const std::string& selector, const std::string& jsFunc, int returnType,
                                            std::initializer_list<int> arguType) {
  if (selector.empty() || jsFunc.empty()) return false;
  std::vector<int> codes;
  for (int code : arguType) {
    // Codes after the first 0 are ignored, so {5,0,1} keeps only {5}, and a one-":" selector then
    // matches.
    if (code == 0) break;
    codes.push_back(code);
  }
  if (codes.size() != colonsIn(selector)) return false;
  // Methods are appended in call order with no check for a repeated script name; lookups later
  // take the first one.
  methodList_.push_back(std::make_shared<RezidarMethodDescription>(selector, jsFunc, std::move(codes), returnType));
  return true;
}
