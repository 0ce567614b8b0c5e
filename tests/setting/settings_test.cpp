// The settings screen, the feedback page and the FAQ page, opened from the home page's "更多" of a
// signed-in launch and driven by taps, against the operator's server on loopback.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/recording_context.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/find.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/snapshot.h"
#include "src/global/qm_vendor_entry.h"
#include "src/guide/qm_guide_view_controller.h"
#include "src/setting/qm_feedback_view_controller.h"
#include "src/setting/qm_question_view_controller.h"
#include "src/setting/qm_setting_cell.h"
#include "src/setting/qm_setting_view_controller.h"
#include "src/uikit/gl_side_menu.h"
#include "tests/app/launch_fixture.h"

namespace qmtest {
namespace {

// Starts each test on the settings screen of a signed-in launch. It gives the tests taps by
// visible text, steps of the test clock, and lookups of table cells and alerts. FeedbackTest
// builds on it, so every feedback test also starts from this screen.
class SettingsTest : public LaunchTest {
 protected:
  SettingsTest() {
    // The registry is reset here and again in the destructor, so URLs opened and applications
    // installed in one test never reach the next.
    ui::ApplicationRegistry::resetForTesting();
    // The address book was allowed on an earlier run, so no explanation covers the home page.
    dev::FakeAddressBook::shared().setAuthorizationStatus(dev::AuthorizationStatus::Authorized);
    signIn();
    launch();
    settle();
    // "更多" of the side menu; the menu itself is not shown, as its frosted picture costs seconds
    // in a sanitized build.
    auto menu = GLSideMenu::initWithImages({});
    // Calls the home page's menu handler directly with a menu built from no images, so only the
    // handler runs and nothing has to be drawn.
    home()->sidebarDidTapItemAtIndex(*menu, 3);
    // The push takes one transition duration. The test clock is stepped past it before the top
    // controller is read, and the cast leaves settings_ null if anything else is on top.
    advance(ui::kTransitionDuration);
    settings_ = std::dynamic_pointer_cast<QMSettingViewController>(navigation()->topViewController());
  }
  ~SettingsTest() override {
    // Drops the fixture's hold on the screen before the registry is reset again.
    settings_.reset();
    ui::ApplicationRegistry::resetForTesting();
  }

  // Taps what shows text in the window and lets the transition it starts end.
  void tap(const std::string& text) {
    // Layout runs first so found views have their current frames. A failed ASSERT here only leaves
    // this helper; the calling test goes on with the failure recorded.
    delegate_->window()->layoutIfNeeded();
    ASSERT_TRUE(ui::tapFound(text)) << "nothing on screen shows " << text;
    advance(ui::kTransitionDuration);
  }
  void advance(double seconds) {
    // Moving the test clock only makes timers due. The following pass of the main run loop is what
    // lets their work run.
    clock_->advance(seconds);
    ns::RunLoop::main().runUntil([] { return false; }, 0);
  }
  // Lets the server's replies arrive and their toasts and transitions start.
  void settleAll() {
    settle();
    // The extra transition duration lets a push, pop or toast started by a reply get on screen
    // before the test looks.
    advance(ui::kTransitionDuration);
  }
  // A null result is what the tests read as "no alert on screen".
  static std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::lastVisibleAlertView(); }
  // Presses the button of the alert on screen titled title.
  static void press(const std::string& title) {
    auto shown = alert();
    ASSERT_TRUE(shown) << "no alert on screen";
    // The first button with a matching title is pressed and the helper returns, so FAIL is reached
    // only when no title matched.
    for (int64_t i = 0; i < shown->numberOfButtons(); ++i)
      if (shown->buttonTitleAtIndex(i) == title) {
        shown->pressButton(i);
        return;
      }
    FAIL() << "the alert has no button " << title;
  }
  std::shared_ptr<QMSettingCell> cell(int64_t section, int64_t row) const {
    // The cast yields null for a cell of another class, which callers check with ASSERT_TRUE.
    return std::dynamic_pointer_cast<QMSettingCell>(
        settings_->settingTableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, section)));
  }
  // Section 1, row 1 is the 检查更新 row, the one row whose version label the first test expects to be
  // visible.
  std::shared_ptr<ui::Label> versionLabel() const { return cell(1, 1)->newerVersionLabel(); }
  // Sets what the server reports as the newest version. Nothing reaches the screen until a test
  // taps 检查更新.
  void offerVersion(int32_t code, const std::string& name, const std::string& url = "https://dl.example.invalid/app") {
    qmop::FormAPI::Version version;
    version.code = code;
    version.name = name;
    version.downloadURL = url;
    server().formAPI().setNewestVersion(version);
  }
  static size_t eventCount(const std::string& id) {
    auto events = QMAnalytics::recordedEvents();
    // Counts exact matches among all recorded events, so an event recorded three times counts
    // three.
    return static_cast<size_t>(std::count(events.begin(), events.end(), id));
  }
  // Requests made later in the same test find no server; nothing restarts it.
  void closeServer() { operator_.http().stop(); }
  std::vector<std::shared_ptr<ui::ViewController>> stack() const { return navigation()->viewControllers(); }

  std::shared_ptr<QMSettingViewController> settings_;
};

