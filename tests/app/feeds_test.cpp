// The secret feeds: first pages and their special row, paging, the reply rules (duplicates, the
// short-list cache, the end of the list, transport errors, an expired login), a reply that arrives
// after a refresh began, the explanation bubble's row, and the cards they fill.
#include <gtest/gtest.h>

#include "platform/ui/alert_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/nib.h"
#include "platform/ui/refresh_control.h"
#include "src/global/qm_vendor_entry.h"
#include "src/card/qm_home_page_cell.h"
#include "src/homepage/qm_home_unlock_cell.h"
#include "src/homepage/qm_secret_table_view_controller.h"
#include "src/uikit/lk_burst_button.h"
#include "src/uikit/st_label.h"
#include "tests/app/launch_fixture.h"

namespace qmtest {
namespace {

// Access statuses passed to fillAddressBook; the first-page cases pair the denied one with the
// address-book row and the granted one with the unlock row.
constexpr int32_t kAccessGranted = 3;
constexpr int32_t kAccessDenied = 2;

// Opens the merge step to tests that feed it replies a server would not send.
class ProbeFeed : public QMAllSecretTableViewController {
 public:
  using QMSecretTableViewController::mergeRows;
};

// Each test starts signed in with address-book access denied, so any feed a test opens without
// changing access gets the address-book row on a first page of enough rows.
class FeedsTest : public LaunchTest {
 protected:
  FeedsTest() {
    signIn();
    setAccess(kAccessDenied);
  }

