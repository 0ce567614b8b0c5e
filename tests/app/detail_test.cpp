// The secret detail sheet: how it is built from the secret (relation label, picture, counts), the
// parallax header and the text fade, closing by a tap at the top, liking and the detail reply,
// the action panel (swipes, share, report, delete or remove from a feed and from a remote
// notification) and the detail guide's sequence.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/global/qm_vendor_entry.h"
#include "src/card/qm_home_page_cell.h"
#include "src/contacts/qm_contacts_list_view_controller.h"
#include "src/homepage/qm_secret_table_view_controller.h"
#include "src/postsecret/qm_sns_view.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/uikit/bs_bottom_sheet.h"
#include "tests/app/detail_fixture.h"

namespace qmtest {
namespace {

// Each kind of secret picks a label text and icon. Kinds 0 and 4 both read as a friend, kind 2
// shows the secret's local city, and kind 3 gets empty text and no icon at all.
TEST_F(DetailTest, TheRelationLabelFollowsTheSecretsKind) {
  struct Case {
    int32_t type;
    const char* text;
    const char* icon;
  };
  const Case cases[] = {{0, "朋友", "relation_friend.png"},
                        {4, "朋友", "relation_friend.png"},
                        {1, "朋友的朋友", "relation_friend.png"},
                        {2, "杭州", "relation_location.png"},
                        {3, "", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto info = secret(c.type);
    // The city is set in every case, so only the kind that reads it (2) shows "杭州". The others
    // prove they ignore it.
    info->setLocalCity(std::string("杭州"));
    auto sheet = presentOverRecorder(info);
    EXPECT_EQ(sheet->originLabel()->text(), c.text);
    auto icon = sheet->relationImageView()->image();
    if (c.icon) {
      ASSERT_TRUE(icon);
      EXPECT_EQ(icon->name(), c.icon);
    } else {
      EXPECT_FALSE(icon);
    }
    // The label and icon frames are checked for every kind, so their layout does not depend on the
    // relation chosen.
    EXPECT_EQ(sheet->originLabel()->frame(), (gfx::Rect{32, 25, 126, 21}));
    EXPECT_EQ(sheet->relationImageView()->frame(), (gfx::Rect{11, 27, 16, 16}));
  }
}

TEST_F(DetailTest, ABuiltInBackgroundShowsAtOnceAndAPhotoLoadsOverThePlaceholder) {
  // Ids 15 and 1 name their own background. Ids 0 and 16 lie outside that range and fall back to
  // the first background, "l1.jpg".
  const std::pair<int32_t, const char*> cases[] = {{15, "l15.jpg"}, {1, "l1.jpg"}, {0, "l1.jpg"}, {16, "l1.jpg"}};
  std::shared_ptr<QMPostDetailViewController> sheet;
  for (const auto& [colorID, name] : cases) {
    SCOPED_TRACE(colorID);
    auto info = secret(0, colorID);
    info->setPictureURL(std::string("http://127.0.0.1:9/none.jpg"));
    sheet = presentOverRecorder(info);
    // The built-in background is checked straight after presenting, before any settle, so it is
    // set synchronously while the photo is still pending.
    ASSERT_TRUE(sheet->backImageView()->image());
    EXPECT_EQ(sheet->backImageView()->image()->name(), name);
    EXPECT_EQ(sheet->backImageView()->superview(), sheet->headerView());
  }
  // The photo that never came leaves the placeholder.
  settle();
  // Only the last sheet (colour 16, placeholder "l1.jpg") is checked after settling, and its
  // placeholder is still in place.
  EXPECT_EQ(sheet->backImageView()->image()->name(), "l1.jpg");
}

TEST_F(DetailTest, CountsAreShortenedFromAThousandAndNegativesShowAsNought) {
  // Counts below a thousand show as they are. From a thousand they show whole thousands rounded
  // down: 2500 gives "2k+", not "3k+". A negative count shows "0".
  const std::pair<int32_t, const char*> cases[] = {{999, "999"}, {1000, "1k+"}, {2500, "2k+"}, {-3, "0"}};
  for (const auto& [count, text] : cases) {
    SCOPED_TRACE(count);
    auto info = secret(0);
    info->setFavorCount(count);
    info->setCommentCount(count);
    auto sheet = presentOverRecorder(info);
    EXPECT_EQ(sheet->likeCountLabel()->text(), text);
    EXPECT_EQ(sheet->commentCountLabel()->text(), text);
    // The clamp also writes back into the secret: after presenting -3, both of the secret's counts
    // are no longer negative.
    EXPECT_GE(info->favorCount(), 0);
    EXPECT_GE(info->commentCount(), 0);
    if (count >= 0) {
      // setIsLikeCount formats its value the same way as the initial display. Negatives are
      // skipped because this setter is not the place they are checked.
      sheet->setIsLikeCount(count);
      EXPECT_EQ(sheet->likeCountLabel()->text(), text);
    }
  }
}

TEST_F(DetailTest, TheHeaderFollowsTheTableAndTheTextFadesAsItRises) {
  auto sheet = presentOverRecorder(secret(0));
  auto table = sheet->commentTableView();
  ASSERT_TRUE(table);
  // The table's top inset of 256 is the room left for the header; offsets below are measured
  // against it.
  EXPECT_EQ(table->contentInset().top, 256);
  EXPECT_EQ(sheet->backButton()->frame(), (gfx::Rect{260, 10, 60, 60}));
  struct Case {
    double offset;
    double headerY;
    double pictureY;
  };
  // The header moves one-for-one with the table once the offset passes -256. For example, -158 is
  // 98 points past it, so the header sits at -98. It clamps at -196 (offset -60) and at 0 above
  // -256. The picture moves at about half that rate, reaching 50 and then 100.
  const Case cases[] = {{-400, 0, 0}, {-256, 0, 0}, {-158, -98, 50}, {-60, -196, 100}, {0, -196, 100}, {200, -196, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    table->setContentOffset({0, c.offset});
    EXPECT_DOUBLE_EQ(sheet->headerView()->frame().origin.y, c.headerY);
    EXPECT_DOUBLE_EQ(sheet->backImageView()->frame().origin.y, c.pictureY);
  }
  // Text alpha falls linearly over the top 320 points of offset: -320 gives 1, -160 gives 0.5
  // (160/320), and 0 gives 0.
  const std::pair<double, double> fades[] = {{-320, 1}, {-160, 0.5}, {0, 0}};
  for (const auto& [offset, alpha] : fades) {
    table->setContentOffset({0, offset});
    EXPECT_DOUBLE_EQ(sheet->contentLabel()->alpha(), alpha) << offset;
  }
  // Once the header has left its view it no longer follows.
  sheet->headerView()->removeFromSuperview();
  // Before this line the header sat at -196 from offset 0. An offset of -256 would normally bring
  // it back to 0, but once it is detached it keeps -196.
  table->setContentOffset({0, -256});
  EXPECT_DOUBLE_EQ(sheet->headerView()->frame().origin.y, -196);
}

TEST_F(DetailTest, ATapAtTheTopClosesTheSheetAndTellsTheOpenerElseItScrollsThere) {
  auto sheet = presentOverRecorder(secret(0));
  finishAnimations();
  auto table = sheet->commentTableView();
  const int before = opener_->appearances;

  // -200 is not the top, so the first tap only scrolls to -320. The sheet stays, the opener sees
  // no appearance, and no count notification is posted.
  table->setContentOffset({0, -200});
  sheet->moveToTop();
  finishAnimations();
  EXPECT_EQ(table->contentOffset().y, -320);
  EXPECT_TRUE(isShown(sheet));
  EXPECT_EQ(opener_->appearances, before);
  EXPECT_EQ(countPosts_, 0);

  // With the panel open only the panel closes.
  sheet->operationAction();
  finishAnimations();
  ASSERT_TRUE(panel(*sheet));
  sheet->moveToTop();
  finishAnimations();
  EXPECT_FALSE(panel(*sheet));
  EXPECT_TRUE(isShown(sheet));
  EXPECT_EQ(countPosts_, 0);

  // Only this third tap, at the top with no panel, closes the sheet. The opener then gets exactly
  // one viewWillAppear and one count notification is posted.
  sheet->moveToTop();
  finishAnimations();
  EXPECT_FALSE(isShown(sheet));
  EXPECT_EQ(opener_->appearances, before + 1);
  EXPECT_EQ(countPosts_, 1);
}

TEST_F(DetailTest, LikeThenUnlikeReturnsTheCountAndTheFeedRowShowsTheState) {
  auto sheet = openFirstRow();
  ASSERT_TRUE(sheet);
  settle();
  auto row = feed_->secretInfoArray()[0];
  // The sheet holds the feed row's own secret object, so a like in the sheet shows on the row
  // without any copying.
  EXPECT_EQ(row, sheet->secretInfo());
  const int32_t before = sheet->isLikeCount();
  // Each feed secret is seeded with five likers, so the count starts at 5.
  EXPECT_EQ(before, 5);

  tap(sheet->likeButton());
  EXPECT_TRUE(bursting(*sheet->likeButton()));
  EXPECT_EQ(sheet->likeCountLabel()->text(), "6");
  EXPECT_TRUE(row->isFavor());
  EXPECT_EQ(row->favorCount(), 6);
  EXPECT_EQ(sheet->likeButton()->imageForState(ui::UIControlStateNormal)->name(), "like_press_icon.png");
  settle();
  auto liked = server().lastRequest<ZARNPostFavorReq>("postFavor");
  ASSERT_TRUE(liked);
  // Op 0 is a like and op 1 an unlike. The request names the secret and its author, taken from the
  // row.
  EXPECT_EQ(liked->tbe_iOp(), 0);
  EXPECT_EQ(liked->tbe_iType(), 0);
  EXPECT_EQ(liked->tbe_lId(), row->secretID());
  EXPECT_EQ(liked->tbe_lFavoredId(), row->userID());

  // The second tap waits for the first like's animation to finish, so the burst check that follows
  // sees the unlike alone.
  finishAnimations();
  tap(sheet->likeButton());
  EXPECT_FALSE(bursting(*sheet->likeButton()));
  EXPECT_EQ(sheet->likeCountLabel()->text(), "5");
  EXPECT_EQ(row->favorCount(), before);
  // The first background is the lightest: its heart is grey.
  EXPECT_EQ(sheet->likeButton()->imageForState(ui::UIControlStateNormal)->name(), "like_nomal_gray.png");
  settle();
  EXPECT_EQ(server().lastRequest<ZARNPostFavorReq>("postFavor")->tbe_iOp(), 1);

  tap(sheet->likeButton());
  // After a third tap likes the secret again, buttonTouchAction and the animations leave the feed
  // cell itself showing 6 and liked.
  sheet->buttonTouchAction();
  finishAnimations();
  auto cell = std::dynamic_pointer_cast<QMHomePageCell>(
      feed_->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->likeCountLabel()->text(), "6");
  EXPECT_TRUE(cell->isLike());
}

TEST_F(DetailTest, TheDetailReplyRewritesTheCountsButNotWhatALikeStartsFrom) {
  auto info = secret(0);
  qmop::OperatorServer::Secret s;
  s.authorID = kAuthor;
  s.content = "一个秘密";
  for (int like = 0; like < 7; ++like) s.likedBy.insert(3000 + like);
  info->setSecretID(server().addSecret(s));
  qmop::OperatorServer::Comment comment;
  comment.secretID = info->secretID();
  comment.authorID = 900;
  comment.content = "评论";
  server().addComment(comment);
  // The secret arrives claiming 3 likes and no comments, while the server holds 7 likes and one
  // comment. The display starts from the local numbers.
  info->setFavorCount(3);
  info->setCommentCount(0);

  auto sheet = presentOverRecorder(info);
  EXPECT_EQ(sheet->likeCountLabel()->text(), "3");
  settle();
  EXPECT_EQ(sheet->likeCountLabel()->text(), "7");
  EXPECT_EQ(sheet->commentCountLabel()->text(), "1");
  EXPECT_EQ(info->favorCount(), 7);
  EXPECT_EQ(info->commentCount(), 1);
  EXPECT_EQ(sheet->favNum(), 7);
  EXPECT_EQ(sheet->commentNum(), 1);
  // The reply rewrites favNum, commentNum and the secret's counts, but isLikeCount keeps the 3 it
  // was opened with. A like then gives 3+1 = 4, not 8, and that 4 overwrites the secret's 7.
  EXPECT_EQ(sheet->isLikeCount(), 3);
  sheet->favorPost();
  EXPECT_EQ(sheet->likeCountLabel()->text(), "4");
  EXPECT_EQ(info->favorCount(), 4);
}

TEST_F(DetailTest, UnlikingAtNoLikesStaysAtNought) {
  auto info = secret(0);
  info->setIsFavor(true);
  auto sheet = presentOverRecorder(info);
  // The secret is marked liked with no like count set, so favorPost unlikes it. The count stays at
  // 0 instead of going to -1.
  sheet->favorPost();
  EXPECT_EQ(sheet->isLikeCount(), 0);
  EXPECT_EQ(sheet->likeCountLabel()->text(), "0");
  EXPECT_EQ(info->favorCount(), 0);
  EXPECT_FALSE(info->isFavor());
  // Colour 2 is not the lightest background, so the unliked heart is the normal icon rather than
  // the grey one checked in the like test.
  EXPECT_EQ(sheet->likeButton()->imageForState(ui::UIControlStateNormal)->name(), "like_normal_icon.png");
}

TEST_F(DetailTest, SwipesOpenThePanelOnceAndCloseIt) {
  auto sheet = presentOverRecorder(secret(4));
  finishAnimations();
  sheet->swipeAction(ui::UISwipeGestureRecognizerDirectionLeft);
  finishAnimations();
  auto open = panel(*sheet);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->superview(), sheet->headerView());
  // For this kind-4 secret the panel reports isWriter.
  EXPECT_TRUE(open->isWriter());
  EXPECT_TRUE(sheet->isShow());
  EXPECT_TRUE(sheet->contentLabel()->isHidden());
  // Opening the panel hides the text and keeps a capture of the screen. Share later hands out this
  // same capture.
  EXPECT_TRUE(sheet->screenCaptureImage());
  // A second left swipe while the panel is open must not add another panel: the same object is
  // still found.
  sheet->swipeAction(ui::UISwipeGestureRecognizerDirectionLeft);
  finishAnimations();
  EXPECT_EQ(panel(*sheet), open);

  sheet->swipeAction(ui::UISwipeGestureRecognizerDirectionRight);
  finishAnimations();
  EXPECT_FALSE(panel(*sheet));
  EXPECT_FALSE(sheet->isShow());
  EXPECT_FALSE(sheet->contentLabel()->isHidden());
  EXPECT_EQ(sheet->contentLabel()->alpha(), 1);

  // A swipe down brings the whole header back into view.
  sheet->commentTableView()->setContentOffset({0, -100});
  sheet->swipeAction(ui::UISwipeGestureRecognizerDirectionDown);
  // No animations are finished here, so the down swipe sets the offset to -320 at once.
  EXPECT_EQ(sheet->commentTableView()->contentOffset().y, -320);
}

TEST_F(DetailTest, HoldingThePictureHidesEverythingOverIt) {
  auto sheet = presentOverRecorder(secret(0));
  const std::vector<ui::ViewPtr> parts = {sheet->contentLabel(),  sheet->originLabel(),
                                          sheet->relationImageView(), sheet->backButton(),
                                          sheet->buttonBackgroundView(), sheet->backgroundChangeView()};
  // Began and Ended alone drive the hiding: every one of the six overlays goes to alpha 0 and
  // comes back to 1.
  sheet->longPressAction(ui::GestureRecognizerState::Began);
  finishAnimations();
  for (const auto& part : parts) EXPECT_EQ(part->alpha(), 0);
  sheet->longPressAction(ui::GestureRecognizerState::Ended);
  finishAnimations();
  for (const auto& part : parts) EXPECT_EQ(part->alpha(), 1);
  // The area that reacts to the hold is 320×280, starting at the header's top-left corner.
  EXPECT_EQ(sheet->longPressView()->frame(), (gfx::Rect{0, 0, 320, 280}));
}

TEST_F(DetailTest, ShareHandsTheSheetTheHeadersPictureAndTheSecret) {
  auto sheet = openFirstRow();
  ASSERT_TRUE(sheet);
  choose(*sheet, QMMoreFunctionView::kShare);
  std::shared_ptr<QMSNSView> share;
  // The share view is looked for among the feed navigation controller's subviews, and the last
  // match wins.
  for (const auto& view : feed_->navigationController()->view()->subviews())
    if (auto found = std::dynamic_pointer_cast<QMSNSView>(view)) share = found;
  ASSERT_TRUE(share);
  ASSERT_TRUE(share->image());
  EXPECT_EQ(share->image(), sheet->screenCaptureImage());
  // The image is the 320×320 screen capture and the thumbnail is half its size, 160×160.
  EXPECT_EQ(share->image()->size(), (gfx::Size{320, 320}));
  ASSERT_TRUE(share->thumbImage());
  EXPECT_EQ(share->thumbImage()->size(), (gfx::Size{160, 160}));
  EXPECT_EQ(share->content(), sheet->secretInfo()->content().value_or(""));
  EXPECT_EQ(share->secretID(), sheet->secretInfo()->secretID());
  EXPECT_EQ(share->currentController(), std::static_pointer_cast<ui::ViewController>(sheet));
  const auto events = QMAnalytics::recordedEvents();
  // A share from the detail sheet records only its own event. The card's share event must stay at
  // zero.
  EXPECT_EQ(std::count(events.begin(), events.end(), "click_share_btn"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "2250_click_share_btn"), 0) << "the card's count";
}

TEST_F(DetailTest, ReportSaysSoAtOnceAndSendsTheSecretAndItsAuthor) {
  auto sheet = presentOverRecorder(secret(0));
  choose(*sheet, QMMoreFunctionView::kReport);
  // The toast appears before settle, so it does not wait for the server. The sheet also stays
  // open.
  EXPECT_EQ(toasts(), std::vector<std::string>{"举报成功"});
  EXPECT_TRUE(isShown(sheet));
  settle();
  auto report = server().lastRequest<ZARNPostReportReq>("postReport");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->tbe_iType(), 0);
  EXPECT_EQ(report->tbe_lSId(), 1234);
  EXPECT_EQ(report->tbe_lReportedId(), kAuthor);
}

// The picker controller presents, in its navigation controller, or none.
std::shared_ptr<QMContactsListViewController> presentedPicker(const std::shared_ptr<ui::ViewController>& controller) {
  // Returns the contacts list only when the controller has presented a navigation controller whose
  // top is that list. Otherwise it returns null.
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(controller->presentedViewController());
  return navigation ? std::dynamic_pointer_cast<QMContactsListViewController>(navigation->topViewController()) : nullptr;
}

TEST_F(DetailTest, AtTaExplainsItselfOnceAndTheOpenerPresentsThePickerThenTheSheetDoes) {
  // The address book must be authorized with entries, or @Ta takes the refusal path tested at the
  // end.
  fillAddressBook(dev::AuthorizationStatus::Authorized, 2);
  // The sheet lies over one screen and was opened for another, so who presents shows.
  auto beneath = std::make_shared<RecordingOpener>();
  auto opener = std::make_shared<RecordingOpener>();
  auto info = secret(0);
  auto sheet = std::make_shared<QMPostDetailViewController>(QMPostDetailViewController::kNibName, info, std::nullopt);
  sheet->setHomeController(opener);
  BSBottomSheet::presentSheetViewController(beneath, sheet);
  finishAnimations();

  // The first @Ta shows the explanation, records that it has been seen, and presents nothing yet.
  choose(*sheet, QMMoreFunctionView::kAtTA);
  auto tip = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title(), "@Ta功能");
  EXPECT_EQ(tip->message(), "让你以匿名的方式，提醒通讯录好友查看该条秘密，被@的好友会收到一条提醒，但不知道具体是谁提醒的。");
  EXPECT_EQ(tip->buttonTitleAtIndex(0), "知道了");
  EXPECT_TRUE(QMDatabaseOperator::defaultOperator()->objectForKey(kAtTATipKey).boolValue());
  EXPECT_FALSE(presentedPicker(opener));
  // The login alert's button leads nowhere.
  ui::AlertView expired("登录失效", "登录状态已经失效，请重新登录。", nullptr, "知道了");
  expired.setTag(QMPostDetailViewController::kLoginExpiredTag);
  // A click on the login-expired alert, matched by its tag, must not present the picker.
  sheet->alertViewClickedButtonAtIndex(expired, 0);
  EXPECT_FALSE(presentedPicker(opener));

