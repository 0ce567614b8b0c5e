// A Pemo share from end to end, as a person makes it: "分享" on a card of the feed, then the Pemo
// or REdov button of the sheet. The real Pemo kit runs the project's script package; the fake Pemo
// application reads what the kit left on the pasteboards and answers through the application's
// "rezidar100735921" scheme, and the answer comes back as a toast and a counted event.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/alert_view.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "src/global/qm_vendor_entry.h"
#include "src/card/qm_home_page_cell.h"
#include "src/homepage/qm_secret_table_view_controller.h"
#include "src/postsecret/qm_sns_view.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/share/pemo_api_object.h"
#include "tests/app/launch_fixture.h"
#include "peers/pemo_app.h"

namespace qmtest {
namespace {

constexpr int64_t kPemoFriend = QMSNSView::kButtonTagBase + 3;
constexpr int64_t kREdov = QMSNSView::kButtonTagBase + 4;

class PemoShareTest : public LaunchTest {
 protected:
  PemoShareTest() {
    signIn();
    // Refused address-book access: no declaration lies over the feed.
    fillAddressBook(dev::AuthorizationStatus::Denied, 0);
    qmop::OperatorServer::Secret secret;
    secret.authorID = 100;
    secret.colorID = 2;
    secret.content = "楼下的猫每天都来我家蹭饭";
    server().addSecret(secret);
    launch();
    settle();
  }

  // "分享" in the action panel of the feed's first card; the sheet it opens.
  std::shared_ptr<QMSNSView> shareFirstCard() {
    auto feed = home()->allSecretController();
    auto cell = std::dynamic_pointer_cast<QMHomePageCell>(
        feed->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)));
    if (!cell) return nullptr;
    cell->operationAction();
    auto panel = std::dynamic_pointer_cast<QMMoreFunctionView>(
        cell->contentView()->viewWithTag(QMHomePageCell::kMoreFunctionViewTag));
    if (!panel) return nullptr;
    panel->displayIfNeeded();
    auto button = std::dynamic_pointer_cast<ui::Button>(panel->viewWithTag(100 + QMMoreFunctionView::kShare));
    if (!button) return nullptr;
    button->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
    std::shared_ptr<QMSNSView> sheet;
    for (const auto& view : navigation()->view()->subviews())
      if (auto found = std::dynamic_pointer_cast<QMSNSView>(view)) sheet = found;
    if (sheet) ui::View::flushPendingPasses();
    return sheet;
  }

  // Taps the sheet's button; the sheet fades out and the other application gets what was sent.
  void press(QMSNSView& sheet, int64_t tag) {
    auto button = std::dynamic_pointer_cast<ui::Control>(sheet.viewWithTag(tag));
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
    clock_->advance(1);
    settle();
  }

  // Lets the toasts on screen and in the queue run out.
  void clearToasts() {
    for (int i = 0; i < 10 && !toasts().empty(); ++i) clock_->advance(5);
  }

  static bool counted(const std::string& event) {
    const auto events = QMAnalytics::recordedEvents();
    return std::find(events.begin(), events.end(), event) != events.end();
  }

  static std::shared_ptr<PemoApiMessage> sharedMessage() {
    auto bridge = VAVIRUJSBridge::shareInstance();
    return bridge ? bridge->getPoolObject(kShareToPemoMessageKey).objectAs<PemoApiMessage>() : nullptr;
  }
};

TEST_F(PemoShareTest, ACardSharedToAPemoFriendComesBackAsAToast) {
  struct Case {
    const char* name;
    qmpeers::PemoApp::Kind kind;
    std::string answer;
    const char* toast;
    bool success;
  };
  const Case cases[] = {
      {"shared", qmpeers::PemoApp::Kind::Plain, qmpeers::PemoApp::answerQuery("0", std::nullopt), "分享成功", true},
      {"refused", qmpeers::PemoApp::Kind::Plain, qmpeers::PemoApp::answerQuery("-4", "用户取消了分享"), "分享失败", false},
      // A Pemo that reads the general pasteboard finds the share's data there.
      {"shared through the general pasteboard", qmpeers::PemoApp::Kind::GeneralPasteboard,
       qmpeers::PemoApp::answerQuery("0", std::nullopt), "分享成功", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmpeers::PemoApp pemo(c.kind);
    pemo.setAnswer(c.answer);
    QMAnalytics::resetForTesting();
    clearToasts();

    auto sheet = shareFirstCard();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->thumbImage());
    press(*sheet, kPemoFriend);

    // The kit registered the application with Pemo under its plug-in id.
    const auto apps = qmpeers::PemoApp::registeredApps();
    EXPECT_TRUE(std::any_of(apps.begin(), apps.end(), [](const ns::Dictionary& app) {
      return app.get("scheme") == ns::Value("Pemo06011BB1");
    }));
    // Pemo was opened once, and found the card's thumbnail with the share.
    const auto shares = pemo.shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].url.rfind("mpemo://", 0), 0u) << shares[0].url;
    EXPECT_EQ(shares[0].largeData["previewimagedata"], ns::Value(*gfx::JPEGRepresentation(*sheet->thumbImage(), 0.8)));

    // Pemo's answer comes back through the application's URL.
    waitFor([&] { return !toasts().empty(); });
    EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
    EXPECT_EQ(counted("2450_share_pemo_success"), c.success);
  }
}

TEST_F(PemoShareTest, REdovGetsTheSameMessageAsTypeSeven) {
  qmpeers::PemoApp pemo;
  auto redov = std::make_shared<ui::PeerApplication>("com.redov.client", std::vector<std::string>{"mredovopensdk"});
  ui::ApplicationRegistry::shared().install(redov);
  auto sheet = shareFirstCard();
  ASSERT_TRUE(sheet);
  press(*sheet, kREdov);
  auto message = sharedMessage();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->type(), kPemoApiMessageTypeShareToREdov);
  EXPECT_TRUE(std::dynamic_pointer_cast<PemoApiNewsObject>(message->object()));
  EXPECT_EQ(redov->receivedURLs().size(), 1u);
  EXPECT_TRUE(pemo.shares().empty());
  ui::ApplicationRegistry::shared().uninstall("com.redov.client");
}

TEST_F(PemoShareTest, WithoutPemoTheStoreIsOfferedAndNothingIsSent) {
  const size_t openedBefore = ui::ApplicationRegistry::shared().openedURLs().size();
  auto sheet = shareFirstCard();
  ASSERT_TRUE(sheet);
  press(*sheet, kPemoFriend);
  auto alert = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "您尚未安装Pemo，是否去下载？");
  EXPECT_FALSE(sheet->rezidarOAuth());
  EXPECT_FALSE(sharedMessage());
  EXPECT_TRUE(qmpeers::PemoApp::registeredApps().empty());
  const auto opened = ui::ApplicationRegistry::shared().openedURLs();
  for (size_t i = openedBefore; i < opened.size(); ++i) EXPECT_NE(opened[i].url.rfind("mpemo", 0), 0u) << opened[i].url;
}

}  // namespace
}  // namespace qmtest
