// GRVFunctionRegistry: a table from a function name to the object that implements the function
// and the name of its method, as the template engine (modifiers) and the text kit (tag functions)
// each keep one for the whole process. A function's method takes one dictionary and is called
// through the owner's named methods (ns::Object::perform), so any class that registers a method
// by name can serve.
//
// Owners are held strongly, as long as their entries stay. Registering a name replaces its entry.
// Thread-safe (the text kit reads its table while it renders on a global queue); nothing throws.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/util/grv_object_verifier.h"

class GRVFunctionRegistry {
 public:
  struct Entry {
    std::shared_ptr<ns::Object> owner;
    std::string selector;
  };

  void functionRegisterWithName(const std::string& name, std::shared_ptr<ns::Object> owner, std::string selector);
  // Neither a name nor an owner: empties the table. A name: removes that name's entry, whoever
  // owns it. Only an owner: removes every entry of that very object (identity, not equality).
  void functionUnregisterWithName(const std::optional<std::string>& name, const std::shared_ptr<ns::Object>& owner);
  std::optional<Entry> entry(const std::string& name) const;
  bool contains(const std::string& name) const { return entry(name).has_value(); }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

// Makes method of Owner, which takes the one dictionary a registry hands over, callable by
// selector (ns::Object::perform); a method that answers nothing answers nil.
template <class Owner, class Method>
void addDictionaryMethod(const char* selector, Method method) {
  Owner::staticClass().addMethod(selector, [method](ns::Object& self, const ns::Array& arguments) {
    ns::Dictionary argument = arguments.empty() ? ns::Dictionary() : GRVObjectVerifier::toDictionary(arguments[0]);
    auto& owner = static_cast<Owner&>(self);
    if constexpr (std::is_void_v<std::invoke_result_t<Method, Owner&, const ns::Dictionary&>>) {
      std::invoke(method, owner, argument);
      return ns::Value();
    } else {
      return ns::Value(std::invoke(method, owner, argument));
    }
  });
}