TEST_F(SettingsTest, TheScreenShowsItsThreeSectionsUnderItsTitle) {
  ASSERT_TRUE(settings_);
  // The home page is below, the settings screen on top.
  EXPECT_EQ(stack().size(), 2u);
  EXPECT_FALSE(navigation()->isNavigationBarHidden());
  auto title = std::dynamic_pointer_cast<ui::Label>(settings_->navigationItem()->titleView());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "设置");
  EXPECT_EQ(settings_->settingsArray(),
            (std::vector<std::vector<std::string>>{{"清除痕迹"}, {"意见反馈", "检查更新", "常见问题"}, {"注销"}}));
  auto table = settings_->settingTableView();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->numberOfSections(), 3);
  struct Row {
    int64_t section, row;
    const char* title;
    double separatorLeft;
    bool versionShown;
  };
  // A row followed by another row in its section has a left separator inset of 15. The last row of
  // each section, and the one-row sections, run full width.
  for (Row r : {Row{0, 0, "清除痕迹", 0, false}, Row{1, 0, "意见反馈", 15, false}, Row{1, 1, "检查更新", 15, true},
                Row{1, 2, "常见问题", 0, false}, Row{2, 0, "注销", 0, false}}) {
    SCOPED_TRACE(r.title);
    auto shown = cell(r.section, r.row);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->reuseIdentifier(), "cellIdentifies");
    EXPECT_EQ(shown->titleLabel()->text(), r.title);
    ASSERT_TRUE(shown->separatorInset());
    EXPECT_EQ(shown->separatorInset()->left, r.separatorLeft);
    EXPECT_EQ(!shown->newerVersionLabel()->isHidden(), r.versionShown);
  }
  // Every section header is 15 high.
  for (int64_t section = 0; section < 3; ++section) EXPECT_EQ(table->rectForHeaderInSection(section).size.height, 15);
  // Nothing newer was known when the home page opened it: the build's own version, in grey.
  EXPECT_EQ(versionLabel()->text(), "版本 1.1.0");
  EXPECT_EQ(versionLabel()->textColor(), gfx::Color::grayColor());

  // The close button goes back to the home page.
  tap("取消");
  // Back to the home page alone.
  EXPECT_EQ(stack().size(), 1u);
}

TEST_F(SettingsTest, TheVersionCheckReportsTheLatestOrOffersTheDownload) {
  struct Case {
    int32_t code;
    const char* name;
    bool newer;
  };
  // The three codes sit one above, at, and one below the code offered as 1.1.0, the build's shown
  // version. Only the higher one counts as newer.
  for (Case c : {Case{111, "1.1.1", true}, Case{110, "1.1.0", false}, Case{109, "1.0.9", false}}) {
    SCOPED_TRACE(c.code);
    // Alerts and global state are reset each round, so alert() and toasts() reflect only this
    // round's tap.
    ui::AlertView::resetForTesting();
    QMGlobal::resetForTesting();
    offerVersion(c.code, c.name);
    tap("检查更新");
    settleAll();
    EXPECT_EQ(settings_->hasNewVersion(), c.newer);
    if (c.newer) {
      ASSERT_TRUE(alert());
      EXPECT_EQ(alert()->tag(), QMSettingViewController::kUpdateAlertTag);
      EXPECT_EQ(alert()->title(), "提醒");
      EXPECT_EQ(alert()->message(), "发现新版本 1.1.1");
      EXPECT_EQ(alert()->buttonTitleAtIndex(0), "取消");
      EXPECT_EQ(alert()->buttonTitleAtIndex(1), "去下载");
      EXPECT_EQ(versionLabel()->text(), "发现新版本 1.1.1");
      EXPECT_EQ(versionLabel()->textColor(), gfx::Color::redColor());
      EXPECT_TRUE(toasts().empty());
      // Dismissing the alert leaves the screen in place for the next round.
      press("取消");
    } else {
      EXPECT_FALSE(alert());
      EXPECT_EQ(toasts(), std::vector<std::string>{"已是最新版"});
      EXPECT_EQ(versionLabel()->text(), "版本 1.1.0");
      EXPECT_EQ(versionLabel()->textColor(), gfx::Color::grayColor());
    }
  }
  // One event per tap, over the three rounds.
  EXPECT_EQ(eventCount("2100_click_check_new_version_btn"), 3u);

  // Without the server nothing is shown and the row stays as it was.
  closeServer();
  // A fresh global state, so the toast check below sees only this tap.
  QMGlobal::resetForTesting();
  tap("检查更新");
  settleAll();
  EXPECT_FALSE(alert());
  EXPECT_TRUE(toasts().empty());
  EXPECT_EQ(versionLabel()->text(), "版本 1.1.0");
}