  // Dismissing the explanation presents the picker from the home controller, not from the screen
  // beneath. The picker carries the secret's id and text.
  tip->pressButton(0);
  finishAnimations();
  auto picker = presentedPicker(opener);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->secretID(), 1234);
  EXPECT_EQ(picker->secretContent(), "一个秘密");
  EXPECT_FALSE(presentedPicker(beneath));

  const size_t alerts = ui::AlertView::visibleAlertViews().size();
  // Since the tip is stored as seen, the second @Ta adds no alert. This time the picker is
  // presented from the screen beneath the sheet.
  choose(*sheet, QMMoreFunctionView::kAtTA);
  finishAnimations();
  EXPECT_EQ(ui::AlertView::visibleAlertViews().size(), alerts);
  EXPECT_TRUE(presentedPicker(beneath));

  // Refused access says so and opens nothing.
  beneath->presentedViewController()->dismissViewControllerAnimated(false);
  fillAddressBook(dev::AuthorizationStatus::Denied, 0);
  choose(*sheet, QMMoreFunctionView::kAtTA);
  finishAnimations();
  auto refused = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->title(), "访问通讯录失败");
  EXPECT_FALSE(presentedPicker(beneath));
}

TEST_F(DetailTest, DeleteFromAFeedsSheetHandsTheFeedItsRow) {
  auto sheet = openFirstRow();
  ASSERT_TRUE(sheet);
  // The feed drops the row before settle, while the sheet is closing. Only one removeSecret
  // reaches the server, so the sheet and the feed do not both send it.
  const size_t rows = feed_->secretInfoArray().size();
  const int64_t id = sheet->secretInfo()->secretID();
  choose(*sheet, QMMoreFunctionView::kRemove);
  finishAnimations();
  EXPECT_FALSE(isShown(sheet));
  EXPECT_EQ(feed_->secretInfoArray().size(), rows - 1);
  settle();
  auto removal = server().lastRequest<ZARNRemoveSecretReq>("removeSecret");
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->tbe_lSId(), id);
  EXPECT_EQ(server().callsOf("removeSecret").size(), 1u);
}

