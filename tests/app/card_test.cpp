// The secret card: the like count's texts, liking and unliking (the secret and the server), the
// action panel opened and closed by the more button, swipes, the comment button and the list,
// its labels, and the four actions; the gradient over the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/graphics/recording_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib.h"
#include "platform/ui/window.h"
#include "src/global/qm_server_hosts.h"
#include "src/global/qm_vendor_entry.h"
#include "src/card/qm_home_page_cell.h"
#include "src/contacts/qm_at_ta_opener.h"
#include "src/contacts/qm_contacts_list_view_controller.h"
#include "src/homepage/qm_secret_table_view_controller.h"
#include "src/postsecret/qm_sns_view.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/uikit/lk_burst_button.h"
#include "src/uikit/st_label.h"
#include "tests/app/launch_fixture.h"

namespace qmtest {
namespace {

// The author of every secret built here; the report test expects it as the reported id.
constexpr int64_t kAuthor = 100;

class CardTest : public LaunchTest {
 protected:
  // Every card test starts signed in, with no contacts and access refused, and with no recorded
  // events.
  CardTest() {
    signIn();
    // Refused address-book access: no declaration lies over the feed.
    fillAddressBook(dev::AuthorizationStatus::Denied, 0);
    QMAnalytics::resetForTesting();
  }

  // A card from the nib, filled for list.
  static std::shared_ptr<QMHomePageCell> card(const std::shared_ptr<QMSecretInfo>& secret,
                                              const std::shared_ptr<ui::ViewController>& list) {
    QMHomePageCell::staticClass();
    QMBackgroundChangeView::staticClass();
    STLabel::staticClass();
    LKBurstButton::staticClass();
    // Loads the card's nib with the list as owner. The result is null if the nib yields nothing or
    // its first object is not a card.
    auto objects = ui::Nib::loadNibNamed(QMHomePageCell::kNibName, list);
    auto cell = objects.empty() ? nullptr : std::dynamic_pointer_cast<QMHomePageCell>(objects.front());
    // Fills the card for row 0 of section 0, with like counts in the shortened style.
    if (cell) cell->fillWithSecret(secret, ui::IndexPath::indexPathForRow(0, 0), list,
                                   QMHomePageCell::CountStyle::Shortened);
    return cell;
  }
  // Builds a secret with id 1234 by kAuthor, color 2 and fixed content, with the given type, like
  // count and liked flag.
  static std::shared_ptr<QMSecretInfo> secret(int32_t type, int32_t likes, bool liked) {
    auto info = std::make_shared<QMSecretInfo>();
    info->setSecretID(1234);
    info->setUserID(kAuthor);
    info->setType(type);
    info->setColorID(2);
    info->setFavorCount(likes);
    info->setIsFavor(liked);
    info->setContent(std::string("一个秘密"));
    return info;
  }
  // The application launched on a feed of three secrets; the first card on screen.
  std::shared_ptr<QMHomePageCell> firstCardOnScreen() {
    // Three server secrets by authors 100 to 102, with colors 1 to 3.
    for (int i = 0; i < 3; ++i) {
      qmop::OperatorServer::Secret s;
      s.authorID = kAuthor + i;
      s.colorID = 1 + i;
      s.content = "秘密 " + std::to_string(i);
      server().addSecret(s);
    }
    launch();
    // Lets the feed load, so row 0 has a card on screen.
    settle();
    feed_ = home()->allSecretController();
    return std::dynamic_pointer_cast<QMHomePageCell>(
        feed_->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)));
  }
  static std::shared_ptr<QMMoreFunctionView> panel(QMHomePageCell& cell) {
    // Finds the panel by its tag in the card's content view; the result is null while the panel is
    // closed.
    return std::dynamic_pointer_cast<QMMoreFunctionView>(cell.contentView()->viewWithTag(QMHomePageCell::kMoreFunctionViewTag));
  }
  // Lets the slides and fades finish.
  void finishAnimations() {
    // Moves the clock on one second, then runs the pending view passes, so finished animations
    // take effect.
    clock_->advance(1);
    ui::View::flushPendingPasses();
  }
  static void tap(const std::shared_ptr<ui::Button>& button) {
    // A touch up inside, as a tap on the button would send.
    button->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  }
  // A stroke across the card's text through the window, as a finger would make it.
  void swipe(QMHomePageCell& cell, double dx) {
    auto window = application().keyWindow();
    ASSERT_TRUE(window);
    const gfx::Rect content = cell.contentView()->bounds();
    // Starts 60 points above the middle of the content, converted to window coordinates.
    const gfx::Point start = cell.contentView()->convertPointToView({content.midX(), content.midY() - 60}, window.get());
    window->touchDown(start);
    // Four equal steps: for a dx of -120, the finger moves to -30, -60, -90 and -120.
    for (int i = 1; i <= 4; ++i) window->touchMove({start.x + dx * i / 4, start.y});
    window->touchUp({start.x + dx, start.y});
  }
  static size_t eventCount(const std::string& id) {
    const auto events = QMAnalytics::recordedEvents();
    // Counts how often the event was recorded since the last reset.
    return static_cast<size_t>(std::count(events.begin(), events.end(), id));
  }

