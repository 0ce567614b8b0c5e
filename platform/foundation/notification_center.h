// ns::NotificationCenter: named notifications posted to whoever observes them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/observer_list.h"
#include "platform/foundation/value.h"

namespace ns {

struct Notification {
  std::string name;
  // The sender, or anything the poster passes along; nil when none.
  Value object;
  Dictionary userInfo;
};

// Delivers each posted notification to the observers of its name (and of its sender, when an
// observer asked for one), synchronously on the posting thread, in the order they were added.
//
// Ownership: the default centre lives for the whole process (resetDefaultForTesting empties it);
// observers are removed by id or by owner, and an owner removes itself before it is destroyed.
// Threads: every method may be called from any thread. An observer removed before its turn in a
// delivery is not called; one added during a delivery hears from the next post on. A call already
// running on another thread is not waited for.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();
  // Removes every observer of the default centre.
  static void resetDefaultForTesting();

  // Block observer (the addObserverForName shape). An empty name hears every name; a null object
  // hears every sender, otherwise only posts whose object is that very object. The centre holds
  // the object weakly: once it is gone the observer hears nothing more.
  ObserverId addObserverForName(const std::string& name, const std::shared_ptr<Object>& object, Handler handler);
  // Observer by owner (the addObserver:selector:name:object: shape); removeObserver(owner) removes
  // all of the owner's observers at once.
  ObserverId addObserver(const void* owner, const std::string& name, const std::shared_ptr<Object>& object,
                         Handler handler);

  void removeObserver(ObserverId id);
  void removeObserver(const void* owner);
  // Only the owner's observers of that name.
  void removeObserver(const void* owner, const std::string& name);

  void postNotification(const Notification& notification);
  void postNotificationName(const std::string& name, Value object = {}, Dictionary userInfo = {});

  size_t observerCount() const { return observers_.size(); }

 private:
  struct Filter {
    std::string name;
    bool anySender = true;
    std::weak_ptr<Object> sender;
  };
  ObserverList<Handler, Filter> observers_;
};

// The application lifecycle notifications (the application object is their sender).
inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

}  // namespace ns
