// RezidarMethodDescription and RezidarJSObject: a native object and its methods as the kit's
// script sees them. A method is a named method of the receiver's class (ns::Class::addMethod),
// called with one argument per ":" of its selector.
//
// A receiver that is a class on the platform (a class of class methods only) is that class's
// shared class object here (for example VAVIRUJSBridgeTools::classObject()), whose method table
// holds those methods.
//
// Type codes of arguments and results.
//   Arguments: 1 string, 2 dictionary (JSON object or array text), 3 array of strings ("[a,b]"),
//   4 boolean ("true"), 5 int, 6 float, 7 double, 8 a registered script object's receiver.
//   Results: 1 the object's description, 2 JSON text, 3 the elements' descriptions joined with
//   ",", 4 "true"/"false", 5 "%d", 6 and 7 "%f"; any other code (9 for a method without result)
//   answers "(null)".
// Threads: main thread only.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"

class RezidarMethodDescription : public ns::Object {
  NS_DECLARE_CLASS(RezidarMethodDescription)
 public:
  RezidarMethodDescription() = default;
  // initWithSel:methodKey:attribute:returnType:
  RezidarMethodDescription(std::string methodSel, std::string jsMethodKey, std::vector<int> attribute, int returnType);

  const std::string& methodSel() const { return methodSel_; }
  const std::string& jsMethodKey() const { return jsMethodKey_; }
  const std::vector<int>& attribute() const { return attribute_; }
  int returnType() const { return returnType_; }
  // The selector's pieces between ":" less one: its number of arguments.
  size_t funcArgumentNumber() const;

 private:
  std::string methodSel_;
  std::string jsMethodKey_;
  std::vector<int> attribute_;
  int returnType_ = 0;
};

class RezidarJSObject : public ns::Object {
  NS_DECLARE_CLASS(RezidarJSObject)
 public:
  // false when either is missing (a null receiver or an empty name); the receiver is not owned.
  bool transformNativeObj(const std::shared_ptr<ns::Object>& object, const std::string& jsObjKey);
  // The argument codes end at the first 0 (a method without arguments passes {0} or {}); false,
  // registering nothing, when the selector or name is empty or the codes do not match the
  // selector's number of ":".
  bool transformNativeMethod(const std::string& selector, const std::string& jsFunc, int returnType,
                             std::initializer_list<int> arguType);

  const std::string& jsObjKey() const { return jsObjKey_; }
  std::shared_ptr<ns::Object> registerObj() const { return registerObj_.lock(); }
  bool hasRegisterObj() const { return !registerObj_.expired(); }
  const std::vector<std::shared_ptr<RezidarMethodDescription>>& methodList() const { return methodList_; }

 private:
  std::string jsObjKey_;
  std::weak_ptr<ns::Object> registerObj_;
  std::vector<std::shared_ptr<RezidarMethodDescription>> methodList_;
};