  std::shared_ptr<QMSecretTableViewController> feed_;
};

TEST_F(CardTest, TheLikeCountIsShortenedFromAThousandUp) {
  auto cell = card(secret(0, 0, false), std::make_shared<QMAllSecretTableViewController>());
  ASSERT_TRUE(cell);
  // Below 1000 the exact count is shown. From 1000 up it shows the whole thousands with "k+": 1999
  // gives "1k+" and 2000 gives "2k+".
  const std::pair<int64_t, const char*> cases[] = {{0, "0"}, {999, "999"}, {1000, "1k+"}, {1999, "1k+"}, {2000, "2k+"}};
  for (const auto& [count, text] : cases) {
    cell->setLikeCount(count);
    EXPECT_EQ(cell->likeCountLabel()->text(), text) << count;
  }
}

TEST_F(CardTest, LikingWritesTheSecretAndTellsTheServerWhateverItAnswers) {
  auto cell = firstCardOnScreen();
  ASSERT_TRUE(cell);
  auto shown = feed_->secretInfoArray()[0];
  const int32_t before = shown->favorCount();

  // The first tap likes: the flag is set, the count rises by one, and both the label and the icon
  // change at once.
  tap(cell->likeButton());
  EXPECT_TRUE(shown->isFavor());
  EXPECT_EQ(shown->favorCount(), before + 1);
  EXPECT_EQ(cell->likeCountLabel()->text(), std::to_string(before + 1));
  EXPECT_EQ(cell->likeButton()->imageForState(ui::UIControlStateNormal)->name(), "like_press_icon.png");
  settle();
  auto liked = server().lastRequest<ZARNPostFavorReq>("postFavor");
  ASSERT_TRUE(liked);
  // op 0 is a like, on the shown secret's id, naming its author as the one liked.
  EXPECT_EQ(liked->tbe_iOp(), 0);
  EXPECT_EQ(liked->tbe_iType(), 0);
  EXPECT_EQ(liked->tbe_lId(), shown->secretID());
  EXPECT_EQ(liked->tbe_lFavoredId(), shown->userID());

  tap(cell->likeButton());
  EXPECT_FALSE(shown->isFavor());
  EXPECT_EQ(shown->favorCount(), before);
  EXPECT_EQ(cell->likeButton()->imageForState(ui::UIControlStateNormal)->name(), "like_normal_icon.png");
  settle();
  // The second tap sends op 1, the unlike.
  EXPECT_EQ(server().lastRequest<ZARNPostFavorReq>("postFavor")->tbe_iOp(), 1);
}