  // The status is cast to the platform's authorization status; the second argument to
  // fillAddressBook is always 0 here.
  static void setAccess(int32_t status) { fillAddressBook(static_cast<dev::AuthorizationStatus>(status), 0); }
  // Secrets by others, oldest first; the ids, oldest first.
  std::vector<int64_t> addSecrets(int count, int32_t relation = 0, const std::string& city = {}) {
    // Author ids run 100, 101, … and colour ids cycle 1 to 15 (i = 14 gives 15, i = 15 gives 1
    // again), so every secret has a colour in range.
    std::vector<int64_t> ids;
    for (int i = 0; i < count; ++i) {
      qmop::OperatorServer::Secret secret;
      secret.authorID = 100 + i;
      secret.relation = relation;
      secret.colorID = 1 + i % 15;
      secret.city = city;
      secret.content = "秘密 " + std::to_string(i);
      // The id the server assigns is kept, so the returned ids follow insertion order.
      ids.push_back(server().addSecret(secret));
    }
    return ids;
  }
  // Loads the view and settles so the first reply has been merged before the test looks at the
  // rows.
  template <class Feed = QMAllSecretTableViewController>
  std::shared_ptr<Feed> openFeed() {
    auto feed = std::make_shared<Feed>();
    feed->view();
    settle();
    // The spinner of the first load ends, so that a pull can start another.
    clock_->advance(1);
    return feed;
  }
  // Row types in display order, special row included.
  static std::vector<int32_t> types(const QMSecretTableViewController& feed) {
    std::vector<int32_t> kinds;
    for (const auto& row : feed.secretInfoArray()) kinds.push_back(row->type());
    return kinds;
  }
  // Gives 0 when the key is missing or holds anything but an array, so an unwritten cache reads as
  // empty.
  size_t cachedRows(const char* key) {
    const ns::Value stored = store()->objectForKey(key);
    return stored.asArray() ? stored.asArray()->size() : 0;
  }
  // -999 marks "no request or no range" and cannot be mistaken for the -1 a first page or a pull
  // sends.
  int64_t lastBeginID() {
    auto request = server().lastRequest<ZARNSecretListReq>("getSecretList");
    return request && request->tbe_tRange() ? request->tbe_tRange()->tbe_lBeginId() : -999;
  }
  // Asks for the cell of the third row from the end, as scrolling there would.
  static void reachNearEnd(QMSecretTableViewController& feed) {
    // With 21 rows this asks for row 18; callers need at least three rows or the row turns
    // negative.
    const auto rows = static_cast<int64_t>(feed.secretInfoArray().size());
    feed.tableViewCellForRowAtIndexPath(*feed.tableView(), ui::IndexPath::indexPathForRow(rows - 3, 0));
  }
};

// --- First pages

struct FirstPageCase {
  // Address-book access status set before the feed opens.
  int32_t access;
  // Lock count the server reports, expected back as lockedNum and in the stored lock count.
  int32_t hidden;
  // Number of secrets on the server, all of which fit in the first page here.
  int pageRows;
  // Type of the special row, or none when the first page must have no special row.
  std::optional<int32_t> special;
};

class FirstPageTest : public FeedsTest, public testing::WithParamInterface<FirstPageCase> {};

TEST_P(FirstPageTest, AFirstPageGetsOneSpecialRowAtIndexTwoByAccessAndHiddenCount) {
  const FirstPageCase& c = GetParam();
  setAccess(c.access);
  server().setLockCount(c.hidden);
  addSecrets(c.pageRows);
  auto feed = openFeed();
  // One page of secrets plus at most one special row: 20 secrets give 21 rows, 3 give 3.
  ASSERT_EQ(feed->secretInfoArray().size(), static_cast<size_t>(c.pageRows) + (c.special ? 1 : 0));
  if (c.special) {
    // The special row sits at index 2 and carries secret id 0.
    EXPECT_EQ(feed->secretInfoArray()[2]->type(), *c.special);
    EXPECT_EQ(feed->secretInfoArray()[2]->secretID(), 0);
  }
  // Negative types mark special rows; exactly one or none may appear.
  EXPECT_EQ(std::count_if(feed->secretInfoArray().begin(), feed->secretInfoArray().end(),
                          [](const auto& row) { return row->type() < 0; }),
            c.special ? 1 : 0);
  // The whole list is stored, special row included.
  EXPECT_EQ(cachedRows(kHomePageCache), feed->secretInfoArray().size());
  // The hidden count is stored as well as kept on the controller.
  EXPECT_EQ(store()->objectForKey(kHomePageLockNumCache).int64Value(), c.hidden);
  EXPECT_EQ(feed->lockedNum(), c.hidden);
}

// Three rows are too few for a special row whatever the access or hidden count, four are enough;
// with access granted and nothing hidden there is none even on a full page.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPageTest,
    testing::Values(FirstPageCase{kAccessDenied, 0, 20, QMSecretTableViewController::kAddressBookRowType},
                    FirstPageCase{kAccessGranted, 5, 20, QMSecretTableViewController::kUnlockRowType},
                    FirstPageCase{kAccessGranted, 0, 20, std::nullopt},
                    FirstPageCase{kAccessDenied, 0, 3, std::nullopt},
                    FirstPageCase{kAccessGranted, 5, 3, std::nullopt},
                    FirstPageCase{kAccessDenied, 0, 4, QMSecretTableViewController::kAddressBookRowType},
                    FirstPageCase{kAccessGranted, 1, 4, QMSecretTableViewController::kUnlockRowType}));

// With access granted and five hidden secrets, row 2 is the unlock row.
TEST_F(FeedsTest, TheUnlockRowTellsTheHiddenCountAndItsAlertOffersTheInvitation) {
  setAccess(kAccessGranted);
  server().setLockCount(5);
  addSecrets(20);
  auto feed = openFeed();
  auto cell = std::dynamic_pointer_cast<QMHomeUnlockCell>(
      feed->tableViewCellForRowAtIndexPath(*feed->tableView(), ui::IndexPath::indexPathForRow(2, 0)));
  ASSERT_TRUE(cell);
  // The label and the middle button both show the hidden count from the server, 5.
  EXPECT_EQ(cell->showLabel()->text(), "有5个你朋友的秘密被隐藏");
  EXPECT_EQ(cell->middleButton()->titleForState(ui::UIControlStateNormal), "5");
  // The identifier is compared as spelled.
  EXPECT_EQ(cell->reuseIdentifier(), "QMHomeUnlockCellIdeitfity");
  // The unlock row has its own height, 320.
  EXPECT_EQ(*feed->tableViewHeightForRowAtIndexPath(*feed->tableView(), ui::IndexPath::indexPathForRow(2, 0)), 320);

  // Touching the unlock button raises an alert whose button 0 cancels and button 1 offers inviting
  // friends.
  cell->unlockButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  auto alert = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "如何解锁朋友圈秘密");
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "邀请朋友");
}

// --- Paging and the reply rules

