// The home page: the SMS text, the unread badge, the tabs, the side menu with its version dot,
// compose, and the address-book start.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/utf16.h"
#include "platform/ui/screen.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/message_compose_view_controller.h"
#include "platform/ui/find.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "src/global/qm_vendor_entry.h"
#include "src/invite/qm_invite_view_controller.h"
#include "src/notification/qm_notification_table_view_controller.h"
#include "src/postsecret/qm_sns_view.h"
#include "src/postsecret/qm_post_secret_view_controller.h"
#include "src/setting/qm_setting_view_controller.h"
#include "tests/app/launch_fixture.h"
#include "tests/support/ground_contrast.h"

namespace qmtest {
namespace {

// --- The SMS text

TEST(HomePageSMSTest, TheTextIsCutToLeaveRoomForABlankAndTheLink) {
  // The share link is built from the process-wide host set, so the test installs its own base here
  // and calls reset at the end, before later tests build links.
  QMServerHosts hosts;
  hosts.shareSiteBase = "http://s.example.invalid";
  QMServerHosts::set(hosts);
  // "http://s.example.invalid/secret/" is 32 units; with "12345678.html" the link is 45.
  const std::string link = "http://s.example.invalid/secret/12345678.html";
  // This pins the arithmetic of the cases below. The message holds 70 units: a 45-unit link plus
  // its blank leaves 24 units of text, so 24 + 1 + 45 = 70.
  ASSERT_EQ(ns::utf16::length(link), 45u);
  // A surrogate pair in UTF-16. In the fourth case it takes units 24 and 25, just where the
  // 24-unit cut falls.
  std::string emoji = "😀";  // two units
  struct Case {
    std::optional<std::string> content;
    int64_t secretID;
    int32_t sourceType;
    std::string body;
  };
  // 100 or 25 units are cut to 24, and exactly 24 stay whole. In 23 'd' + emoji + 'e', a cut at 24
  // would split the pair, so only the 23 'd' stay. Source type 3 links under /gsecret/. A negative
  // id is printed as it is. With no content, the application's own text and /d.html are used.
  const Case cases[] = {
      {std::string(100, 'a'), 12345678, 0, std::string(24, 'a') + " " + link},
      {std::string(24, 'b'), 12345678, 0, std::string(24, 'b') + " " + link},
      {std::string(25, 'c'), 12345678, 0, std::string(24, 'c') + " " + link},
      // The cut never keeps half of a pair.
      {std::string(23, 'd') + emoji + "e", 12345678, 0, std::string(23, 'd') + " " + link},
      {std::string("问题"), 12345678, 3, "问题 http://s.example.invalid/gsecret/12345678.html"},
      {std::string("x"), -5, 1, "x http://s.example.invalid/secret/-5.html"},
      {std::nullopt, 12345678, 3,
       "Quillmere - 这个应用太猛了，朋友的八卦秘密都在上面！ http://s.example.invalid/d.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // smsBody is static: the body depends only on its arguments and the current hosts, so no
    // launched home page is needed.
    EXPECT_EQ(QMHomePageViewController::smsBody(c.content, c.secretID, c.sourceType), c.body);
  }
  // A 40-unit link leaves 29 units of a 100-unit text.
  hosts.shareSiteBase = "http://share.zx.invalid";  // 23 units; "/secret/" 8; "1234.html" 9
  QMServerHosts::set(hosts);
  // The link here is 23 + 8 + 9 = 40 units; with its blank that leaves 70 - 41 = 29 units of the
  // 100 'z'.
  std::string body = QMHomePageViewController::smsBody(std::string(100, 'z'), 1234, 0);
  EXPECT_EQ(body, std::string(29, 'z') + " http://share.zx.invalid/secret/1234.html");
  // A link longer than the whole message leaves no text.
  hosts.shareSiteBase = "http://" + std::string(70, 'h') + ".invalid";
  QMServerHosts::set(hosts);
  // The text is dropped entirely: the body starts with the blank before the link.
  EXPECT_EQ(QMHomePageViewController::smsBody(std::string("text"), 1, 0).substr(0, 8), " http://");
  QMServerHosts::reset();
}

// Each test starts signed in, launched, and with the launch's fetches drained, so home() is the
// live home page and the first feed requests are done.
class HomePageTest : public LaunchTest {
 protected:
  HomePageTest() {
    signIn();
    launch();
    settle();
  }

  // The tabs are buttons in the title view of the home page's navigation item, looked up by tag.
  // The cast yields null if that tag is not a button.
  std::shared_ptr<ui::Button> tab(int64_t tag) {
    return std::dynamic_pointer_cast<ui::Button>(home()->navigationItem()->titleView()->viewWithTag(tag));
  }
  // Firing touch-up-inside runs the control's actions as a real tap would. Any animation they
  // start still waits on the manual clock.
  static void tap(ui::Control& control) { control.sendActionsForControlEvents(ui::UIControlEventTouchUpInside); }
  // A null image gives "(none)", so a missing image fails as a readable mismatch instead of a null
  // dereference.
  static std::string imageName(const gfx::ImagePtr& image) { return image ? image->name() : "(none)"; }
  // Events add up over the whole test, so later expectations count earlier taps too.
  size_t eventCount(const std::string& id) {
    auto events = QMAnalytics::recordedEvents();
    return static_cast<size_t>(std::count(events.begin(), events.end(), id));
  }
};

// --- The badge

TEST_F(HomePageTest, TheBadgeShowsTheCountAndTheDottedIconOnlyAboveZero) {
  struct Case {
    const char* count;
    bool shown;
    const char* icon;
  };
  // The cases alternate shown, hidden, shown, hidden, so each change of the badge and of the
  // dotted icon is checked in both directions. Non-numeric text counts as not above zero.
  const Case cases[] = {{"1", true, "sidebar_open_icon_dot.png"},
                        {"0", false, "sidebar_open_icon.png"},
                        {"12", true, "sidebar_open_icon_dot.png"},
                        {"abc", false, "sidebar_open_icon.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ns::NotificationCenter::defaultCenter().postNotificationName("kNotificationCountNotification", ns::Value(c.count));
    EXPECT_EQ(home()->newlyButton()->isHidden(), !c.shown);
    EXPECT_EQ(imageName(home()->leftButton()->backgroundImageForState(ui::UIControlStateNormal)), c.icon);
  }
  // The last count posted was "abc", yet the title reads "0": the posted text is taken as a
  // number, not shown as it came.
  EXPECT_EQ(home()->newlyButton()->currentTitle(), "0");
}

TEST_F(HomePageTest, TheServersUnreadCountReachesTheBadgeAndAFailedFetchKeepsIt) {
  server().addNotification({.userID = kViewer, .secretID = 1, .kind = 3});
  // Posting this name makes the home page fetch the unread count; the wait covers the reply's
  // round trip.
  ns::NotificationCenter::defaultCenter().postNotificationName("kGetNotificationCountNotification");
  waitFor([&] { return home()->notificationCount() == 1; });
  EXPECT_EQ(home()->newlyButton()->currentTitle(), "1");
  EXPECT_FALSE(home()->newlyButton()->isHidden());

  // A scripted error status for getMsgNum.
  qmop::CallScript refused;
  refused.status = -89;
  server().script("getMsgNum", refused);
  // The call count is taken before the direct fetch, so the next check proves a request went out
  // despite the scripted refusal.
  size_t calls = server().callsOf("getMsgNum").size();
  home()->getNotificationCount();
  settle();
  EXPECT_EQ(server().callsOf("getMsgNum").size(), calls + 1);
  // The count from before survives the refused reply.
  EXPECT_EQ(home()->notificationCount(), 1);
}

// --- Tabs

TEST_F(HomePageTest, TabsSwitchTheFeedsAndATapOnTheShownOneScrollsItToTheTop) {
  auto all = home()->allSecretController();
  auto friends = home()->friendSecretController();
  const double width = ui::Screen::mainScreen()->bounds().size.width;
  // The friends' feed starts one screen width to the right, off screen.
  EXPECT_EQ(friends->view()->frame().origin.x, width);
  // Only the feed on screen answers a scroll-to-top.
  EXPECT_TRUE(all->tableView()->scrollsToTop());
  EXPECT_FALSE(friends->tableView()->scrollsToTop());

  tap(*tab(QMHomePageViewController::kFriendTabTag));
  // The slide between feeds runs on the manual clock, so a second lets it finish before the frames
  // are read.
  clock_->advance(1);
  EXPECT_TRUE(home()->isFriendSecretList());
  EXPECT_EQ(friends->view()->frame().origin.x, 0);
  // The all feed slides off to the left by its own width.
  EXPECT_EQ(all->view()->frame().origin.x, -all->view()->frame().size.width);
  EXPECT_EQ(imageName(tab(100)->imageForState(ui::UIControlStateNormal)), "all_normal_btn.png");
  EXPECT_EQ(imageName(tab(101)->imageForState(ui::UIControlStateNormal)), "friend_click_btn.png");
  EXPECT_FALSE(all->tableView()->scrollsToTop());
  EXPECT_TRUE(friends->tableView()->scrollsToTop());

  // The friends tab again: the friends' feed goes to its top, the event is sent again.
  friends->tableView()->setContentSize({width, 3000});
  friends->tableView()->setContentOffset({0, 400});
  tap(*tab(QMHomePageViewController::kFriendTabTag));
  clock_->advance(1);
  EXPECT_TRUE(home()->isFriendSecretList());
  // The feed's top rectangle is in view again.
  EXPECT_LE(friends->tableView()->contentOffset().y, 0);
  // The friends-tab event is logged on each tap, the repeat included.
  EXPECT_EQ(eventCount("1280_click_friendtab_home"), 2u);

  tap(*tab(QMHomePageViewController::kAllTabTag));
  clock_->advance(1);
  EXPECT_FALSE(home()->isFriendSecretList());
  EXPECT_EQ(all->view()->frame().origin.x, 0);
  EXPECT_EQ(friends->view()->frame().origin.x, friends->view()->frame().size.width);
  EXPECT_EQ(imageName(tab(100)->imageForState(ui::UIControlStateNormal)), "all_click_btn.png");

  all->tableView()->setContentSize({width, 3000});
  all->tableView()->setContentOffset({0, 250});
  tap(*tab(QMHomePageViewController::kAllTabTag));
  clock_->advance(1);
  EXPECT_FALSE(home()->isFriendSecretList());
  EXPECT_LE(all->tableView()->contentOffset().y, 0);
  // Still 2: taps on the all tab send no friends-tab event.
  EXPECT_EQ(eventCount("1280_click_friendtab_home"), 2u);
}

TEST_F(HomePageTest, AReloadNotificationReloadsBothFeeds) {
  // Each getSecretList call is decoded back into its request. Bodies that do not parse, or that
  // carry no tReq, are skipped. The kinds are sorted because the two feeds request side by side in
  // no fixed order.
  auto listTypes = [&] {
    std::vector<int32_t> kinds;
    for (const auto& call : server().callsOf("getSecretList")) {
      auto packet = MrpPacket::packet();
      auto request = packet->fromData(call.body) ? packet->getObjectAttr<ZARNSecretListReq>("tReq") : nullptr;
      if (request) kinds.push_back(request->tbe_iType());
    }
    std::sort(kinds.begin(), kinds.end());
    return kinds;
  };
  // At launch each feed asked once: kind 0 and kind 1.
  EXPECT_EQ(listTypes(), (std::vector<int32_t>{0, 1}));
  ns::NotificationCenter::defaultCenter().postNotificationName("kHomeReloadNotification");
  settle();
  // The reload notification makes both feeds ask again, one more request of each kind.
  EXPECT_EQ(listTypes(), (std::vector<int32_t>{0, 0, 1, 1}));
  EXPECT_TRUE(home()->allSecretController()->refreshControl()->isRefreshing());
}

// --- Side menu

TEST_F(HomePageTest, TheSideMenuShowsItsFourItemsAndTheVersionDotAfterTheCheck) {
  struct Case {
    int32_t code;
    bool newer;
  };
  // A newer version first, so that the answer for 110 shows as the marker going back.
  for (Case c : {Case{111, true}, Case{110, false}}) {
    SCOPED_TRACE(c.code);
    qmop::FormAPI::Version version;
    version.code = c.code;
    version.name = c.newer ? "1.1.1" : "1.1.0";
    server().formAPI().setNewestVersion(version);
    // The value before the menu opens, since the check it starts reports only later.
    bool before = home()->hasNewVersion();
    // Opening the menu moves the unread badge and the version dot into its content view.
    home()->notifyAction();
    auto menu = home()->callout();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->labels(), (std::vector<std::string>{"提醒", "邀请好友", "一键邀请", "更多"}));
    EXPECT_EQ(menu->itemSize(), (gfx::Size{56, 56}));
    EXPECT_EQ(menu->width(), 159);
    EXPECT_EQ(home()->newlyButton()->superview(), std::static_pointer_cast<ui::View>(menu->contentView()));
    EXPECT_EQ(home()->hasNewVersionButton()->superview(), std::static_pointer_cast<ui::View>(menu->contentView()));
    EXPECT_TRUE(home()->hasNewVersionButton()->isHidden());
    clock_->advance(0.5);
    // At 0.5 s the delayed check has not run, so the flag is unchanged.
    EXPECT_EQ(home()->hasNewVersion(), before) << "the check waits 0.6 s";
    clock_->advance(0.1);
    // At 0.6 s the check goes out; the wait covers the server's answer.
    waitFor([&] { return home()->hasNewVersion() == c.newer; });
    EXPECT_EQ(home()->hasNewVersionButton()->isHidden(), !c.newer);
    // In the second round the server names 1.1.0, yet the name stays 1.1.1: an answer that is not
    // newer leaves the name from the first round.
    EXPECT_EQ(home()->versionNameString(), std::optional<std::string>("1.1.1"));
    // Closed without animation, so the next round opens a fresh menu at once.
    menu->dismissAnimated(false);
  }
}

TEST_F(HomePageTest, MenuItemsOpenTheirScreens) {
  // Two unread notices, kept in place to show later that "更多" leaves the count alone.
  ns::NotificationCenter::defaultCenter().postNotificationName("kNotificationCountNotification", ns::Value("2"));
  home()->notifyAction();
  auto menu = home()->callout();
  // The root of the navigation controller the home page presented, or null when none is presented.
  auto presentedRoot = [&]() -> std::shared_ptr<ui::ViewController> {
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(home()->presentedViewController());
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
  };

  // Item 0 presents the notification list with a lock count of 0 and the home page as its
  // counterpart.
  home()->sidebarDidTapItemAtIndex(*menu, 0);
  auto list = std::dynamic_pointer_cast<QMNotificationTableViewController>(presentedRoot());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->lockCount(), 0);
  EXPECT_EQ(list->homePageController(), std::static_pointer_cast<ui::ViewController>(home()));
  EXPECT_EQ(eventCount("1850_click_news_remind_btn"), 1u);
  // Dismissed without animation, so the next item presents on a home page with nothing over it.
  home()->dismissViewControllerAnimated(false);

  // Item 1 presents nothing: it lays a share sheet over the navigation controller's view. The loop
  // keeps the last such view found.
  home()->sidebarDidTapItemAtIndex(*menu, 1);
  std::shared_ptr<QMSNSView> sheet;
  for (const auto& view : navigation()->view()->subviews())
    if (auto found = std::dynamic_pointer_cast<QMSNSView>(view)) sheet = found;
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->currentController(), std::static_pointer_cast<ui::ViewController>(home()));
  EXPECT_EQ(eventCount("2300_click_invite_friend"), 1u);