TEST_F(DetailTest, ARefilledSheetShowsTheNewSecretAndLikesItFromItsOwnCount) {
  auto sheet = openFirstRow();
  ASSERT_TRUE(sheet);
  settle();
  auto row = feed_->secretInfoArray()[0];
  const int32_t rowLikes = row->favorCount();
  const bool rowLiked = row->isFavor();

  auto refill = secret(1);
  refill->setSecretID(4321);
  refill->setContent(std::string("另一个秘密"));
  refill->setFavorCount(9);
  refill->setIsFavor(true);
  // setSecretInfo redraws the sheet from the new secret: text, relation, count and heart. The
  // relation must match what a feed cell would show.
  sheet->setSecretInfo(refill);
  EXPECT_EQ(sheet->contentLabel()->outlineText(), "另一个秘密");
  EXPECT_EQ(sheet->originLabel()->text(), QMHomePageCell::relationOf(*refill).text);
  EXPECT_EQ(sheet->likeCountLabel()->text(), "9");
  EXPECT_EQ(sheet->likeButton()->imageForState(ui::UIControlStateNormal)->name(), "like_press_icon.png");

  tap(sheet->likeButton());
  // The unlike counts down from the new secret's own 9 to 8. The feed row's count and state stay
  // as they were.
  EXPECT_EQ(sheet->likeCountLabel()->text(), "8");
  EXPECT_EQ(refill->favorCount(), 8);
  EXPECT_FALSE(refill->isFavor());
  EXPECT_EQ(row->favorCount(), rowLikes);
  EXPECT_EQ(row->isFavor(), rowLiked);
  settle();
  auto unliked = server().lastRequest<ZARNPostFavorReq>("postFavor");
  ASSERT_TRUE(unliked);
  EXPECT_EQ(unliked->tbe_iOp(), 1);
  EXPECT_EQ(unliked->tbe_lId(), 4321);
}