TEST_F(FeedsTest, PagingAppendsUntilTheEndAndTheCacheKeepsOnlyShortLists) {
  // 60 secrets make three pages of 20; the first page has the special row, so the counts go 21,
  // 41, 61.
  addSecrets(60);
  auto feed = openFeed();
  ASSERT_EQ(feed->secretInfoArray().size(), 21u);
  EXPECT_EQ(cachedRows(kHomePageCache), 21u);
  EXPECT_FALSE(feed->isListEnd());
  // Until the end is reached the footer label shows the loading text.
  EXPECT_EQ(feed->noMoreSecretLabel()->text(), "加载中...");

  // Asking for a cell near the end fetches the next page.
  reachNearEnd(*feed);
  settle();
  ASSERT_EQ(feed->secretInfoArray().size(), 41u);
  EXPECT_EQ(cachedRows(kHomePageCache), 41u);
  // The begin id stored with the 41-row list, checked again once the list grows past the limit.
  const int64_t storedBegin = store()->objectForKey(kHomePageBeginIDCache).int64Value();

  reachNearEnd(*feed);
  settle();
  ASSERT_EQ(feed->secretInfoArray().size(), 61u);
  // 61 rows are past the limit: the last short list stays stored.
  EXPECT_EQ(cachedRows(kHomePageCache), 41u);
  EXPECT_EQ(store()->objectForKey(kHomePageBeginIDCache).int64Value(), storedBegin);
  // After the third page the list is at its end and the footer label changes to the no-more text.
  EXPECT_TRUE(feed->isListEnd());
  EXPECT_EQ(feed->noMoreSecretLabel()->text(), "没有更多可加载");

  // At the end nothing more is asked for.
  const size_t calls = server().callsOf("getSecretList").size();
  reachNearEnd(*feed);
  settle();
  EXPECT_EQ(server().callsOf("getSecretList").size(), calls);
}

// Feeds replies straight to the merge step through ProbeFeed, without a server.
TEST_F(FeedsTest, ALaterCopyOfASecretIsDroppedAndAnEmptyFirstPageKeepsTheRows) {
  auto feed = std::make_shared<ProbeFeed>();
  auto secret = [](int64_t id) {
    auto row = std::make_shared<QMSecretInfo>();
    row->setSecretID(id);
    return row;
  };
  // A -1 begin id marks a first page; five rows are enough for the special row, so the list
  // becomes 9, 8, 0, 7, 6, 5.
  feed->mergeRows(-1, 500, 0, {secret(9), secret(8), secret(7), secret(6), secret(5)});
  // A following page of 5, 4, 8: 5 and 8 are already shown and dropped, only 4 is appended.
  feed->mergeRows(500, 0, 0, {secret(5), secret(4), secret(8)});
  std::vector<int64_t> ids;
  for (const auto& row : feed->secretInfoArray()) ids.push_back(row->secretID());
  // The address-book row (id 0) went in at index 2 of the first page.
  EXPECT_EQ(ids, (std::vector<int64_t>{9, 8, 0, 7, 6, 5, 4}));
  // An empty first page leaves the rows in place.
  feed->mergeRows(-1, 0, 0, {});
  // The seven rows, special row included, survive the empty first page.
  EXPECT_EQ(feed->secretInfoArray().size(), 7u);
}

TEST_F(FeedsTest, TransportErrorsToastOnlyOnARefreshAndKeepTheRows) {
  addSecrets(30);
  auto feed = openFeed();
  ASSERT_EQ(feed->secretInfoArray().size(), 21u);
  // The server closes the list call without replying, a transport error.
  qmop::CallScript closed;
  closed.closeWithoutReply = true;
  server().script("getSecretList", closed);

  // A failed next page stays silent and leaves the 21 rows.
  reachNearEnd(*feed);
  settle();
  EXPECT_TRUE(toasts().empty());
  EXPECT_EQ(feed->secretInfoArray().size(), 21u);

  // The same failure on a pull shows the network toast once, and the rows are still kept.
  feed->refreshControl()->pullToRefresh();
  settle();
  EXPECT_EQ(toasts(), std::vector<std::string>{"无法连接网络"});
  EXPECT_EQ(feed->secretInfoArray().size(), 21u);
  // The spinner ends a second after the reply.
  EXPECT_TRUE(feed->refreshControl()->isRefreshing());
  clock_->advance(1);
  EXPECT_FALSE(feed->refreshControl()->isRefreshing());
}