  home()->sidebarDidTapItemAtIndex(*menu, 2);
  EXPECT_TRUE(std::dynamic_pointer_cast<QMInviteViewController>(presentedRoot()));
  EXPECT_EQ(eventCount("1900_click_onekey_invite_btn"), 1u);
  home()->dismissViewControllerAnimated(false);

  home()->writeAction();
  EXPECT_TRUE(std::dynamic_pointer_cast<QMPostSecretViewController>(presentedRoot()));
  EXPECT_EQ(eventCount("1650_click_write_new_secret_btn"), 1u);
  home()->dismissViewControllerAnimated(false);

  // "更多" resets the menu icon even with unread notices, shows the bar and pushes the settings.
  navigation()->setNavigationBarHidden(true);
  home()->sidebarDidTapItemAtIndex(*menu, 3);
  // The second lets the push animation finish before the top controller is read.
  clock_->advance(1);
  auto settings = std::dynamic_pointer_cast<QMSettingViewController>(navigation()->topViewController());
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->hasNewVersion());
  EXPECT_FALSE(navigation()->isNavigationBarHidden());
  // The icon goes back to plain even though the count below is still 2.
  EXPECT_EQ(imageName(home()->leftButton()->backgroundImageForState(ui::UIControlStateNormal)), "sidebar_open_icon.png");
  EXPECT_EQ(home()->notificationCount(), 2);

