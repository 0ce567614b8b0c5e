// ObjectAssociations: state the kit hangs on objects it does not own (controllers, views), the
// way the platform's runtime attaches associated objects: kept while the object lives, dropped
// once it is gone.
//
// Entries are keyed by the object's ownership, not its address, so a new object that happens to
// reuse a dead one's address never inherits its state. Entries of objects that are gone are
// swept on the next use of the table. Objects not held by shared_ptr carry nothing.
//
// Threads: main thread only, as the kit is.
#pragma once

#include <map>
#include <memory>

#include "platform/foundation/object.h"

template <class T>
class ObjectAssociations {
 public:
  // The entry of object, or nullptr.
  T* find(const ns::Object& object) {
    sweep();
    auto it = entries_.find(object.weak_from_this());
    return it == entries_.end() ? nullptr : &it->second;
  }
  // The entry of object, made empty when it had none; nullptr for an object not held by shared_ptr.
  T* obtain(const ns::Object& object) {
    sweep();
    std::weak_ptr<const ns::Object> key = object.weak_from_this();
    if (key.expired()) return nullptr;
    return &entries_[key];
  }
  void erase(const ns::Object& object) {
    sweep();
    entries_.erase(object.weak_from_this());
  }
  void clear() { entries_.clear(); }

 private:
  void sweep() {
    std::erase_if(entries_, [](const auto& entry) { return entry.first.expired(); });
  }

  std::map<std::weak_ptr<const ns::Object>, T, std::owner_less<>> entries_;
};