TEST_F(FeedsTest, AnExpiredLoginRemovesTheTokenAndSaysSo) {
  addSecrets(5);
  // The list call answers with status -119, which the feed treats as an expired login.
  qmop::CallScript expired;
  expired.status = -119;
  server().script("getSecretList", expired);
  auto feed = openFeed();
  // The stored fetch token is removed.
  EXPECT_TRUE(store()->objectForKey(kFetchToken).isNil());
  auto alert = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "登录失效");
  EXPECT_EQ(alert->message(), "登录状态已经失效，请重新登录。");
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
  // No rows are shown after the expired reply.
  EXPECT_TRUE(feed->secretInfoArray().empty());
}

TEST_F(FeedsTest, APageAnsweredAfterAPullIsAppendedAndThePullGoesOutAfterIt) {
  // 45 secrets: a first page of 20 plus special row, then a second page of 20.
  addSecrets(45);
  auto feed = openFeed();
  ASSERT_EQ(feed->secretInfoArray().size(), 21u);
  // Held replies stay pending until the test releases them.
  qmop::CallScript held;
  held.hold = true;
  server().script("getSecretList", held);

  reachNearEnd(*feed);
  // Page 2 must be held at the server before its begin id is read.
  ASSERT_TRUE(operator_.http().waitForHeld(1));
  const int64_t pageTwoBegin = lastBeginID();
  ASSERT_GT(pageTwoBegin, 0);
  feed->refreshControl()->pullToRefresh();
  // One request at a time: the pull waits for page 2.
  EXPECT_EQ(server().callsOf("getSecretList").size(), 2u);

  operator_.http().releaseHeld();
  // Page 2 is appended to the old list, giving 41 rows, and the special row stays at index 2.
  waitFor([&] { return feed->secretInfoArray().size() == 41u; });
  EXPECT_EQ(feed->secretInfoArray()[2]->type(), QMSecretTableViewController::kAddressBookRowType);
  ASSERT_TRUE(operator_.http().waitForHeld(1));
  // The pull goes out once page 2 is answered, as a first page with begin id -1.
  EXPECT_EQ(lastBeginID(), -1);

  // Scripts are cleared so the pull's reply comes back normally once released.
  server().clearScripts();
  operator_.http().releaseHeld();
  // The pull's first page replaces the 41 rows with 21, and the stored list follows.
  waitFor([&] { return feed->secretInfoArray().size() == 21u; });
  settle();
  EXPECT_EQ(feed->secretInfoArray().size(), 21u);
  EXPECT_EQ(cachedRows(kHomePageCache), 21u);
}

TEST_F(FeedsTest, TheCachedFirstPageShowsBeforeTheFirstReply) {
  addSecrets(5);
  // The first opening stores five secrets plus the special row.
  openFeed();
  ASSERT_EQ(cachedRows(kHomePageCache), 6u);
  qmop::CallScript held;
  held.hold = true;
  server().script("getSecretList", held);
  // A second feed whose first request is held shows the stored rows before any reply.
  auto feed = std::make_shared<QMAllSecretTableViewController>();
  feed->view();
  EXPECT_EQ(feed->secretInfoArray().size(), 6u);
  // The held request keeps the feed in its fetching state while the cached rows are shown.
  EXPECT_TRUE(feed->isFetching());
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 6);
  // A release sent before the request arrives would not reach it.
  ASSERT_TRUE(operator_.http().waitForHeld(1));
  // Clears the hold and releases the request so nothing stays pending after the test.
  server().clearScripts();
  operator_.http().releaseHeld();
  settle();
}

// --- Friends' feed