TEST_F(SettingsTest, TheDownloadButtonOpensOnlyWebAndStoreAddresses) {
  // Something on the device answers every one of these schemes, so only the screen decides.
  auto opener = std::make_shared<ui::PeerApplication>(
      "com.example.opener", std::vector<std::string>{"http", "https", "itms-apps", "javascript", "file", "tel"});
  // The opener claims every scheme tried below, so the outcome depends only on the screen's own
  // check of the address. Upper-case "HTTP" must pass, and the empty string must not.
  ui::ApplicationRegistry::shared().install(opener);
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://dl.example.invalid/app", true},
      {"HTTP://dl.example.invalid/app", true},
      {"itms-apps://itunes.example.invalid/app/id1", true},
      {"javascript:alert(document.cookie)", false},
      {"file:///etc/passwd", false},
      {"tel:10086", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ui::AlertView::resetForTesting();
    offerVersion(111, "1.1.1", c.url);
    // Counted before the tap, so each round checks only the URL it opened, if any.
    const size_t before = ui::ApplicationRegistry::shared().openedURLs().size();
    tap("检查更新");
    settleAll();
    // The address is kept exactly as offered, including those the button then refuses to open.
    EXPECT_EQ(settings_->downloadUrlString(), std::optional<std::string>(c.url));
    press("去下载");
    const auto opened = ui::ApplicationRegistry::shared().openedURLs();
    // Exactly one more opened URL for an allowed address, none for a refused one.
    ASSERT_EQ(opened.size(), before + (c.opened ? 1 : 0));
    if (c.opened) EXPECT_EQ(opened.back().url, c.url);
  }
}

