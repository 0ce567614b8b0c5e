// ns::Observable<T>: a property whose observers hear every change (the key-value-observing
// stand-in).
//
// Every set() tells every observer the old and the new value, even when they are equal and when
// either is nil (an empty optional, a null pointer, a nil Value). Observers run synchronously on
// the thread that sets, after the value has changed, in the order added; an observer added during
// a set hears from the next one, one removed before its turn is not called.
//
// Ownership: an Observable lives inside the object whose property it is and cannot be copied;
// observers are removed by id or by owner (typically `this` of the observing object, removed in
// its destructor). Threads: get, set, add and remove may be called from any thread; concurrent
// sets are each delivered, but their deliveries may interleave.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include "platform/foundation/observer_list.h"

namespace ns {

template <typename T>
class Observable {
 public:
  using Handler = std::function<void(const T& oldValue, const T& newValue)>;

  Observable() = default;
  explicit Observable(T initial) : value_(std::move(initial)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  T get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }

  void set(T value) {
    auto [old, now] = [&] {
      std::lock_guard<std::mutex> lock(mutex_);
      T previous = std::exchange(value_, std::move(value));
      return std::pair<T, T>(std::move(previous), value_);
    }();
    observers_.forEach([&](const auto& entry) {
      if (entry.handler) entry.handler(old, now);
    });
  }

  // initial: also call handler at once with the current value as both old and new.
  ObserverId addObserver(const void* owner, Handler handler, bool initial = false) {
    if (initial && handler) {
      T current = get();
      handler(current, current);
    }
    return observers_.add(owner, std::move(handler));
  }
  void removeObserver(ObserverId id) { observers_.remove(id); }
  void removeObserver(const void* owner) { observers_.removeOwner(owner); }
  size_t observerCount() const { return observers_.size(); }

 private:
  mutable std::mutex mutex_;
  T value_{};
  ObserverList<Handler> observers_;
};

}  // namespace ns
