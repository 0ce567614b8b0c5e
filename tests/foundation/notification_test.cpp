/*
 * Exercises the default NotificationCenter and ns::Observable through their public calls. The
 * notification tests post with postNotificationName and use lambdas that capture locals by
 * reference to record which observers ran and in what order. Each expectation therefore encodes
 * one matching rule: by name, by optional sender, the empty name as wildcard, removal by owner or
 * by returned ObserverId, and synchronous delivery on the posting thread. The Observable tests
 * check that set reports the old and new value on every call and that owners can drop their
 * observers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/observable.h"
#include "tests/support/main_loop.h"

namespace {

using ns::Notification;
using ns::NotificationCenter;

class NotificationTest : public qmtest::MainLoopTest {
 protected:
  // Reference to the process-wide default center; the tests add to it directly, and
  // ResetEmptiesTheDefaultCenter keeps using this same reference after a reset.
  NotificationCenter& center_ = NotificationCenter::defaultCenter();
};

TEST_F(NotificationTest, DeliveredByNameAndSenderWithObjectAndUserInfo) {
  auto app = std::make_shared<ns::Object>();
  auto other = std::make_shared<ns::Object>();
  std::vector<std::string> heard;
  // Builds an observer that records "who:name"; who is copied into each closure, so the observers
  // keep distinct labels while sharing the one heard vector.
  auto note = [&](std::string who) { return [&heard, who](const Notification& n) { heard.push_back(who + ":" + n.name); }; };
  center_.addObserverForName(ns::UIApplicationDidBecomeActiveNotification, app, note("appOnly"));
  center_.addObserverForName(ns::UIApplicationDidBecomeActiveNotification, nullptr, note("anySender"));
  // An empty name matches every notification, so this observer hears all five posts, including the
  // terminate and reload ones.
  center_.addObserverForName("", nullptr, note("everything"));
  ns::Value payload;
  // This observer does not add to heard, so the reload post shows up in heard only through the
  // wildcard observer.
  center_.addObserverForName("kHomeReloadNotification", nullptr,
                             [&](const Notification& n) { payload = n.userInfo.get("page"); });

  struct Post {
    std::string name;
    ns::Value object;
  };
  const Post posts[] = {
      {ns::UIApplicationDidBecomeActiveNotification, ns::Value(app)},
      {ns::UIApplicationDidBecomeActiveNotification, ns::Value(other)},
      {ns::UIApplicationDidBecomeActiveNotification, ns::Value()},
      {ns::UIApplicationWillTerminateNotification, ns::Value(app)},
  };
  for (const Post& p : posts) center_.postNotificationName(p.name, p.object);
  center_.postNotificationName("kHomeReloadNotification", nullptr, ns::Dictionary{{"page", 2}});

  const std::string active = ns::UIApplicationDidBecomeActiveNotification;
  const std::string terminate = ns::UIApplicationWillTerminateNotification;
  // Observers run in the order they were added. The post from app reaches all three name
  // observers. The post from other and the post with no object skip appOnly, because a sender
  // filter matches only that object. Terminate and reload reach only the wildcard.
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "appOnly:" + active, "anySender:" + active, "everything:" + active,  //
                       "anySender:" + active, "everything:" + active,                       //
                       "anySender:" + active, "everything:" + active,                       //
                       "everything:" + terminate, "everything:kHomeReloadNotification"}));
  // The userInfo dictionary passed to the post reaches the observer, and page 2 reads back as an
  // integer.
  EXPECT_EQ(payload.int64Value(), 2);
}

TEST_F(NotificationTest, AnObserverOfAGoneSenderHearsNothingMore) {
  auto sender = std::make_shared<ns::Object>();
  int heard = 0;
  // Registered with sender as the filter. After the last reference to sender is released, neither
  // a new object nor a post without an object matches it, so only the first post counts.
  center_.addObserverForName("n", sender, [&](const Notification&) { ++heard; });
  center_.postNotificationName("n", ns::Value(sender));
  sender.reset();
  center_.postNotificationName("n", ns::Value(std::make_shared<ns::Object>()));
  center_.postNotificationName("n");
  EXPECT_EQ(heard, 1);
}

TEST_F(NotificationTest, DeliveredOnThePostingThread) {
  std::thread::id heardOn;
  // Delivery is synchronous on whichever thread posts: the handler writes heardOn before
  // postNotificationName returns inside t, and join makes that write visible here.
  center_.addObserverForName("bg", nullptr, [&](const Notification&) { heardOn = std::this_thread::get_id(); });
  std::thread::id poster;
  std::thread t([&] {
    poster = std::this_thread::get_id();
    center_.postNotificationName("bg");
  });
  t.join();
  EXPECT_EQ(heardOn, poster);
}

TEST_F(NotificationTest, ObserversRemovedByOwnerGetNothingMore) {
  int a = 0, b = 0, kept = 0;
  int ownerA = 0, ownerB = 0;
  center_.addObserver(&ownerA, "x", nullptr, [&](const Notification&) { ++a; });
  center_.addObserver(&ownerA, "y", nullptr, [&](const Notification&) { ++a; });
  center_.addObserver(&ownerB, "x", nullptr, [&](const Notification&) { ++b; });
  center_.addObserver(&ownerB, "y", nullptr, [&](const Notification&) { ++b; });
  // Added without an owner, so only the returned id can remove it.
  ns::ObserverId id = center_.addObserverForName("x", nullptr, [&](const Notification&) { ++kept; });

  // Removing by owner alone drops both of ownerA's observers. With a name, only ownerB's x
  // observer is dropped, leaving its y observer to count the y post.
  center_.removeObserver(&ownerA);
  center_.removeObserver(&ownerB, "x");
  center_.postNotificationName("x");
  center_.postNotificationName("y");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(kept, 1);
  center_.removeObserver(id);
  center_.postNotificationName("x");
  EXPECT_EQ(kept, 1);
}

TEST_F(NotificationTest, AnObserverRemovedDuringADeliveryIsNotCalledInIt) {
  int first = 0, second = 0, added = 0;
  int secondOwner = 0;
  // During the first delivery this handler removes the second observer and adds a new one. Neither
  // change alters the delivery in progress, so second never runs and the new observer first runs
  // on the next post.
  center_.addObserverForName("n", nullptr, [&](const Notification&) {
    ++first;
    center_.removeObserver(&secondOwner);
    center_.addObserverForName("n", nullptr, [&](const Notification&) { ++added; });
  });
  center_.addObserver(&secondOwner, "n", nullptr, [&](const Notification&) { ++second; });
  center_.postNotificationName("n");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(added, 0);
  center_.postNotificationName("n");
  // On the second post the first handler adds yet another observer, which again is not called, so
  // added counts only the one added during the first post.
  EXPECT_EQ(added, 1);
}

TEST_F(NotificationTest, ResetEmptiesTheDefaultCenter) {
  int heard = 0;
  center_.addObserverForName("n", nullptr, [&](const Notification&) { ++heard; });
  // Resetting drops every observer: the handler added above never runs, and the count seen through
  // the same center reference reaches zero.
  NotificationCenter::resetDefaultForTesting();
  center_.postNotificationName("n");
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(center_.observerCount(), 0u);
}

TEST(ObservableTest, ObserversGetOldAndNewOnEverySetNilIncluded) {
  ns::Observable<std::optional<std::string>> city;
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> changes;
  int owner = 0;
  // Observers receive the previous and the new value on each set; the first call sees nullopt as
  // the old value because city starts empty.
  city.addObserver(&owner, [&](const auto& oldValue, const auto& newValue) { changes.emplace_back(oldValue, newValue); });
  city.set("北京");
  city.set("北京");  // an equal value is still a change to hear of
  city.set(std::nullopt);
  city.set("上海");
  using C = std::pair<std::optional<std::string>, std::optional<std::string>>;
  EXPECT_EQ(changes, (std::vector<C>{{std::nullopt, "北京"}, {"北京", "北京"}, {"北京", std::nullopt}, {std::nullopt, "上海"}}));
  EXPECT_EQ(city.get(), "上海");
}

TEST(ObservableTest, ObserversRemovedByOwnerGetNothingMore) {
  ns::Observable<int> likeCount(5);
  int cellA = 0, cellB = 0;
  std::vector<std::string> heard;
  // initial=true calls the observer at once with the current value as both old and new, which
  // gives A5>5 before any set.
  likeCount.addObserver(&cellA, [&](int o, int n) { heard.push_back("A" + std::to_string(o) + ">" + std::to_string(n)); },
                        /*initial=*/true);
  likeCount.addObserver(&cellA, [&](int, int) { heard.push_back("A2"); });
  // On set(6), B's handler removes both of cellA's observers after they have already run in that
  // set, so set(7) reaches only B.
  ns::ObserverId b = likeCount.addObserver(&cellB, [&](int, int n) {
    heard.push_back("B" + std::to_string(n));
    likeCount.removeObserver(&cellA);  // takes effect from the next set
  });
  likeCount.set(6);
  likeCount.set(7);
  likeCount.removeObserver(b);
  likeCount.set(8);
  // After b is removed no observer is left, so set(8) records nothing.
  EXPECT_EQ(heard, (std::vector<std::string>{"A5>5", "A5>6", "A2", "B6", "B7"}));
  EXPECT_EQ(likeCount.observerCount(), 0u);
}

}  // namespace