TEST_F(FeedsTest, TheFriendsFeedShowsItsPictureWhenEmptyAndDropsGuideItems) {
  // With no secrets, the friends feed's footer is the empty-feed picture.
  auto feed = openFeed<QMFriendSecretTableViewController>();
  EXPECT_TRUE(feed->secretInfoArray().empty());
  auto footer = std::dynamic_pointer_cast<ui::ImageView>(feed->tableView()->tableFooterView());
  ASSERT_TRUE(footer);
  ASSERT_TRUE(footer->image());
  EXPECT_EQ(footer->image()->name(), "friend_no_secret.png");
  const auto request = server().lastRequest<ZARNSecretListReq>("getSecretList");
  ASSERT_TRUE(request);
  // The friends feed asks for list type 1.
  EXPECT_EQ(request->tbe_iType(), 1);

  addSecrets(3);
  // Reloading after secrets exist fills the rows and puts the footer label back in place of the
  // picture.
  feed->reloadSecretList();
  settle();
  EXPECT_EQ(feed->secretInfoArray().size(), 3u);
  EXPECT_EQ(feed->tableView()->tableFooterView(), feed->noMoreSecretLabel());
  // The friends list is stored under its own key; the home cache stays empty.
  EXPECT_EQ(cachedRows(kFriendSecretsCacheKey), 3u);
  EXPECT_EQ(cachedRows(kHomePageCache), 0u);
}

// --- Bubbles

TEST_F(FeedsTest, TheBubbleFollowsTheStoredSequenceAndSkipsRecommendedRows) {
  // The stored guide type before opening, or none, and the bubble type the feed should choose.
  struct Case {
    std::optional<int64_t> stored;
    int32_t currentType;
  };
  // The chain runs none or 0 to 2, 2 to 4, 4 to 1, and 1 to -1, which means no bubble.
  const Case cases[] = {{std::nullopt, 2}, {0, 2}, {2, 4}, {4, 1}, {1, -1}};
  // From the newest: rows 0-1 friends of friends, row 2 the special row, then a recommended friend
  // of a friend, a friend, a nearby secret, a friend of a friend.
  addSecrets(1, 1);
  addSecrets(1, 2, "上海");
  addSecrets(1, 0);
  addSecrets(1, 1, "推荐");
  addSecrets(2, 1);
  // Each case stores its guide type and opens a new feed that reads it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << (c.stored ? *c.stored : -99));
    if (c.stored)
      store()->setObjectForever(ns::Value(*c.stored), kPreviosGuideType);
    else
      store()->removeObjectForKey(kPreviosGuideType);
    auto feed = openFeed();
    // The special row here has type -200; the recommended row shows type 1 at index 3.
    ASSERT_EQ(types(*feed), (std::vector<int32_t>{1, 1, -200, 1, 0, 2, 1}));
    EXPECT_EQ(feed->currentType(), c.currentType);
    EXPECT_EQ(feed->isFirstGuideCell(), c.currentType == -1);
    // Type 2 points at the nearby row 5, type 4 at the friend row 4, type 1 at row 6, skipping the
    // recommended row 3; -1 has no index and counts as the first guide cell.
    const uint64_t expected = c.currentType == 2 ? 5u : c.currentType == 4 ? 4u : c.currentType == 1 ? 6u
                                                                                : QMAllSecretTableViewController::kNoGuideIndex;
    EXPECT_EQ(feed->guideIndex(), expected);
  }
}

// --- Cards