TEST_F(SettingsTest, CancelOnEachAlertChangesNothing) {
  offerVersion(111, "1.1.1");
  // A cached notice, a reload observer and the signed-in token are each in place, so confirming
  // any of the three alerts would leave a trace in the checks after the loop.
  store()->setObjectForever(ns::Value("notices"), kNotificationCache);
  int reloads = 0;
  ns::NotificationCenter::defaultCenter().addObserver(this, "kHomeReloadNotification", nullptr,
                                                      [&](const ns::Notification&) { ++reloads; });
  struct Case {
    const char* row;
    int64_t tag;
  };
  for (Case c : {Case{"检查更新", QMSettingViewController::kUpdateAlertTag},
                 Case{"清除痕迹", QMSettingViewController::kClearTrailAlertTag},
                 Case{"注销", QMSettingViewController::kLogOutAlertTag}}) {
    SCOPED_TRACE(c.row);
    ui::AlertView::resetForTesting();
    // Taken before the tap, so any call made between showing the alert and cancelling it would
    // show up as growth.
    const size_t callsBefore = server().calls().size();
    tap(c.row);
    settleAll();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), c.tag);
    press("取消");
    settleAll();
    EXPECT_FALSE(alert());
    EXPECT_EQ(server().calls().size(), callsBefore);
  }
  // After all three cancels, nothing that the three confirmations would do has happened, and the
  // settings screen is still on top.
  EXPECT_TRUE(ui::ApplicationRegistry::shared().openedURLs().empty());
  EXPECT_TRUE(server().formAPI().formsTo("/logout.do").empty());
  EXPECT_FALSE(store()->objectForKey(kFetchToken).isNil());
  EXPECT_EQ(store()->objectForKey(kNotificationCache), ns::Value("notices"));
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(stack().size(), 2u);
  EXPECT_EQ(eventCount("click_clear_trace"), 0u);
  // The observer captures locals of this test by reference, so it must go before they do.
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(SettingsTest, ClearingTheTrailForgetsTheNoticesOnlyWhenTheServerDid) {
  struct Case {
    bool serverUp;
    const char* toast;
  };
  // The closed server last: it stays closed.
  for (Case c : {Case{true, "清除痕迹成功"}, Case{false, "清除痕迹失败"}}) {
    SCOPED_TRACE(c.toast);
    // Analytics are reset each round, so the event list below can be compared whole.
    QMAnalytics::resetForTesting();
    QMGlobal::resetForTesting();
    ui::AlertView::resetForTesting();
    if (!c.serverUp) closeServer();
    store()->setObjectForever(ns::Value("notices"), kNotificationCache);
    int reloads = 0;
    // A new observer each round, removed after the settle, so reloads counts only this round's
    // notifications.
    ns::NotificationCenter::defaultCenter().addObserver(this, "kHomeReloadNotification", nullptr,
                                                        [&](const ns::Notification&) { ++reloads; });
    tap("清除痕迹");
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "确定清除痕迹？");
    EXPECT_EQ(alert()->message(), "将彻底清除你的秘密记录，你不再能以作者身份查看它们，也不能收到相关提醒。");
    press("确定");
    // Checked right after the press and before settling, while the request is still unanswered.
    EXPECT_TRUE(QMGlobal::shareInstance()->loadingHUD()) << "the indicator shows while the server works";
    settleAll();
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
    // The reload notice and the emptied notice cache come only from a successful reply; a failure
    // keeps the cache.
    EXPECT_EQ(reloads, c.serverUp ? 1 : 0);
    EXPECT_EQ(store()->objectForKey(kNotificationCache).isNil(), c.serverUp);
    // Both events are recorded whether or not the server answers.
    EXPECT_EQ(QMAnalytics::recordedEvents(), (std::vector<std::string>{"2150_click_clear_trace", "click_clear_trace"}));
    if (c.serverUp) {
      // Only the round with the server up has a request to inspect.
      auto request = server().lastRequest<ZARNCleanTrailReq>("cleanTrail");
      ASSERT_TRUE(request);
      EXPECT_EQ(request->tbe_lSId(), 0);
      EXPECT_EQ(request->tbe_lCId(), 0);
    }
  }
}

TEST_F(SettingsTest, LoggingOutWithoutTheServerKeepsAllButTheTokenAndShowsTheWelcomeScreen) {
  store()->setObjectForever(ns::Value("feed"), kHomePageCache);
  store()->setObjectForever(ns::Value("friends"), kFriendSecretsCacheKey);
  // Closed before the tap, so the logout has nothing to reach.
  closeServer();
  tap("注销");
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), "");
  EXPECT_EQ(alert()->message(), "确定要注销？");
  press("确定");
  // Nothing waits for the server.
  EXPECT_TRUE(store()->objectForKey(kFetchToken).isNil());
  advance(ui::kTransitionDuration);
  settleAll();
  // Still cleared after the attempted server calls have failed; the failure restores nothing.
  EXPECT_TRUE(store()->objectForKey(kFetchToken).isNil());
  // Only the token goes: the user id and both caches stay as they were.
  EXPECT_EQ(store()->objectForKey(kUserID), ns::Value(std::to_string(kViewer)));
  EXPECT_EQ(store()->objectForKey(kHomePageCache), ns::Value("feed"));
  EXPECT_EQ(store()->objectForKey(kFriendSecretsCacheKey), ns::Value("friends"));
  // The welcome screen lies over the settings screen and the home page, the bar hidden.
  auto controllers = stack();
  ASSERT_EQ(controllers.size(), 3u);
  EXPECT_EQ(controllers[0], std::static_pointer_cast<ui::ViewController>(home()));
  EXPECT_EQ(controllers[1], std::static_pointer_cast<ui::ViewController>(settings_));
  EXPECT_TRUE(std::dynamic_pointer_cast<QMGuideViewController>(controllers[2]));
  EXPECT_TRUE(navigation()->isNavigationBarHidden());
}