  // Index 7 lies past the four items, and nothing is pushed.
  home()->sidebarDidTapItemAtIndex(*menu, 7);
  EXPECT_EQ(navigation()->topViewController(), std::static_pointer_cast<ui::ViewController>(settings));

  // Enabling adds index 3. Disabling index 1, which was never added, leaves the set at just {3}.
  home()->sidebarDidEnableItemAtIndex(*menu, true, 3);
  home()->sidebarDidEnableItemAtIndex(*menu, false, 1);
  EXPECT_EQ(home()->optionIndices(), (std::set<size_t>{3}));
}

// --- SMS share

TEST_F(HomePageTest, AnSMSRequestOpensTheComposerOverItsControllerAndTheResultIsToasted) {
  // The request's "controller" entry names who presents the composer, so an extra controller is
  // put over the home page to hold it.
  auto presenter = std::make_shared<ui::ViewController>();
  home()->presentViewController(presenter, false);
  auto composer = [&] {
    return std::dynamic_pointer_cast<ui::MessageComposeViewController>(presenter->presentedViewController());
  };
  struct Case {
    ns::Dictionary request;
    std::string body;
    ui::MessageComposeResult result;
    const char* toast;
  };
  // No base is set in this test, so the links use whatever share base is current.
  const std::string site = QMServerHosts::current().shareSiteBase;
  // These are the same three link forms as smsBody's cases: /secret/ for type 0, /gsecret/ for
  // type 3, and the application text with /d.html when only a controller is given.
  const Case cases[] = {
      {{{"content", "今天好累"}, {"secretID", int64_t{1024}}, {"controller", ns::Value(presenter)}, {"sourceType", 0}},
       "今天好累 " + site + "/secret/1024.html", ui::MessageComposeResult::Sent, "发送成功"},
      {{{"content", "你敢回答吗"}, {"secretID", int64_t{7}}, {"controller", ns::Value(presenter)}, {"sourceType", 3}},
       "你敢回答吗 " + site + "/gsecret/7.html", ui::MessageComposeResult::Cancelled, "取消发送"},
      {{{"controller", ns::Value(presenter)}},
       std::string(QMHomePageViewController::kSMSApplicationText) + " " + site + "/d.html",
       ui::MessageComposeResult::Failed, "发送失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ns::NotificationCenter::defaultCenter().postNotificationName("kHomeSmsNotification", c.request);
    // The composer's presentation runs on the clock.
    clock_->advance(1);
    ASSERT_TRUE(composer());
    EXPECT_EQ(composer()->body(), c.body);
    EXPECT_TRUE(composer()->recipients().empty());
    // The result the composer will report is set before it is closed, and the toast follows from
    // it.
    ui::MessageComposeViewController::setSendResultForTesting(c.result);
    if (c.result == ui::MessageComposeResult::Cancelled)
      composer()->cancel();
    else
      composer()->send();
    clock_->advance(1);
    EXPECT_FALSE(composer());
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back(), c.toast);
    // The clock moves past the toast before the next case, which then adds its own toast.
    clock_->advance(5);
  }
}

