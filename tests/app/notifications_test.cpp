// The notification list (the stored list first, the newest page only, the footer, the badges,
// reading a row and the home page's unread count, removing a row) and the guide tips (closing
// them, their layouts, the feed's tip over its card, the detail sheet's tip) and the feed's row
// of the operator's questions.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/screen.h"
#include "platform/ui/string_drawing.h"
#include "src/card/qm_home_page_cell.h"
#include "src/guide/qm_guide_view.h"
#include "src/guide/qm_home_guide_cell.h"
#include "src/homepage/qm_secret_table_view_controller.h"
#include "src/notification/qm_notification_table_view_controller.h"
#include "src/postsecret/qm_post_secret_view_controller.h"
#include "src/postsecret/qm_sns_view.h"
#include "src/storage/qm_store_keys.h"
#include "src/uikit/bs_bottom_sheet.h"
#include "src/uikit/st_label.h"
#include "tests/app/launch_fixture.h"

namespace qmtest {
namespace {

// The author differs from the signed-in viewer, so each notified secret belongs to someone else.
constexpr int64_t kAuthor = 100;

// A home page that only keeps the unread count.
class CountingHome : public ui::ViewController, public QMUnreadCountHolder {
 public:
  int32_t notificationCount() const override { return count; }
  void setNotificationCount(int32_t value) override { count = value; }
  int32_t count = 0;
};

class NotificationsTest : public LaunchTest {
 protected:
  NotificationsTest() {
    signIn();
    // Access is denied with no persons in the book.
    fillAddressBook(dev::AuthorizationStatus::Denied, 0);
    home_ = std::make_shared<CountingHome>();
    home_->view()->setFrame(ui::Screen::mainScreen()->bounds());
    // Counts the kGuideDismiss posts. The destructor removes the observer because the block holds
    // this.
    ns::NotificationCenter::defaultCenter().addObserver(this, "kGuideDismiss", nullptr,
                                                        [this](const ns::Notification&) { ++dismissals_; });
  }
  ~NotificationsTest() override { ns::NotificationCenter::defaultCenter().removeObserver(this); }

  // A secret by another and a notification of kind about it; the secret's id.
  int64_t notify(int32_t kind, const std::string& content = "一个秘密") {
    qmop::OperatorServer::Secret secret;
    secret.authorID = kAuthor;
    secret.colorID = 3;
    secret.content = content;
    const int64_t id = server().addSecret(secret);
    server().addNotification({.userID = kViewer, .secretID = id, .kind = kind});
    return id;
  }
  // The list loads its view and fetches. Settle drains the reply, and a second more ends the
  // refresh spinner. The lock count of 7 lets tests check that sheets inherit it.
  std::shared_ptr<QMNotificationTableViewController> openList() {
    auto list = std::make_shared<QMNotificationTableViewController>();
    list->setHomePageController(home_);
    list->setLockCount(7);
    list->view();
    settle();
    clock_->advance(1);
    return list;
  }
  // The cell is asked of the data source directly, as the table would, for section 0.
  static std::shared_ptr<QMHomePageCell> card(QMNotificationTableViewController& list, int64_t row) {
    return std::dynamic_pointer_cast<QMHomePageCell>(
        list.tableViewCellForRowAtIndexPath(*list.tableView(), ui::IndexPath::indexPathForRow(row, 0)));
  }
  // The detail sheets the list holds as its children.
  static std::vector<std::shared_ptr<QMPostDetailViewController>> sheetsOf(const ui::ViewController& list) {
    std::vector<std::shared_ptr<QMPostDetailViewController>> found;
    for (const auto& child : list.childViewControllers())
      if (auto sheet = std::dynamic_pointer_cast<QMPostDetailViewController>(child)) found.push_back(sheet);
    return found;
  }
  // The number of rows in the stored notification list, or 0 when none is stored.
  size_t storedRows() {
    const ns::Value stored = store()->objectForKey(kNotificationCache);
    return stored.asArray() ? stored.asArray()->size() : 0;
  }