TEST_F(SettingsTest, LoggingOutTellsTheServerToUnbindAndEndTheSession) {
  tap("注销");
  press("确定");
  // Waits until both the unbinding call and the logout form have arrived, in whatever order.
  waitFor([&] { return !server().bindings().empty() && !server().formAPI().formsTo("/logout.do").empty(); });
  EXPECT_EQ(server().bindings().back().type, 1);
  // The form carries the token the fixture gave the signed-in viewer at sign-in.
  EXPECT_EQ(server().formAPI().formsTo("/logout.do").back().field("token"),
            std::optional<std::string>("token-of-" + std::to_string(kViewer)));
  settleAll();
  // The welcome screen ends on top once the replies are handled.
  EXPECT_TRUE(std::dynamic_pointer_cast<QMGuideViewController>(navigation()->topViewController()));
}

// --- Feedback

class FeedbackTest : public SettingsTest {
 protected:
  // Opens the feedback page from the settings screen. page_ is null if something else ends up on
  // top.
  FeedbackTest() {
    tap("意见反馈");
    page_ = std::dynamic_pointer_cast<QMFeedbackViewController>(navigation()->topViewController());
  }
  ~FeedbackTest() override { page_.reset(); }

  // Sets the text directly on the view, with no keystrokes.
  void write(const std::string& text) { page_->feedbackTextView()->setText(text); }
  // True only when both bar items are enabled.
  bool barItemsEnabled() const {
    return page_->navigationItem()->leftBarButtonItem()->isEnabled() &&
           page_->navigationItem()->rightBarButtonItem()->isEnabled();
  }

  std::shared_ptr<QMFeedbackViewController> page_;
};

TEST_F(FeedbackTest, ThePageTakesTheKeyboardUnderItsTitle) {
  ASSERT_TRUE(page_);
  auto title = std::dynamic_pointer_cast<ui::Label>(page_->navigationItem()->titleView());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "意见反馈");
  auto text = page_->feedbackTextView();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->placeholder(), std::optional<std::string>("描述一下你遇到的问题"));
  // The text view holds the keyboard as soon as the page opens.
  EXPECT_TRUE(text->isFirstResponder());
  EXPECT_EQ(text->lineSpacing(), 5);
  EXPECT_EQ(page_->layoutManagerLineSpacingAfterGlyphAtIndex(42, {}), 5);
  tap("返回");
  EXPECT_EQ(navigation()->topViewController(), std::static_pointer_cast<ui::ViewController>(settings_));
}

TEST_F(FeedbackTest, BlankFeedbackIsNotSent) {
  // Plain blanks, line breaks, tabs and the ideographic space U+3000 all count as nothing written.
  for (const char* blank : {"", "   ", "\n\n", " \t\r\n ", "\u3000\n"}) {
    SCOPED_TRACE(testing::PrintToString(blank));
    // Reset each round, so the toast list holds just this round's single toast.
    QMGlobal::resetForTesting();
    write(blank);
    tap("提交");
    settleAll();
    EXPECT_EQ(toasts(), std::vector<std::string>{"说点什么吧"});
  }
  // None of the blank attempts reached the server.
  EXPECT_TRUE(server().callsOf("feedBack").empty());
  EXPECT_TRUE(barItemsEnabled());
}

TEST_F(FeedbackTest, AcceptedFeedbackGoesTrimmedAndThePageClosesLater) {
  write("\n  搜索不好用，\n请改进  \n");
  tap("提交");
  settleAll();
  // Leading and trailing blanks and line breaks are cut; the line break inside the text is kept.
  EXPECT_EQ(server().feedback(), std::vector<std::string>{"搜索不好用，\n请改进"});
  EXPECT_EQ(toasts().front(), "反馈提交成功");
  // Both bar items stay disabled from the answer until the page closes.
  EXPECT_FALSE(page_->navigationItem()->leftBarButtonItem()->isEnabled());
  EXPECT_FALSE(page_->navigationItem()->rightBarButtonItem()->isEnabled());
  // 1.2 s after the answer, not before.
  advance(QMFeedbackViewController::kCloseDelay - ui::kTransitionDuration - 0.05);
  EXPECT_EQ(navigation()->topViewController(), std::static_pointer_cast<ui::ViewController>(page_));
  // Crossing the delay starts the pop, and the next transition duration finishes it.
  advance(0.1);
  advance(ui::kTransitionDuration);
  EXPECT_EQ(navigation()->topViewController(), std::static_pointer_cast<ui::ViewController>(settings_));
}