TEST_F(DetailTest, DeleteWithoutARowAsksTheServerItselfAndLeavesTheFeedAlone) {
  // Refilled by a remote notification: the feed's sheet loses its row.
  auto sheet = openFirstRow();
  ASSERT_TRUE(sheet);
  const size_t rows = feed_->secretInfoArray().size();
  auto refill = secret(1);
  refill->setSecretID(4321);
  refill->setUserID(77);
  sheet->setSecretInfo(refill);
  // Clearing the index path leaves the sheet with no row, so delete asks the server itself, using
  // the refill's secret id and its user 77, and the feed keeps all its rows.
  sheet->setRemoveIndexPath(std::nullopt);
  choose(*sheet, QMMoreFunctionView::kRemove);
  finishAnimations();
  EXPECT_FALSE(isShown(sheet));
  EXPECT_EQ(feed_->secretInfoArray().size(), rows);
  settle();
  auto removal = server().lastRequest<ZARNRemoveSecretReq>("removeSecret");
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->tbe_lSId(), 4321);
  EXPECT_EQ(removal->tbe_lUId(), 77);

  // Opened over another screen from a notification.
  auto other = presentOverRecorder(secret(0));
  choose(*other, QMMoreFunctionView::kRemove);
  finishAnimations();
  EXPECT_FALSE(isShown(other));
  // A freshly presented recorder has no appearances, so the single one comes from this sheet
  // closing after the delete.
  EXPECT_EQ(opener_->appearances, 1);
  settle();
  EXPECT_EQ(server().lastRequest<ZARNRemoveSecretReq>("removeSecret")->tbe_lSId(), 1234);
  EXPECT_EQ(server().lastRequest<ZARNRemoveSecretReq>("removeSecret")->tbe_lUId(), kAuthor);
}