TEST_F(HomePageTest, WithoutAComposerOrAPresenterNothingOpensAndADeviceWithoutSMSSaysSo) {
  auto& center = ns::NotificationCenter::defaultCenter();
  // The first post has content but no controller; the second has no dictionary at all. Neither
  // opens anything.
  center.postNotificationName("kHomeSmsNotification", ns::Dictionary{{"content", "x"}});
  center.postNotificationName("kHomeSmsNotification");
  EXPECT_FALSE(home()->presentedViewController());

  auto presenter = std::make_shared<ui::ViewController>();
  home()->presentViewController(presenter, false);
  // With no composer class on the device, nothing opens and no alert shows either.
  ui::MessageComposeViewController::setAvailableForTesting(false);
  center.postNotificationName("kHomeSmsNotification", ns::Dictionary{{"controller", ns::Value(presenter)}});
  EXPECT_FALSE(presenter->presentedViewController());
  EXPECT_FALSE(ui::AlertView::lastVisibleAlertView());

  ui::MessageComposeViewController::setAvailableForTesting(true);
  // The composer exists but the device cannot send texts: no composer, only an alert.
  ui::MessageComposeViewController::setCanSendTextForTesting(false);
  center.postNotificationName("kHomeSmsNotification", ns::Dictionary{{"controller", ns::Value(presenter)}});
  EXPECT_FALSE(presenter->presentedViewController());
  auto alert = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "");
  EXPECT_EQ(alert->message(), "设备不支持短信功能");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "确定");
}

