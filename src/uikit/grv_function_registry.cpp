/*
 * Keeps the registry's map from name to entry behind one mutex. Registering overwrites,
 * unregistering works at one of three scopes, and a lookup returns a copy of the entry, so the
 * caller uses it after the lock is released.
 */
#include "src/uikit/grv_function_registry.h"

void GRVFunctionRegistry::functionRegisterWithName(const std::string& name, std::shared_ptr<ns::Object> owner,
                                                   std::string selector) {
  std::lock_guard lock(mutex_);
  // operator[] followed by assignment replaces any earlier entry with the same name.
  entries_[name] = Entry{std::move(owner), std::move(selector)};
}

void GRVFunctionRegistry::functionUnregisterWithName(const std::optional<std::string>& name,
                                                     const std::shared_ptr<ns::Object>& owner) {
  std::lock_guard lock(mutex_);
  if (name) {
    entries_.erase(*name);
  } else if (owner) {
    std::erase_if(entries_, [&](const auto& item) { return item.second.owner == owner; });
  } else {
    entries_.clear();
  }
}

std::optional<GRVFunctionRegistry::Entry> GRVFunctionRegistry::entry(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  // Returned by value, so the caller's copy of the owner shared_ptr keeps the owner alive even if
  // the entry is removed in the meantime.
  return it->second;
}