TEST_F(DetailTest, TheGuideSequenceRunsLikeThenCommentsThenStops) {
  struct Case {
    std::optional<int32_t> stored;
    bool comments;
    bool keyboard;
    int32_t previousType;
    bool shown;
  };
  const Case cases[] = {
      {std::nullopt, false, false, 10, true}, {0, false, false, 10, true},  {10, false, false, 11, false},
      {10, true, false, 11, true},            {11, true, false, -1, false}, {7, true, false, -1, true},
      {std::nullopt, false, true, 10, false},
  };
  qmop::OperatorServer::Secret s;
  s.authorID = kAuthor;
  s.content = "没有评论的秘密";
  // Two server secrets by the same author; only the second gets a comment, and that comment
  // decides whether the step-10 cases show a guide.
  const int64_t bare = server().addSecret(s);
  s.content = "有评论的秘密";
  const int64_t discussed = server().addSecret(s);
  qmop::OperatorServer::Comment comment;
  comment.secretID = discussed;
  comment.authorID = 900;
  comment.content = "评论";
  server().addComment(comment);

  for (const Case& c : cases) {
    // -100 in the trace marks a case with no stored step.
    SCOPED_TRACE(testing::Message() << c.stored.value_or(-100) << " " << c.comments << " " << c.keyboard);
    if (c.stored) {
      store()->setObjectForever(ns::Value(int64_t{*c.stored}), kDetailPreviousGuideType);
    } else {
      store()->removeObjectForKey(kDetailPreviousGuideType);
    }
    auto info = secret(0);
    info->setSecretID(c.comments ? discussed : bare);
    auto sheet = std::make_shared<QMPostDetailViewController>(QMPostDetailViewController::kNibName, info, std::nullopt);
    opener_ = std::make_shared<RecordingOpener>();
    sheet->setHomeController(opener_);
    // The keyboard flag is set before presenting, since the guide is decided as the sheet opens.
    sheet->setIsShowKeyboard(c.keyboard);
    BSBottomSheet::presentSheetViewController(opener_, sheet);
    // Settling lets the server reply with the comment count arrive before previousType and
    // isFirstGuide are checked.
    settle();
    EXPECT_EQ(sheet->previousType(), c.previousType);
    // A stored step the sequence does not know stops it as if a guide had been shown.
    EXPECT_EQ(sheet->isFirstGuide(), c.shown);
  }
}

}  // namespace
}  // namespace qmtest