TEST_F(CardTest, UnlikingAtNoLikesStaysAtZeroAndStillSendsTheUnlike) {
  auto row = secret(0, 0, true);
  auto cell = card(row, std::make_shared<QMAllSecretTableViewController>());
  ASSERT_TRUE(cell);
  // Unliking at zero likes keeps the count at 0, not -1, yet still clears the flag and sends op 1.
  cell->likeAction();
  EXPECT_EQ(cell->likeCountLabel()->text(), "0");
  EXPECT_EQ(row->favorCount(), 0);
  EXPECT_FALSE(row->isFavor());
  settle();
  auto unliked = server().lastRequest<ZARNPostFavorReq>("postFavor");
  ASSERT_TRUE(unliked);
  EXPECT_EQ(unliked->tbe_iOp(), 1);
  EXPECT_EQ(unliked->tbe_lId(), 1234);
}

TEST_F(CardTest, ThePanelOffersDeleteOnTheReadersOwnSecretAndRemoveOnOthers) {
  // Type 4, the reader's own secret, gets 删除; every other type shown gets 移除.
  const std::pair<int32_t, const char*> cases[] = {{4, "删除"}, {0, "移除"}, {1, "移除"}, {2, "移除"}};
  for (const auto& [type, removeText] : cases) {
    SCOPED_TRACE(type);
    auto row = secret(type, 0, false);
    auto cell = card(row, std::make_shared<QMAllSecretTableViewController>());
    ASSERT_TRUE(cell);
    cell->operationAction();
    auto open = panel(*cell);
    ASSERT_TRUE(open);
    open->displayIfNeeded();
    std::vector<std::string> labels;
    std::vector<int64_t> tags;
    // Collects label texts and button tags in view order. It does not descend into buttons, so
    // text inside a button is not counted as a label.
    std::function<void(const ui::ViewPtr&)> walk = [&](const ui::ViewPtr& view) {
      if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) labels.push_back(label->text());
      if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
        tags.push_back(button->tag());
        return;
      }
      for (const auto& sub : view->subviews()) walk(sub);
    };
    walk(open);
    // Share, @TA, remove and report, tagged 100 to 103 in that order.
    EXPECT_EQ(labels, (std::vector<std::string>{"分享", "@TA", removeText, "举报"}));
    EXPECT_EQ(tags, (std::vector<int64_t>{100, 101, 102, 103}));
    // The panel covers the card above its bottom bar.
    EXPECT_EQ(open->frame().size.height, cell->contentView()->bounds().size.height - 50);
  }
}

TEST_F(CardTest, TheMoreButtonAndSwipesOpenAndCloseThePanel) {
  auto cell = firstCardOnScreen();
  ASSERT_TRUE(cell);
  // The more button twice: open, then closed.
  tap(cell->operationButton());
  finishAnimations();
  ASSERT_TRUE(panel(*cell));
  EXPECT_TRUE(cell->isShow());
  // Once the slide has finished, the panel sits at the card's left edge.
  EXPECT_EQ(panel(*cell)->frame().origin.x, 0);
  // While the panel is open, the text is hidden and the card keeps a snapshot of itself.
  EXPECT_TRUE(cell->contentLabel()->isHidden());
  EXPECT_TRUE(cell->screenCaptureImage());
  tap(cell->operationButton());
  EXPECT_FALSE(cell->isShow());
  EXPECT_FALSE(cell->contentLabel()->isHidden());
  finishAnimations();
  EXPECT_FALSE(panel(*cell));
  EXPECT_EQ(cell->contentLabel()->alpha(), 1);
  // Each of the two taps records the click event.
  EXPECT_EQ(eventCount("1500_click_show_more_in_secret_btn"), 2u);

  // A left swipe opens; a second one keeps it open and sends nothing more.
  swipe(*cell, -120);
  finishAnimations();
  ASSERT_TRUE(panel(*cell));
  EXPECT_TRUE(cell->isShow());
  EXPECT_EQ(eventCount("1450_swipe_show_more_in_secret"), 1u);
  swipe(*cell, -120);
  finishAnimations();
  EXPECT_TRUE(panel(*cell));
  EXPECT_EQ(eventCount("1450_swipe_show_more_in_secret"), 1u);
  // Over the two swipes, the click count rises by one, from 2 to 3.
  EXPECT_EQ(eventCount("1500_click_show_more_in_secret_btn"), 3u);

  // A right swipe closes.
  swipe(*cell, 120);
  finishAnimations();
  EXPECT_FALSE(panel(*cell));
  EXPECT_FALSE(cell->isShow());

  // The card leaving the screen closes it.
  tap(cell->operationButton());
  finishAnimations();
  // Calls the feed's end-of-display callback directly, as if the card had scrolled away.
  feed_->tableViewDidEndDisplayingCell(*feed_->tableView(), *cell, ui::IndexPath::indexPathForRow(0, 0));
  finishAnimations();
  EXPECT_FALSE(panel(*cell));

  // The comment button closes it and opens the secret.
  tap(cell->operationButton());
  finishAnimations();
  // The comment button closes the panel and opens the first secret without raising the keyboard.
  tap(cell->commentButton());
  finishAnimations();
  EXPECT_FALSE(panel(*cell));
  auto opened = sheets();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->secretInfo(), feed_->secretInfoArray()[0]);
  EXPECT_FALSE(opened[0]->isShowKeyboard());
}

