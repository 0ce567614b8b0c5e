// VAVIRUJSBridgeTools: the receiver of the script object "log", a class of class methods. Its
// class object carries them as named methods: "jsLog:with:" answers "js debuger" and records
// nothing; "noArgument", "testMethod:gg:" and "convert:" do nothing.
//
// VAVIRUJSBridgeHandleOBject: holds one identifying text; nothing in the kit reads it.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/object.h"

class VAVIRUJSBridgeTools : public ns::Object {
  NS_DECLARE_CLASS(VAVIRUJSBridgeTools)
 public:
  // The object that stands for the class wherever a receiver is registered.
  static std::shared_ptr<VAVIRUJSBridgeTools> classObject();

  static std::string jsLog(const std::string& level, const std::string& text);
  static void noArgument() {}
  static void testMethod(const ns::Value&, const ns::Value&) {}
  static void convert(const ns::Value&) {}
};

class VAVIRUJSBridgeHandleOBject : public ns::Object {
  NS_DECLARE_CLASS(VAVIRUJSBridgeHandleOBject)
 public:
  VAVIRUJSBridgeHandleOBject() = default;
  // initWithKey:
  explicit VAVIRUJSBridgeHandleOBject(std::string key) : oIdentify_(std::move(key)) {}
  const std::string& oIdentify() const { return oIdentify_; }

 private:
  std::string oIdentify_;
};