// --- Address book

TEST_F(HomePageTest, NeverAskedForTheAddressBookTheExplanationLiesOverTheWholeScreen) {
  auto declare = home()->declareView();
  ASSERT_TRUE(declare);
  EXPECT_EQ(declare->superview(), navigation()->view());
  // The explanation is a view over the navigation controller's whole view, not a presented
  // controller, and it covers the screen's bounds.
  EXPECT_EQ(declare->frame(), ui::Screen::mainScreen()->bounds());
  EXPECT_EQ(imageName(declare->image()), "contact_background.png");
  settle();
  // While the explanation waits, nothing is uploaded and no permission answer is reported.
  EXPECT_TRUE(contactBatchSizes().empty());
  EXPECT_TRUE(server().formAPI().permissionReports().empty());
}

// The explanation's white title and message stand on the card's ground, readable, and the card's
// round picture sits above the title, clear of it.
TEST_F(HomePageTest, TheExplanationsTextsReadOnItsCardBelowItsRoundPicture) {
  auto declare = home()->declareView();
  ASSERT_TRUE(declare);
  const gfx::ImagePtr picture = declare->image();
  ASSERT_TRUE(picture && picture->hasPixels());
  gfx::Rect titleFrame;
  for (const char* text : {QMContactDeclareView::kTitle, QMContactDeclareView::kMessage}) {
    auto found = ui::find(text);
    ASSERT_TRUE(found) << text;
    auto label = std::dynamic_pointer_cast<ui::Label>(found->view);
    ASSERT_TRUE(label) << text;
    // The label's frame in the explanation's coordinates, matching the card picture's layout.
    const gfx::Rect frame = label->convertRectToView(label->bounds(), declare.get());
    // Both sides are the same pointer constant, so this picks out the title's pass.
    if (text == QMContactDeclareView::kTitle) titleFrame = frame;
    // The contrast is measured on the picture's pixels under the label's frame, in the label's
    // text colour.
    const GroundContrast ground = contrastUnder(*picture, frame, label->textColor());
    EXPECT_GT(ground.pixels, 0) << text;
    EXPECT_TRUE(ground.opaque) << text;
    EXPECT_GE(ground.least, 4.5) << text;
  }
  // Up the column through the title's centre: the card's ground, then the round picture, then
  // the card again.
  const double scale = picture->scale();
  // Points are turned into picture pixels by the scale. For example, at scale 2, a title whose top
  // is at 150 points starts at pixel row 300.
  const int x = static_cast<int>(titleFrame.midX() * scale);
  const int titleTop = static_cast<int>(titleFrame.minY() * scale);
  // The card's ground is sampled at the title's top edge.
  const gfx::Pixel ground = picture->colorAtPixel(x, titleTop);
  auto onGround = [&](int y) {
    const gfx::Pixel p = picture->colorAtPixel(x, y);
    // A pixel counts as ground when its summed channel difference from that sample is under 12.
    return std::abs(p.r - ground.r) + std::abs(p.g - ground.g) + std::abs(p.b - ground.b) < 12;
  };
  // The walk goes upward over ground first; the first row that differs is the picture's bottom
  // edge.
  int y = titleTop - 1;
  while (y > 0 && onGround(y)) --y;
  const int bottom = y;
  while (y > 0 && !onGround(y)) --y;
  // At scale 2 the gap must be at least 8 pixels, and the picture at least 80 pixels tall.
  EXPECT_GE(titleTop - bottom, 4 * scale) << "a gap between the round picture and the title";
  EXPECT_GE(bottom - y, 40 * scale) << "the round picture stands above the title";
  // This holds only if the walk stopped on ground above the picture, not at the picture's top row.
  EXPECT_TRUE(onGround(y)) << "the round picture lies on the card";
}