TEST_F(FeedsTest, ACardShowsRelationPictureTextBandAndCounts) {
  // Secret type, colour id and counts in, and the relation text, pictures and count texts expected
  // on the card.
  struct Case {
    int32_t type;
    int32_t colorID;
    int32_t comments;
    int32_t likes;
    const char* relation;
    const char* icon;
    const char* picture;
    const char* commentText;
    const char* likeText;
  };
  // Colour ids 0 and 16 fall back to picture l1.jpg; counts of 1000 and up show as 1k+ or 2k+, 999
  // and less as they are; type 2 shows the local city with the location icon.
  const Case cases[] = {
      {0, 3, 999, 0, "朋友", "relation_friend.png", "l3.jpg", "999", "0"},
      {4, 15, 1000, 1999, "朋友", "relation_friend.png", "l15.jpg", "1k+", "1k+"},
      {1, 0, 2500, 2000, "朋友的朋友", "relation_friend.png", "l1.jpg", "2k+", "2k+"},
      {2, 16, 7, 12, "杭州", "relation_location.png", "l1.jpg", "7", "12"},
  };
  auto feed = std::make_shared<QMAllSecretTableViewController>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relation);
    QMHomePageCell::staticClass();
    QMBackgroundChangeView::staticClass();
    STLabel::staticClass();
    LKBurstButton::staticClass();
    // The feed owns the nib; its first object must be the home-page cell.
    auto objects = ui::Nib::loadNibNamed(QMHomePageCell::kNibName, feed);
    ASSERT_FALSE(objects.empty());
    auto cell = std::dynamic_pointer_cast<QMHomePageCell>(objects.front());
    ASSERT_TRUE(cell);
    auto secret = std::make_shared<QMSecretInfo>();
    secret->setType(c.type);
    secret->setColorID(c.colorID);
    secret->setCommentCount(c.comments);
    secret->setFavorCount(c.likes);
    secret->setLocalCity(std::string("杭州"));
    // The picture URL has nothing behind it, so the background is the colour picture.
    secret->setPictureURL(operator_.baseURL() + "/missing.jpg");
    secret->setContent(std::string("今天终于鼓起勇气，把藏了三年的话说出口。"));
    // Row 4 and the feed are handed in, and counts use the shortened style.
    cell->fillWithSecret(secret, ui::IndexPath::indexPathForRow(4, 0), feed, QMHomePageCell::CountStyle::Shortened);
    EXPECT_EQ(cell->originLabel()->text(), c.relation);
    ASSERT_TRUE(cell->relationImageView()->image());
    EXPECT_EQ(cell->relationImageView()->image()->name(), c.icon);
    ASSERT_TRUE(cell->backgroundImageView()->image());
    EXPECT_EQ(cell->backgroundImageView()->image()->name(), c.picture);
    EXPECT_EQ(cell->commentCountLabel()->text(), c.commentText);
    EXPECT_EQ(cell->likeCountLabel()->text(), c.likeText);
    // The cell keeps the colour id as given, even when the picture fell back.
    EXPECT_EQ(cell->imageID(), c.colorID);
    EXPECT_EQ(cell->indexPath()->row, 4);
    EXPECT_EQ(cell->homePageController(), feed);
    // The band holds the text plus 50 points and ends 50 points above the card's bottom.
    const gfx::Rect band = cell->buttonBackgroundView()->frame();
    EXPECT_EQ(band.size.height, cell->contentLabel()->getAttributedStringHeight() + 50);
    EXPECT_EQ(band.origin.y + band.size.height, 370 - 50);
    // The background view fills the card from the top down to the band.
    EXPECT_EQ(cell->backgroundChangeView()->frame().size.height, band.origin.y);
  }
  settle();
}

TEST_F(FeedsTest, TappingASecretOpensItsSheetAndDeletingDropsTheRowAtOnce) {
  // Six secrets plus the special row give seven rows once the app has launched.
  addSecrets(6);
  launch();
  settle();
  auto feed = home()->allSecretController();
  ASSERT_EQ(feed->secretInfoArray().size(), 7u);
  const auto secret = feed->secretInfoArray()[3];
  // Selecting a secret's row opens one sheet with that secret, this feed, and row 3 as the row to
  // remove, keyboard hidden.
  feed->tableViewDidSelectRowAtIndexPath(*feed->tableView(), ui::IndexPath::indexPathForRow(3, 0));
  auto opened = sheets();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->secretInfo(), secret);
  EXPECT_EQ(opened[0]->homeController(), feed);
  EXPECT_EQ(opened[0]->removeIndexPath()->row, 3);
  EXPECT_FALSE(opened[0]->isShowKeyboard());
  // The special row opens nothing.
  feed->tableViewDidSelectRowAtIndexPath(*feed->tableView(), ui::IndexPath::indexPathForRow(2, 0));
  EXPECT_EQ(sheets().size(), 1u);

  // Deleting removes the row from the list and the table at once.
  feed->deleteSecretWithIndexPath(ui::IndexPath::indexPathForRow(3, 0));
  EXPECT_EQ(feed->secretInfoArray().size(), 6u);
  EXPECT_EQ(feed->tableView()->numberOfRowsInSection(0), 6);
  // The cache is not touched.
  EXPECT_EQ(cachedRows(kHomePageCache), 7u);
  settle();
  // The removal request reaches the server after the deletion.
  auto removal = server().lastRequest<ZARNRemoveSecretReq>("removeSecret");
  ASSERT_TRUE(removal);
}

}  // namespace
}  // namespace qmtest