  std::shared_ptr<CountingHome> home_;
  int dismissals_ = 0;
};

// --- The list and its footer

TEST_F(NotificationsTest, TheFooterTellsOfNoNoticesAndAReplyWithoutRowsKeepsTheRows) {
  auto list = openList();
  EXPECT_TRUE(list->secretArray().empty());
  EXPECT_EQ(list->noMoreSecretLabel()->text(), "没有提醒");
  // Always the newest page.
  auto request = server().lastRequest<ZARNPushMsgReq>("getPushMsg");
  ASSERT_TRUE(request && request->tbe_tRange());
  EXPECT_EQ(request->tbe_tRange()->tbe_lBeginId(), -1);
  EXPECT_EQ(request->tbe_tRange()->tbe_lEndId(), 0);

  notify(3);
  notify(1);
  // A pull fetches the newest page again; the two new notices replace the empty list and are
  // stored.
  list->refreshControl()->pullToRefresh();
  settle();
  ASSERT_EQ(list->secretArray().size(), 2u);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(storedRows(), 2u);
  EXPECT_EQ(list->noMoreSecretLabel()->text(), "没有更多可加载");
  clock_->advance(1);

  struct Case {
    const char* name;
    qmop::CallScript script;
    std::vector<std::string> toasts;
  };
  qmop::CallScript garbled, closed;
  garbled.garbleResponse = true;
  closed.closeWithoutReply = true;
  for (const Case& c : {Case{"unreadable reply", garbled, {}}, Case{"transport error", closed, {"无法连接网络"}}}) {
    SCOPED_TRACE(c.name);
    // The toast queue is emptied, so each case sees only its own toasts.
    QMGlobal::resetForTesting();
    server().script("getPushMsg", c.script);
    // The footer is set to loading, to show whether the reply path rewrites it. An unreadable
    // reply sets it back; a transport error leaves it.
    list->noMoreSecretLabel()->setText("加载中...");
    list->refreshControl()->pullToRefresh();
    settle();
    EXPECT_EQ(toasts(), c.toasts);
    EXPECT_EQ(list->secretArray().size(), 2u);
    EXPECT_EQ(storedRows(), 2u);
    EXPECT_EQ(list->noMoreSecretLabel()->text(), c.toasts.empty() ? "没有更多可加载" : "加载中...");
    // The spinner ends a second after the reply.
    EXPECT_TRUE(list->refreshControl()->isRefreshing());
    clock_->advance(1);
    EXPECT_FALSE(list->refreshControl()->isRefreshing());
  }
}

TEST_F(NotificationsTest, TheStoredListShowsFirstAndForgetsWhatKindOfNewsItWas) {
  notify(1);
  openList();
  ASSERT_EQ(storedRows(), 1u);

  // The second list's fetch is held, so only what was stored can show.
  qmop::CallScript held;
  held.hold = true;
  server().script("getPushMsg", held);
  auto list = std::make_shared<QMNotificationTableViewController>();
  list->view();
  ASSERT_EQ(list->secretArray().size(), 1u);
  EXPECT_EQ(list->noMoreSecretLabel()->text(), "加载中...");
  // The stored form leaves the kind out: an unread "@Ta" row comes back as other news.
  EXPECT_EQ(list->secretArray()[0]->notificationType(), 0);
  auto cell = card(*list, 0);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->notificationButton()->titleForState(ui::UIControlStateNormal), "新消息");
  // The held request is released and drained, so the test ends with no open fetch.
  ASSERT_TRUE(operator_.http().waitForHeld(1));
  operator_.http().releaseHeld();
  settle();
}

// --- Badges

TEST_F(NotificationsTest, TheBadgeSaysWhatIsNewAgainstTheCardsRightEdge) {
  notify(3);
  auto list = openList();
  ASSERT_EQ(list->secretArray().size(), 1u);
  struct Case {
    bool read;
    int32_t type;
    int32_t unread;
    const char* title;
  };
  // Type 1 shows "@" in a larger font and a fixed width; types 2, 3 and 0 size to their text; a
  // read row hides the badge.
  for (const Case& c : {Case{false, 1, 0, "@"}, Case{false, 2, 0, "新消息"}, Case{false, 3, 3, "3条新评论"},
                        Case{false, 0, 12, "12条新评论"}, Case{true, 1, 3, nullptr}}) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.unread);
    auto& row = *list->secretArray()[0];
    row.setIsRead(c.read);
    row.setNotificationType(c.type);
    row.setNotReadCount(c.unread);
    auto cell = card(*list, 0);
    ASSERT_TRUE(cell);
    auto badge = cell->notificationButton();
    EXPECT_EQ(badge->isHidden(), c.title == nullptr);
    if (!c.title) continue;
    EXPECT_EQ(badge->titleForState(ui::UIControlStateNormal), c.title);
    const gfx::Rect frame = badge->frame();
    // The badge's right edge sits at the card's 320-point edge.
    EXPECT_EQ(frame.origin.x + frame.size.width, 320);
    // The nib's y and height.
    EXPECT_EQ(frame.origin.y, 54);
    EXPECT_EQ(frame.size.height, 26);
    EXPECT_EQ(frame.size.width, std::trunc(frame.size.width));
    if (c.type == 1) {
      EXPECT_EQ(frame.size.width, 57);
      EXPECT_EQ(badge->titleLabel()->font().pointSize(), 25);
    } else {
      EXPECT_EQ(badge->titleLabel()->font().pointSize(), 14);
      const double text = ui::sizeWithFont(c.title, ui::Font::systemFontOfSize(14)).width;
      // The width is the text plus padding, rounded to whole points. For text 60.4 wide, the width
      // must lie in (73.4, 75.4].
      EXPECT_GT(frame.size.width, text + 13);
      EXPECT_LE(frame.size.width, text + 15);
    }
  }
  // The count shows whole, also past a thousand.
  list->secretArray()[0]->setCommentCount(2500);
  EXPECT_EQ(card(*list, 0)->commentCountLabel()->text(), "2500");
}

