/*
 * Tests URL opening between the shared application and simulated peer applications held in a
 * registry. A URL can be opened only when it is well formed and its lower-cased scheme is declared
 * by an installed peer or is the application's own. Delivery happens later on the main run loop;
 * there a peer's handler may open a URL back, which reaches the application delegate with the
 * peer's identifier as source. Each peer gets its own home folder and defaults, and the registry
 * logs each opened URL with its target. The fixture resets the application, registry, standard
 * defaults and main bundle around each test.
 */
#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/application_registry.h"
#include "tests/support/main_loop.h"

namespace {

using ui::Application;
using ui::ApplicationRegistry;
using ui::PeerApplication;

// Delegate that accepts every URL and records it with its source application.
class RecordingDelegate : public ui::ApplicationDelegate {
 public:
  bool openURL(Application&, const std::string& url, const std::string& source, const ns::Value&) override {
    opened.push_back({url, source});
    return true;
  }
  std::vector<std::pair<std::string, std::string>> opened;
};

class URLOpeningTest : public qmtest::MainLoopTest {
 protected:
  // Shared state is reset first, and only then are the resource bundle and the recording delegate
  // installed on the fresh application.
  URLOpeningTest() {
    Application::resetForTesting();
    ApplicationRegistry::resetForTesting();
    ns::UserDefaults::resetStandardUserDefaults();
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(QM_RESOURCES_DIR));
    Application::sharedApplication()->setDelegate(delegate_);
  }
  // Resets the same shared state again, so nothing this test set up reaches the next one.
  ~URLOpeningTest() override {
    ApplicationRegistry::resetForTesting();
    Application::resetForTesting();
    ns::UserDefaults::resetStandardUserDefaults();
    ns::Bundle::setMainBundle(nullptr);
  }

  // home_ is declared first, so it is built before the other members and destroyed after them,
  // once the destructor body has run.
  ns::paths::ScopedTemporaryHome home_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  // The identifier the resource bundle reports is the source expected on URLs this application
  // sends.
  std::string ownIdentifier_ = ns::Bundle::bundleWithPath(QM_RESOURCES_DIR)->bundleIdentifier();
};

// A scheme must start with a letter and continue with letters, digits, plus, dot or hyphen up to
// the colon. The result is lower-cased, as SY418305927 and mpemoopensdkapiV2 show. No colon, an
// empty scheme, a leading digit, an underscore, a non-ASCII letter, or a space or line break
// anywhere in the URL all give nullopt.
TEST(OpenableSchemeTest, OnlyWellFormedSchemesCanBeOpened) {
  const struct {
    const char* url;
    std::optional<std::string> scheme;
  } cases[] = {
      {"sayosdk://request?id=1&sdkversion=2.4", "sayosdk"},
      {"SY418305927://response", "sy418305927"},
      {"kaloapp://app/kl3d9f0c2a71b84e56/sendreq/?", "kaloapp"},
      {"mpemoopensdkapiV2://", "mpemoopensdkapiv2"},
      {"a+b.c-d:rest", "a+b.c-d"},
      {"tel:10086", "tel"},
      {"", std::nullopt},
      {"://host", std::nullopt},
      {"1sy://x", std::nullopt},
      {"no scheme here", std::nullopt},
      {"sy_4://x", std::nullopt},
      {"sy://with space", std::nullopt},
      {"sy://line\nbreak", std::nullopt},
      {"沙://x", std::nullopt},
      {"plain", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::openableScheme(c.url), c.scheme) << c.url;
}

TEST_F(URLOpeningTest, CanOpenOnlySchemesThatAnInstalledApplicationDeclares) {
  auto app = Application::sharedApplication();
  // Before any peer is installed, no peer scheme can be opened, and a refused open is not logged
  // by the registry.
  EXPECT_FALSE(app->canOpenURL("sayoapp://"));
  EXPECT_FALSE(app->openURL("sayoapp://"));
  EXPECT_TRUE(ApplicationRegistry::shared().openedURLs().empty());

  // Declared schemes match without regard to case: SayoApp covers sayoapp, and sayosdk covers
  // SAYOSDK.
  ApplicationRegistry::shared().install(std::make_shared<PeerApplication>("com.example.sayo", std::vector<std::string>{"SayoApp", "sayosdk"}));
  EXPECT_TRUE(app->canOpenURL("sayoapp://"));
  EXPECT_TRUE(app->canOpenURL("SAYOSDK://request"));
  EXPECT_FALSE(app->canOpenURL("kalo://"));
  EXPECT_TRUE(app->canOpenURL("sy418305927://response?id=1"));  // the application's own scheme
  // A declared scheme is still refused when the rest of the URL is malformed, here by a space.
  EXPECT_FALSE(app->canOpenURL("sayoapp://bad url"));

  // Uninstalling by identifier withdraws that peer's schemes at once.
  ApplicationRegistry::shared().uninstall("com.example.sayo");
  EXPECT_FALSE(app->canOpenURL("sayoapp://"));
}

TEST_F(URLOpeningTest, PeerReceivesOpenedURLAndItsAnswerReachesTheApplicationDelegate) {
  auto sayo = std::make_shared<PeerApplication>(
      "com.example.sayo", std::vector<std::string>{"sayosdk"},
      [](PeerApplication& self, const std::string& url, const std::string&) {
        // The partner answers through the caller's callback scheme.
        std::string id = url.substr(url.find("id=") + 3);
        // Opening through the peer sends the reply with the peer as source application, which is
        // what the delegate records.
        return self.openURL("sy418305927://response?id=" + id + "&sdkversion=2.4");
      });
  ApplicationRegistry::shared().install(sayo);

  EXPECT_TRUE(Application::sharedApplication()->openURL("sayosdk://request?id=ABC"));
  EXPECT_TRUE(sayo->receivedURLs().empty());  // delivered after the call has returned
  // Pumping delivers the request to the peer, and the reply from its handler is then delivered in
  // turn to the delegate.
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->opened.empty(); }));

  ASSERT_EQ(sayo->receivedURLs().size(), 1u);
  EXPECT_EQ(sayo->receivedURLs()[0].url, "sayosdk://request?id=ABC");
  EXPECT_EQ(sayo->receivedURLs()[0].sourceApplication, ownIdentifier_);
  ASSERT_EQ(delegate_->opened.size(), 1u);
  EXPECT_EQ(delegate_->opened[0].first, "sy418305927://response?id=ABC&sdkversion=2.4");
  EXPECT_EQ(delegate_->opened[0].second, "com.example.sayo");

  // The registry logs both opens in order: the request to the peer, then the reply to this
  // application.
  auto opened = ApplicationRegistry::shared().openedURLs();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].targetApplication, "com.example.sayo");
  EXPECT_EQ(opened[1].targetApplication, ownIdentifier_);
}

