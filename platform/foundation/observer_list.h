// ns::ObserverList: the registry under the notification centre and Observable<T>. Observers are
// kept in the order added, each with an id and an optional owner; a delivery works on a snapshot,
// so observers may add and remove observers (themselves included) while being called, and one
// removed before its turn in a delivery is not called.
//
// Threads: every method may be called from any thread. A removal on one thread does not wait for
// a call already running on another.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ns {

// Names one registration, for removal. 0 is never an id.
using ObserverId = uint64_t;

template <typename Handler, typename Extra = int>
class ObserverList {
 public:
  struct Entry {
    ObserverId id;
    const void* owner;
    Extra extra;  // what the user of the list filters on
    Handler handler;
    std::atomic<bool> removed{false};
    Entry(ObserverId i, const void* o, Extra e, Handler h)
        : id(i), owner(o), extra(std::move(e)), handler(std::move(h)) {}
  };

  ObserverId add(const void* owner, Handler handler, Extra extra = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    ObserverId id = nextId_++;
    entries_.push_back(std::make_shared<Entry>(id, owner, std::move(extra), std::move(handler)));
    return id;
  }

  // Removes the entries for which match(entry) holds.
  template <typename Match>
  void removeIf(Match match) {
    std::vector<std::shared_ptr<Entry>> removed;  // handlers released after the lock
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
      if (!match(*e)) return false;
      e->removed = true;
      removed.push_back(e);
      return true;
    });
  }
  void remove(ObserverId id) {
    removeIf([id](const Entry& e) { return e.id == id; });
  }
  void removeOwner(const void* owner) {
    if (owner) removeIf([owner](const Entry& e) { return e.owner == owner; });
  }
  void clear() {
    removeIf([](const Entry&) { return true; });
  }

  // Calls deliver(entry) for each entry, in the order added, skipping the ones removed meanwhile.
  template <typename Deliver>
  void forEach(Deliver deliver) const {
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      snapshot = entries_;
    }
    for (const auto& e : snapshot) {
      if (!e->removed) deliver(*e);
    }
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }

 private:
  mutable std::mutex mutex_;
  ObserverId nextId_ = 1;
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace ns