// Asked before, whatever the answer: no explanation; the book goes up only when access was given,
// and the server learns the answer.
class HomePageAskedBeforeTest : public LaunchTest, public testing::WithParamInterface<dev::AuthorizationStatus> {};

TEST_P(HomePageAskedBeforeTest, TheBookGoesUpWhenGrantedAndTheAnswerIsReported) {
  const bool granted = GetParam() == dev::AuthorizationStatus::Authorized;
  // The address book is filled before launch, so the launch finds the answer already given.
  fillAddressBook(GetParam(), 3);
  signIn();
  launch();
  EXPECT_FALSE(home()->declareView());
  waitFor([&] { return server().formAPI().permissionReports().size() == 1; });
  // When granted, the three persons go up as one batch ending at 3, which the server accepted.
  if (granted) waitFor([&] { return contactMarks() == std::map<std::string, bool>{{"3", true}}; });
  settle();
  // The report is 1 when access was given and 0 for both refusals.
  EXPECT_EQ(server().formAPI().permissionReports(), (std::vector<int32_t>{granted ? 1 : 0}));
  EXPECT_EQ(contactBatchSizes(), granted ? std::vector<size_t>{3} : std::vector<size_t>{});
}

// The name generator returns readable test names. The default branch covers the one status not
// instantiated here.
INSTANTIATE_TEST_SUITE_P(Statuses, HomePageAskedBeforeTest,
                         testing::Values(dev::AuthorizationStatus::Restricted, dev::AuthorizationStatus::Denied,
                                         dev::AuthorizationStatus::Authorized),
                         [](const testing::TestParamInfo<dev::AuthorizationStatus>& info) {
                           switch (info.param) {
                             case dev::AuthorizationStatus::Restricted: return std::string("Restricted");
                             case dev::AuthorizationStatus::Denied: return std::string("Denied");
                             case dev::AuthorizationStatus::Authorized: return std::string("Authorized");
                             default: return std::string("NotDetermined");
                           }
                         });

}  // namespace
}  // namespace qmtest