// --- Reading and removing

TEST_F(NotificationsTest, ReadingARowLowersTheUnreadCountOnceAndOpensTheSheet) {
  notify(2);
  auto list = openList();
  ASSERT_EQ(list->secretArray().size(), 1u);
  auto row = list->secretArray()[0];
  struct Case {
    bool read;
    int32_t type;
    int32_t homeCount;
    int32_t countAfter;
  };
  // Each case sets the home count anew. The count drops by one for an unread row or a row with a
  // type, stays at 0 rather than going below it, and is unchanged for a read row of type 0.
  for (const Case& c : {Case{false, 2, 3, 2}, Case{true, 1, 3, 2}, Case{false, 0, 0, 0}, Case{true, 0, 3, 3}}) {
    SCOPED_TRACE(testing::Message() << c.read << " " << c.type << " " << c.homeCount);
    row->setIsRead(c.read);
    row->setNotificationType(c.type);
    home_->count = c.homeCount;
    // The stored list is removed, so the next check shows whether this selection stored it again.
    store()->removeObjectForKey(kNotificationCache);
    list->tableViewDidSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(home_->count, c.countAfter);
    EXPECT_TRUE(row->isRead());
    EXPECT_EQ(row->notificationType(), 0);
    // The whole list is stored again only when the row changed.
    EXPECT_EQ(storedRows(), c.read && c.type == 0 ? 0u : 1u);

    auto opened = sheetsOf(*list);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->secretInfo(), row);
    EXPECT_EQ(opened[0]->homeController(), list);
    // The sheet takes the list's lock count of 7, set in openList.
    EXPECT_EQ(opened[0]->lockCount(), 7);
    EXPECT_EQ(opened[0]->removeIndexPath()->row, 0);
    EXPECT_FALSE(opened[0]->isShowKeyboard());
    settle();
    // The sheet is closed before the next case, so each case finds exactly one sheet among the
    // list's children.
    BSBottomSheet::dismissBottomSheetView(list);
    clock_->advance(1);
    settle();
  }
  // The card opens and removes through this list as through the feeds.
  EXPECT_EQ(QMHomePageCell::secretListOf(list), list.get());
}

