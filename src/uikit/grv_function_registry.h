// GRVFunctionRegistry: a table from a function name to the object that implements the function
// and the name of its method, as the template engine (modifiers) and the text kit (tag functions)
// each keep one for the whole process. A function's method takes one dictionary and is called
// through the owner's named methods (ns::Object::perform), so any class that registers a method
// by name can serve.
//
// Owners are held strongly, as long as their entries stay. Registering a name replaces its entry.
// Thread-safe (the text kit reads its table while it renders on a global queue); nothing throws.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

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