TEST_F(URLOpeningTest, EachSimulatedApplicationKeepsItsOwnHomeAndDefaults) {
  auto first = std::make_shared<PeerApplication>("com.example.first", std::vector<std::string>{"first"},
                                                 [](PeerApplication&, const std::string& url, const std::string&) {
                                                   // Inside a peer's handler, standardUserDefaults
                                                   // resolves to that peer's own defaults, so the key
                                                   // lands there and not in the application's.
                                                   ns::UserDefaults::standardUserDefaults()->setObject(ns::Value(url), "last");
                                                   return true;
                                                 });
  auto second = std::make_shared<PeerApplication>("com.example.second", std::vector<std::string>{"second"});
  ApplicationRegistry::shared().install(first);
  ApplicationRegistry::shared().install(second);
  // Each peer's home differs from every other peer's and from the fixture's temporary home.
  EXPECT_NE(first->home(), second->home());
  EXPECT_NE(first->home(), ns::paths::home());

  Application::sharedApplication()->openURL("first://one");
  ASSERT_TRUE(pumpUntil([&] { return !first->receivedURLs().empty(); }));
  EXPECT_EQ(first->userDefaults()->stringForKey("last"), "first://one");
  EXPECT_TRUE(second->userDefaults()->objectForKey("last").isNil());
  EXPECT_TRUE(ns::UserDefaults::standardUserDefaults()->objectForKey("last").isNil());
  // After synchronize, the peer's defaults file lies under the peer's home; rfind at position 0
  // checks that the home is a prefix of its path.
  ASSERT_TRUE(first->userDefaults()->synchronize());
  EXPECT_EQ(first->userDefaults()->path().rfind(first->home(), 0), 0u);
}

TEST_F(URLOpeningTest, ResetDropsDeliveriesNotYetMade) {
  auto peer = std::make_shared<PeerApplication>("com.example.kalo", std::vector<std::string>{"kaloapp"});
  ApplicationRegistry::shared().install(peer);
  EXPECT_TRUE(Application::sharedApplication()->openURL("kaloapp://app/x/sendreq/?"));
  // Resetting the registry while the delivery is still queued drops it, so briefly running the
  // main loop delivers nothing.
  ApplicationRegistry::resetForTesting();
  ns::RunLoop::main().runFor(0.01);
  EXPECT_TRUE(peer->receivedURLs().empty());
}

}  // namespace