// Chooses one of the panel's actions by its button.
void choose(QMHomePageCell& cell, int64_t type) {
  // Opens the panel, then taps the button tagged 100 plus the action, matching the 100 to 103 seen
  // in the panel test.
  cell.operationAction();
  auto open = std::dynamic_pointer_cast<QMMoreFunctionView>(cell.contentView()->viewWithTag(1000));
  ASSERT_TRUE(open);
  open->displayIfNeeded();
  auto button = std::dynamic_pointer_cast<ui::Button>(open->viewWithTag(100 + type));
  ASSERT_TRUE(button);
  button->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
}

TEST_F(CardTest, ReportSaysSoAtOnceEvenWithTheServerUnreachable) {
  auto row = secret(0, 0, false);
  auto cell = card(row, std::make_shared<QMAllSecretTableViewController>());
  ASSERT_TRUE(cell);
  // The report toast appears at once, before the server has answered.
  choose(*cell, QMMoreFunctionView::kReport);
  EXPECT_EQ(toasts(), std::vector<std::string>{"举报成功"});
  EXPECT_FALSE(cell->isShow());
  settle();
  auto report = server().lastRequest<ZARNPostReportReq>("postReport");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->tbe_iType(), 0);
  EXPECT_EQ(report->tbe_lSId(), 1234);
  EXPECT_EQ(report->tbe_lReportedId(), kAuthor);
  EXPECT_EQ(eventCount("1550_click_report_secret_btn"), 1u);

  QMServerHosts hosts = QMServerHosts::current();
  hosts.mrpEndpoint = "http://127.0.0.1:9/";
  // Sends later requests to a local address that the test treats as unreachable.
  QMServerHosts::set(hosts);
  auto offline = card(row, std::make_shared<QMAllSecretTableViewController>());
  choose(*offline, QMMoreFunctionView::kReport);
  settle();
  // Even with that endpoint, the toast is the success one.
  EXPECT_EQ(toasts().back(), "举报成功");
}

TEST_F(CardTest, RemoveMakesTheFeedDropTheRowAndTellTheServer) {
  auto cell = firstCardOnScreen();
  ASSERT_TRUE(cell);
  const size_t rows = feed_->secretInfoArray().size();
  const int64_t id = feed_->secretInfoArray()[0]->secretID();
  // The row is dropped at once, before the server's answer.
  choose(*cell, QMMoreFunctionView::kRemove);
  EXPECT_EQ(feed_->secretInfoArray().size(), rows - 1);
  settle();
  auto removal = server().lastRequest<ZARNRemoveSecretReq>("removeSecret");
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->tbe_lSId(), id);
  EXPECT_EQ(eventCount("1600_click_remove_secret_btn"), 1u);
}