TEST_F(NotificationsTest, RemovingARowDropsItAtOnceAndLeavesTheStoredList) {
  const int64_t first = notify(3);
  notify(2);
  auto list = openList();
  ASSERT_EQ(list->secretArray().size(), 2u);
  // Newest first: the row of the first notification is the second.
  ASSERT_EQ(list->secretArray()[1]->secretID(), first);
  // Removing the older row drops it from the array and the table at once.
  list->deleteSecretWithIndexPath(ui::IndexPath::indexPathForRow(1, 0));
  ASSERT_EQ(list->secretArray().size(), 1u);
  EXPECT_NE(list->secretArray()[0]->secretID(), first);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
  // The stored list still holds both rows: removal does not rewrite it.
  EXPECT_EQ(storedRows(), 2u);
  settle();
  auto removal = server().lastRequest<ZARNRemoveSecretReq>("removeSecret");
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->tbe_lSId(), first);
  // The removal request names the secret and its author, not the viewer.
  EXPECT_EQ(removal->tbe_lUId(), kAuthor);
}

// --- Guide tips

TEST_F(NotificationsTest, ClosingATipRemembersItsTypeAndTellsTheFeedOfItsOwn) {
  struct Case {
    bool feed;
    int32_t type;
    const char* key;
    int posts;
  };
  // Feed types store kPreviosGuideType and post one dismissal. Sheet types store
  // kDetailPreviousGuideType and post none.
  for (const Case& c : {Case{true, 2, kPreviosGuideType, 1}, Case{false, 10, kDetailPreviousGuideType, 0},
                        Case{true, 7, kPreviosGuideType, 1}, Case{false, 11, kDetailPreviousGuideType, 0}}) {
    SCOPED_TRACE(c.type);
    dismissals_ = 0;
    store()->removeObjectForKey(kPreviosGuideType);
    store()->removeObjectForKey(kDetailPreviousGuideType);
    auto guide = std::make_shared<QMGuideView>(gfx::Rect{{0, 0}, {320, 370}});
    // A sheet tip is shown as feed type 0 and then given its sheet type.
    guide->showInView(home_->view(), c.feed ? c.type : 0);
    if (!c.feed) guide->setDetailGuideViewType(c.type);
    // A back image is set so its clearing on close can be seen.
    guide->backImageView()->setImage(gfx::Image::imageNamed("l1.jpg"));
    ASSERT_EQ(guide->superview(), home_->view());
    EXPECT_EQ(guide->closeButton()->frame(), (gfx::Rect{{235, 0}, {65, 60}}));

    guide->closeButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
    EXPECT_EQ(dismissals_, c.posts);
    EXPECT_EQ(store()->objectForKey(c.key).int64Value(), c.type);
    EXPECT_TRUE(store()->objectForKey(c.feed ? kDetailPreviousGuideType : kPreviosGuideType).isNil());
    EXPECT_FALSE(guide->backImageView()->image());
    // The tip leaves its superview only after the close animation's duration.
    clock_->advance(QMGuideView::kCloseDuration);
    EXPECT_FALSE(guide->superview());
  }
}

TEST_F(NotificationsTest, EachTipTypeHasItsPictureAndPlace) {
  struct Case {
    bool feed;
    int32_t type;
    const char* picture;
    const char* pointer;
    gfx::Point tip;
    gfx::Point pointerAt;
  };
  // Feed tips sit near the top under an upward pointer. Sheet tips sit lower with a plain pointer.
  // Feed type 5 has no pictures.
  for (const Case& c : {Case{true, 4, "friend_guide.png", "bubble_up.png", {10, 50}, {35, 0}},
                        Case{true, 1, "friend_of_friend_guide.png", "bubble_up.png", {10, 50}, {35, 0}},
                        Case{true, 2, "origin_guide.png", "bubble_up.png", {10, 50}, {35, 0}},
                        Case{false, 10, "like_guide.png", "bubble.png", {10, 260}, {93, 60}},
                        Case{false, 11, "head_image_tip.png", "bubble.png", {10, 320}, {20, 60}},
                        Case{true, 5, nullptr, nullptr, {0, 0}, {10, 60}}}) {
    SCOPED_TRACE(c.type);
    auto guide = std::make_shared<QMGuideView>(ui::Screen::mainScreen()->bounds());
    guide->showInView(home_->view(), c.feed ? c.type : 0);
    if (!c.feed) guide->setDetailGuideViewType(c.type);
    auto picture = guide->guideImageView()->image();
    EXPECT_EQ(picture ? picture->name() : "", c.picture ? c.picture : "");
    auto pointer = guide->bubbleView()->image();
    EXPECT_EQ(pointer ? pointer->name() : "", c.pointer ? c.pointer : "");
    EXPECT_EQ(guide->tipView()->frame(), (gfx::Rect{c.tip, {300, 80}}));
    EXPECT_EQ(guide->bubbleView()->frame(), (gfx::Rect{c.pointerAt, {10, 8}}));
    EXPECT_EQ(guide->guideImageView()->frame().origin.y, c.feed && c.picture ? 8 : 0);
    // The sheet's tips darken what lies under them.
    EXPECT_EQ(guide->backImageView()->backgroundColor().value_or(gfx::Color::clearColor()).alpha(), c.feed ? 0 : 0.5);
    guide->removeFromSuperview();
  }
}

