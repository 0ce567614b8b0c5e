/*
 * Keeps each observer's handler in an ObserverList with a Filter of name, an any-sender flag and a
 * weak sender, and on each post walks that list, skipping entries whose filter rejects the
 * notification. addObserverForName is addObserver with a null owner, which the name-scoped removal
 * refuses to match.
 */
#include "platform/foundation/notification_center.h"

#include "platform/foundation/object.h"

namespace ns {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: threads still running at exit may post.
  static auto* center = new NotificationCenter;
  return *center;
}

void NotificationCenter::resetDefaultForTesting() { defaultCenter().observers_.clear(); }

ObserverId NotificationCenter::addObserverForName(const std::string& name, const std::shared_ptr<Object>& object,
                                                  Handler handler) {
  return addObserver(nullptr, name, object, std::move(handler));
}

ObserverId NotificationCenter::addObserver(const void* owner, const std::string& name,
                                           const std::shared_ptr<Object>& object, Handler handler) {
  // anySender is stored on its own because an empty weak_ptr cannot tell "no sender asked for"
  // from "sender gone". The weak reference keeps the centre from holding the sender alive.
  return observers_.add(owner, std::move(handler), Filter{name, object == nullptr, object});
}

void NotificationCenter::removeObserver(ObserverId id) { observers_.remove(id); }

void NotificationCenter::removeObserver(const void* owner) { observers_.removeOwner(owner); }

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  // A null owner would otherwise match every block observer of that name.
  if (!owner) return;
  observers_.removeIf([&](const auto& e) { return e.owner == owner && e.extra.name == name; });
}

void NotificationCenter::postNotification(const Notification& notification) {
  const std::shared_ptr<Object>* sender = notification.object.asObject();
  observers_.forEach([&](const auto& e) {
    const Filter& filter = e.extra;
    // An empty filter name passes every notification: filter "" and post "X" deliver.
    if (!filter.name.empty() && filter.name != notification.name) return;
    if (!filter.anySender) {
      // Identity, not equality, and never a different object that took the place of one gone.
      if (!sender || !*sender || filter.sender.expired()) return;
      // owner_before false in both directions means both pointers share one control block, so they
      // point to the same object. A post whose object is nil or not an object never reaches a
      // sender-specific observer.
      if (filter.sender.owner_before(*sender) || sender->owner_before(filter.sender)) return;
    }
    // Observers added with an empty handler are kept but never called.
    if (e.handler) e.handler(notification);
  });
}

void NotificationCenter::postNotificationName(const std::string& name, Value object, Dictionary userInfo) {
  postNotification(Notification{name, std::move(object), std::move(userInfo)});
}

}  // namespace ns