TEST_F(CardTest, ShareHandsTheSheetTheSnapshotItsHalfThumbnailAndTheSecret) {
  auto cell = firstCardOnScreen();
  ASSERT_TRUE(cell);
  auto shown = feed_->secretInfoArray()[0];
  choose(*cell, QMMoreFunctionView::kShare);
  std::shared_ptr<QMSNSView> sheet;
  // Looks for the share sheet among the navigation view's subviews, keeping the last one found.
  for (const auto& view : feed_->navigationController()->view()->subviews())
    if (auto found = std::dynamic_pointer_cast<QMSNSView>(view)) sheet = found;
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheet->image());
  EXPECT_EQ(sheet->image(), cell->screenCaptureImage());
  ASSERT_TRUE(sheet->thumbImage());
  EXPECT_EQ(sheet->thumbImage()->scale(), 1);
  // The thumbnail is half the snapshot's width and height, at scale 1.
  EXPECT_EQ(sheet->thumbImage()->size().width, sheet->image()->size().width / 2);
  EXPECT_EQ(sheet->thumbImage()->size().height, sheet->image()->size().height / 2);
  EXPECT_EQ(sheet->content(), shown->content().value_or(""));
  EXPECT_EQ(sheet->secretID(), shown->secretID());
  EXPECT_EQ(sheet->currentController(), feed_);
  EXPECT_EQ(sheet->frame(), ui::Screen::mainScreen()->bounds());
  EXPECT_EQ(eventCount("2250_click_share_btn"), 1u);
  EXPECT_EQ(eventCount("click_share_btn"), 0u) << "the detail sheet's count";
}

// The picker the list presents, in its navigation controller, or none.
std::shared_ptr<QMContactsListViewController> presentedPicker(const std::shared_ptr<ui::ViewController>& list) {
  // The picker is expected at the top of a navigation controller that the list presents; anything
  // else gives null.
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(list->presentedViewController());
  if (!navigation) return nullptr;
  return std::dynamic_pointer_cast<QMContactsListViewController>(navigation->topViewController());
}

TEST_F(CardTest, AtTAExplainsItselfOnceThenOpensThePickerForTheSecret) {
  fillAddressBook(dev::AuthorizationStatus::Authorized, 2);
  auto cell = firstCardOnScreen();
  ASSERT_TRUE(cell);
  auto shown = feed_->secretInfoArray()[0];

  // The first @TA use shows the explanation, with one button, and stores the seen flag before any
  // answer.
  choose(*cell, QMMoreFunctionView::kAtTA);
  auto tip = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title(), "@Ta功能");
  EXPECT_EQ(tip->message(), "让你以匿名的方式，提醒通讯录好友查看该条秘密，被@的好友会收到一条提醒，但不知道具体是谁提醒的。");
  ASSERT_EQ(tip->numberOfButtons(), 1);
  EXPECT_EQ(tip->buttonTitleAtIndex(0), "知道了");
  // Stored before any answer: the explanation never shows again.
  EXPECT_TRUE(QMDatabaseOperator::defaultOperator()->objectForKey(kAtTATipKey).boolValue());
  EXPECT_FALSE(presentedPicker(feed_));

  // Pressing the explanation's button presents the picker for the shown secret's id and content.
  tip->pressButton(0);
  finishAnimations();
  auto picker = presentedPicker(feed_);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->secretID(), shown->secretID());
  EXPECT_EQ(picker->secretContent(), shown->content().value_or(""));
  picker->dismissViewControllerAnimated(false);
  EXPECT_FALSE(presentedPicker(feed_));

  // Later uses go straight to the picker.
  const size_t alerts = ui::AlertView::visibleAlertViews().size();
  choose(*cell, QMMoreFunctionView::kAtTA);
  finishAnimations();
  EXPECT_EQ(ui::AlertView::visibleAlertViews().size(), alerts);
  EXPECT_TRUE(presentedPicker(feed_));
}