TEST_F(NotificationsTest, TheFeedLaysTheNextTipOverItsCardAndTheSheetItsOwn) {
  // After the friend's tip, the friend-of-a-friend one, on the first such row from the third on.
  store()->setObjectForever(ns::Value(int64_t{4}), kPreviosGuideType);
  // Secrets are added oldest first, and the feed shows them newest first.
  for (int relation : {1, 0, 0, 1, 0}) {
    qmop::OperatorServer::Secret secret;
    secret.authorID = kAuthor;
    secret.relation = relation;
    secret.colorID = 2;
    secret.content = "秘密";
    server().addSecret(secret);
  }
  auto feed = std::make_shared<QMAllSecretTableViewController>();
  feed->view();
  settle();
  // Newest first, the address-book row at index 2: friend, friend of a friend, the row, friend,
  // friend, friend of a friend.
  ASSERT_EQ(feed->guideIndex(), 5u);
  auto cell = std::dynamic_pointer_cast<QMHomePageCell>(
      feed->tableViewCellForRowAtIndexPath(*feed->tableView(), ui::IndexPath::indexPathForRow(5, 0)));
  ASSERT_TRUE(cell);
  auto guide = feed->guideView();
  EXPECT_EQ(guide->superview(), std::static_pointer_cast<ui::View>(cell));
  EXPECT_EQ(guide->guideViewType(), 1);
  EXPECT_EQ(guide->guideLabel()->text(), "朋友的朋友");
  EXPECT_TRUE(guide->backImageView()->image());
  // While the tip is over it, the card's content takes no touches.
  EXPECT_FALSE(cell->contentView()->isUserInteractionEnabled());
  // A card more than two rows away takes the tip off.
  feed->tableViewCellForRowAtIndexPath(*feed->tableView(), ui::IndexPath::indexPathForRow(3, 0));
  EXPECT_EQ(guide->superview(), std::static_pointer_cast<ui::View>(cell));
  feed->tableViewCellForRowAtIndexPath(*feed->tableView(), ui::IndexPath::indexPathForRow(1, 0));
  EXPECT_FALSE(guide->superview());
  // While the tip is up, a tap on its row opens nothing.
  feed->tableViewCellForRowAtIndexPath(*feed->tableView(), ui::IndexPath::indexPathForRow(5, 0));
  feed->tableViewDidSelectRowAtIndexPath(*feed->tableView(), ui::IndexPath::indexPathForRow(5, 0));
  EXPECT_TRUE(sheetsOf(*feed).empty());

  // Closing the tip marks the first guide cell as done and stores type 1 as seen.
  guide->backgroundAction();
  EXPECT_TRUE(feed->isFirstGuideCell());
  EXPECT_EQ(store()->objectForKey(kPreviosGuideType).int64Value(), 1);

  // The first sheet ever opened lays the like tip over itself.
  feed->tableViewDidSelectRowAtIndexPath(*feed->tableView(), ui::IndexPath::indexPathForRow(0, 0));
  settle();
  auto opened = sheetsOf(*feed);
  ASSERT_EQ(opened.size(), 1u);
  std::shared_ptr<QMGuideView> tip;
  for (const auto& view : opened[0]->view()->subviews())
    if (auto found = std::dynamic_pointer_cast<QMGuideView>(view)) tip = found;
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->detailGuideViewType(), 10);
  EXPECT_EQ(tip->guideViewType(), 0);
  EXPECT_EQ(tip->frame(), ui::Screen::mainScreen()->bounds());
}