TEST_F(FeedbackTest, RefusedFeedbackKeepsTheTextForAnotherTry) {
  // The refusing server comes first, because a closed server stays closed.
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "server closed" : "server refuses");
    QMGlobal::resetForTesting();
    if (closed)
      closeServer();
    else
      server().script("feedBack", {.status = -1});
    write("闪退了");
    tap("提交");
    settleAll();
    EXPECT_EQ(toasts(), std::vector<std::string>{"反馈提交失败，请稍后重试"});
    // The text stays in the view for another try.
    EXPECT_EQ(page_->feedbackTextView()->text(), "闪退了");
    EXPECT_TRUE(barItemsEnabled());
    // Two seconds, longer than the close delay, and the page is still open.
    advance(2);
    EXPECT_EQ(navigation()->topViewController(), std::static_pointer_cast<ui::ViewController>(page_));
  }
}

// --- FAQ

TEST_F(SettingsTest, TheFAQPageLoadsTheOperatorsPage) {
  auto hosts = QMServerHosts::current();
  // A known base makes the loaded address predictable: the page adds "/faq.html" to it.
  hosts.shareSiteBase = "http://share.example.invalid";
  QMServerHosts::set(hosts);
  tap("常见问题");
  auto page = std::dynamic_pointer_cast<QMQuestionViewController>(navigation()->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(eventCount("2200_click_faq_btn"), 1u);
  auto title = std::dynamic_pointer_cast<ui::Label>(page->navigationItem()->titleView());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "常见问题");
  // The first request the web view loaded is the one checked.
  ASSERT_FALSE(page->faqWebView()->loadedRequests().empty());
  EXPECT_EQ(page->faqWebView()->loadedRequests().front().url().absoluteString(), "http://share.example.invalid/faq.html");
  tap("取消");
  EXPECT_EQ(navigation()->topViewController(), std::static_pointer_cast<ui::ViewController>(settings_));
}

TEST_F(SettingsTest, TheFAQPageShowsTheOperatorsHeadingsAndTextInAPicture) {
  // The operator's server serves the share site's pages too.
  auto hosts = QMServerHosts::current();
  // Pointing the share site at the form API base makes the test server answer the page request
  // too.
  hosts.shareSiteBase = hosts.formAPIBase;
  QMServerHosts::set(hosts);
  tap("常见问题");
  auto page = std::dynamic_pointer_cast<QMQuestionViewController>(navigation()->topViewController());
  ASSERT_TRUE(page);
  auto web = page->faqWebView();
  // Waits for the load to finish, then gives the run loop one more pass before the window is
  // drawn.
  waitFor([&] { return !web->isLoading(); });
  ns::RunLoop::main().runUntil([] { return false; }, 0);

  // The window's picture: the bar's title, and in the page's frame its heading, questions and
  // answers, in the page's order.
  gfx::RecordingContext recording;
  // Draws the whole window into a recording, whose glyph runs are then sorted by where they fall.
  ui::renderView(*delegate_->window(), recording);
  // The web view's frame, converted with no target view, so it can be compared with each run's
  // device rectangle.
  const gfx::Rect pageFrame = web->convertRectToView(web->bounds(), nullptr);
  std::vector<std::string> bar;
  std::vector<std::string> shown;
  for (const auto& run : recording.commandsOfKind(gfx::DrawCommand::Kind::Glyphs)) {
    std::string line = run.text;
    // A trailing newline is dropped so the runs compare equal to the plain heading text.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    (pageFrame.contains(run.deviceRect()) ? shown : bar).push_back(line);
  }
  EXPECT_NE(std::find(bar.begin(), bar.end(), "常见问题"), bar.end());
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown[0], "常见问题");
  EXPECT_EQ(shown[1], "谁能看到我写的秘密？");
  // rfind with start 0 can only match at position 0, which makes this a prefix check.
  EXPECT_EQ(shown[2].rfind("你的通讯录好友", 0), 0u) << shown[2];
}

// --- Banner

TEST_F(SettingsTest, TheBannerShowsOnlyWhileItHoldsAnAd) {
  auto banner = settings_->bannerView();
  ASSERT_TRUE(banner);
  // Showing depends only on the latest event: an ad shows the banner, a failure hides it, and a
  // later ad shows it again.
  banner->deliverAd();
  EXPECT_FALSE(banner->isHidden());
  banner->failToReceiveAd(ns::Error::make(ui::kADErrorDomain, ui::kADErrorInventoryUnavailable));
  EXPECT_TRUE(banner->isHidden());
  banner->deliverAd();
  EXPECT_FALSE(banner->isHidden());
}

}  // namespace
}  // namespace qmtest