TEST_F(CardTest, AtTAWithoutTheAddressBookSaysSoAndOpensNothing) {
  // The fixture refuses the address book; the explanation was seen before.
  QMDatabaseOperator::defaultOperator()->setObjectForever(ns::Value(true), kAtTATipKey);
  auto list = std::make_shared<QMAllSecretTableViewController>();
  auto row = secret(0, 0, false);
  auto cell = card(row, list);
  ASSERT_TRUE(cell);
  choose(*cell, QMMoreFunctionView::kAtTA);
  auto refused = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->title(), "访问通讯录失败");
  EXPECT_EQ(refused->message(), "@Ta功能需要访问您的通讯录，请前往设置>隐私>通讯录对【Quillmere】进行授权。");
  ASSERT_EQ(refused->numberOfButtons(), 1);
  EXPECT_EQ(refused->buttonTitleAtIndex(0), "知道了");
  EXPECT_FALSE(presentedPicker(list));
}

TEST_F(CardTest, OnlyTheExplanationsOwnButtonLeadsOnToThePicker) {
  fillAddressBook(dev::AuthorizationStatus::Authorized, 1);
  auto list = std::make_shared<QMAllSecretTableViewController>();
  auto row = secret(0, 0, false);
  auto cell = card(row, list);
  ASSERT_TRUE(cell);
  // The cell goes by button index alone, even on an alert it did not show: index 1 opens nothing,
  // and index 0 opens the picker.
  ui::AlertView other("", "", nullptr, "知道了", {"另一个"});
  cell->alertViewClickedButtonAtIndex(other, 1);
  EXPECT_FALSE(presentedPicker(list));
  cell->alertViewClickedButtonAtIndex(other, 0);
  EXPECT_TRUE(presentedPicker(list));
}

TEST_F(CardTest, TheLikeButtonBurstsInSparks) {
  auto cell = card(secret(0, 0, false), std::make_shared<QMAllSecretTableViewController>());
  ASSERT_TRUE(cell);
  auto burst = std::dynamic_pointer_cast<LKBurstButton>(cell->likeButton());
  ASSERT_TRUE(burst);
  ASSERT_TRUE(burst->particleImage());
  EXPECT_EQ(burst->particleImage()->name(), QMHomePageCell::kLikeParticleImage);
}

TEST_F(CardTest, AListThatShowsNoSecretsGetsNeitherOpenNorRemove) {
  // A plain controller, not a secret list, as the card's list.
  auto plain = std::make_shared<ui::ViewController>();
  auto row = secret(0, 0, false);
  auto cell = card(row, plain);
  ASSERT_TRUE(cell);
  cell->commentAction();
  choose(*cell, QMMoreFunctionView::kRemove);
  EXPECT_TRUE(sheets().empty());
  settle();
  EXPECT_FALSE(server().lastRequest<ZARNRemoveSecretReq>("removeSecret"));
}

TEST_F(CardTest, TheGradientDarkensFromTopToBottomOverTheWholeView) {
  auto view = std::make_shared<QMBackgroundChangeView>();
  // A 320 by 180 view. Only a 100 by 20 strip is drawn, yet the gradient spans the whole view from
  // (160, 0) to (160, 180).
  view->setFrame({{0, 0}, {320, 180}});
  gfx::RecordingContext context;
  gfx::ScopedCurrentContext current(&context);
  view->drawRect({{0, 40}, {100, 20}});
  auto gradients = context.commandsOfKind(gfx::DrawCommand::Kind::LinearGradient);
  ASSERT_EQ(gradients.size(), 1u);
  EXPECT_EQ(gradients[0].start, (gfx::Point{160, 0}));
  EXPECT_EQ(gradients[0].end, (gfx::Point{160, 180}));
  ASSERT_EQ(gradients[0].gradient.stops.size(), 2u);
  EXPECT_EQ(gradients[0].gradient.stops[0].location, 0);
  // Black rising from 0.15 alpha at the top to 0.26 alpha at the bottom.
  EXPECT_EQ(gradients[0].gradient.stops[0].color, gfx::Color::rgba(0, 0, 0, 0.15));
  EXPECT_EQ(gradients[0].gradient.stops[1].location, 1);
  EXPECT_EQ(gradients[0].gradient.stops[1].color, gfx::Color::rgba(0, 0, 0, 0.26));
}

}  // namespace
}  // namespace qmtest