// --- The operator's questions

TEST_F(NotificationsTest, TheQuestionStripHasAPageAnItemAndAnswersTheShownOne) {
  // The share sheet and the compose screen hang off the launched home page, so the application is
  // launched first.
  launch();
  settle();
  auto navigation = this->navigation();
  auto questions = [](int count, const std::string& prefix) {
    QMHTTPManager::Secrets items;
    for (int i = 0; i < count; ++i) {
      auto item = std::make_shared<QMSecretInfo>();
      item->setSecretID(500 + i);
      item->setType(3);
      item->setContent(prefix + std::to_string(i + 1));
      items.push_back(item);
    }
    return items;
  };
  // The cell's nib names classes that must be registered before it loads.
  QMHomeGuideCell::registerNibClasses();
  auto cell = std::dynamic_pointer_cast<QMHomeGuideCell>(
      ui::Nib::loadNibNamed(QMHomeGuideCell::kNibName, nullptr).front());
  ASSERT_TRUE(cell);
  cell->setHomeController(home());
  auto labels = [&] {
    std::vector<std::string> texts;
    for (const auto& view : cell->contentScrollView()->subviews())
      if (auto label = std::dynamic_pointer_cast<STLabel>(view)) texts.push_back(label->outlineText());
    return texts;
  };
  // The second set replaces the first. The empty set leaves the three labels shown.
  cell->setGuidesArray(questions(2, "旧问题 "));
  cell->setGuidesArray(questions(3, "问题 "));
  cell->setGuidesArray({});
  EXPECT_EQ(labels(), (std::vector<std::string>{"问题 1", "问题 2", "问题 3"}));
  EXPECT_EQ(cell->pageControl()->numberOfPages(), 3);
  const gfx::Size strip = cell->contentScrollView()->bounds().size;
  EXPECT_EQ(cell->contentScrollView()->contentSize(), (gfx::Size{strip.width * 3, strip.height - 1}));
  // The shown page is the first, so its id and source type are taken from item 500.
  EXPECT_EQ(cell->secretID(), 500);
  EXPECT_EQ(cell->sourceType(), 3);

  // Swiped to the second page.
  cell->contentScrollView()->setContentOffset({strip.width, 0});
  // Setting the offset runs no deceleration, so the delegate call is made by hand to update the
  // page.
  cell->scrollViewDidEndDecelerating(*cell->contentScrollView());
  EXPECT_EQ(cell->pageControl()->currentPage(), 1);
  cell->friendButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  std::shared_ptr<QMSNSView> sheet;
  for (const auto& view : navigation->view()->subviews())
    if (auto found = std::dynamic_pointer_cast<QMSNSView>(view)) sheet = found;
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->content(), "问题 2");
  EXPECT_EQ(sheet->secretID(), 501);
  EXPECT_EQ(sheet->sourceType(), QMSNSView::kQuestionSourceType);
  EXPECT_EQ(sheet->currentController(), std::static_pointer_cast<ui::ViewController>(home()));
  EXPECT_TRUE(sheet->image());
  sheet->removeFromSuperview();

  // The page control's own change scrolls the strip there.
  cell->pageControl()->setCurrentPage(2);
  // pageChange scrolls with animation to the control's page, so the duration is waited out before
  // the offset is read.
  cell->pageChange();
  clock_->advance(QMHomeGuideCell::kPageChangeDuration);
  EXPECT_EQ(cell->contentScrollView()->contentOffset().x, strip.width * 2);
  EXPECT_EQ(cell->secretID(), 502);

  // The publish button presents the compose screen in a navigation controller on the home page.
  cell->publishButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  auto presented = std::dynamic_pointer_cast<ui::NavigationController>(home()->presentedViewController());
  ASSERT_TRUE(presented);
  EXPECT_TRUE(std::dynamic_pointer_cast<QMPostSecretViewController>(presented->viewControllers().front()));
  home()->dismissViewControllerAnimated(false);
  settle();
}

}  // namespace
}  // namespace qmtest
