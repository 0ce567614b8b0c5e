/*
 * Test fixture that drives the account screens through a window and a root navigation controller,
 * with the welcome screen pushed over a plain home controller. The constructor points the server
 * hosts at the loopback operator and sets the SMS code the fake server issues before showWelcome
 * builds the screens. The helpers then act as a user would (tap, type) and let time pass on the
 * manual clock (advance, settle). topScreen, toasts and lastForm read what the screens and the
 * fake server hold. The destructor releases the UI objects and resets the shared singletons so
 * nothing carries into the next test.
 */
#include "tests/account/account_fixture.h"

#include "platform/foundation/bundle.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/find.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_field.h"
#include "src/global/qm_vendor_entry.h"
#include "src/transport/grv_http_fetcher_service.h"
#include "tests/support/rsa_private.h"

namespace qmtest {

AccountTest::AccountTest() {
  // This is set before any screen is made, because the screens load their nibs from the main
  // bundle.
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(QM_RESOURCES_DIR));
  QMAnalytics::resetForTesting();
  ui::AlertView::resetForTesting();
  // Every code request in these tests is answered with kCode, so a test can type it on the code
  // screen.
  server().formAPI().setSMSCode(kCode);
  auto hosts = QMServerHosts::current();
  // Links built from shareSiteBase, such as the agreement page, then point at the loopback
  // operator.
  hosts.shareSiteBase = operator_.baseURL();
  QMServerHosts::set(hosts);
  // The client's reachability reads the fake flags (Wi-Fi) once its monitor has started.
  waitFor([] { return GRVHTTPManager::shareInstance()->reachabilityStatus() != 0; });
  showWelcome();
}

AccountTest::~AccountTest() {
  ui::AlertView::resetForTesting();
  QMAnalytics::resetForTesting();
  // The welcome screen, root and home are dropped before the window, and the main bundle is
  // cleared only after all of them are gone.
  guide_.reset();
  root_.reset();
  home_.reset();
  window_.reset();
  ns::Bundle::setMainBundle(nullptr);
}

void AccountTest::showWelcome() {
  window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
  home_ = std::make_shared<ui::ViewController>();
  root_ = std::make_shared<ui::NavigationController>(home_);
  window_->setRootViewController(root_);
  window_->makeKeyAndVisible();
  // The bar starts hidden, as after a launch. expectHomeOnTop checks that it is shown again.
  root_->setNavigationBarHidden(true);
  guide_ = std::make_shared<QMGuideViewController>();
  // Pushed without animation, so the welcome screen is on top as soon as the constructor returns.
  root_->pushViewController(guide_, false);
}

void AccountTest::tap(const std::string& text) {
  ASSERT_TRUE(ui::tapFound(text, window_)) << "nothing on screen shows " << text;
  // Advancing by one transition after each tap lets any screen it pushes or presents settle in
  // place before the next lookup.
  advance(ui::kTransitionDuration);
}

namespace {

std::shared_ptr<ui::TextField> fieldWithPlaceholder(const ui::ViewPtr& view, const std::string& placeholder) {
  // Depth-first search: the view itself is checked first, then each subview in order. The first
  // field with that placeholder wins.
  if (auto field = std::dynamic_pointer_cast<ui::TextField>(view); field && field->placeholder() == placeholder)
    return field;
  for (const auto& subview : view->subviews())
    if (auto found = fieldWithPlaceholder(subview, placeholder)) return found;
  return nullptr;
}

}  // namespace

void AccountTest::type(const std::string& placeholder, const std::string& text) {
  auto screen = topScreen();
  auto field = screen ? fieldWithPlaceholder(screen->view(), placeholder) : nullptr;
  // An ASSERT failure here ends only this helper, not the test that called it.
  ASSERT_TRUE(field) << "no field for " << placeholder;
  field->setText(text);
}

void AccountTest::settle() {
  // First waits until no fetcher is running. The main loop then runs for the full 0.05 s, because
  // the condition is never true, so the completions the fetchers posted get to run.
  waitFor([] { return GRVHTTPManager::shareInstance()->fetcherService()->numberOfFetchers() == 0; });
  // The last completions are posted to the main queue as their fetchers end.
  ns::RunLoop::main().runUntil([] { return false; }, 0.05);
  advance(ui::kTransitionDuration);
}

void AccountTest::advance(double seconds) {
  clock_->advance(seconds);
  // A zero timeout runs only the work already due on the main loop after the clock moves, without
  // waiting for more.
  ns::RunLoop::main().runUntil([] { return false; }, 0);
}

std::shared_ptr<ui::ViewController> AccountTest::topScreen() const {
  std::shared_ptr<ui::ViewController> shown = root_->topViewController();
  // Follows the chain of presented controllers to its end, where a navigation controller
  // contributes its top controller. If the root presents a navigation controller whose top is the
  // sign-in screen, the result is the sign-in screen.
  for (auto presented = root_->presentedViewController(); presented; presented = presented->presentedViewController()) {
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented);
    shown = navigation ? navigation->topViewController() : presented;
  }
  return shown;
}

std::string AccountTest::barTitle(const ui::ViewController& screen) {
  auto label = std::dynamic_pointer_cast<ui::Label>(screen.navigationItem()->titleView());
  // Gives "" when the bar's title view is not a Label.
  return label ? label->text() : std::string();
}

std::vector<std::string> AccountTest::toasts() {
  const auto& queued = QMGlobal::shareInstance()->messagesArray();
  // Copies the messages queued on QMGlobal, oldest first.
  return {queued.begin(), queued.end()};
}

std::optional<qmop::FormAPI::Form> AccountTest::lastForm(const std::string& path) {
  auto posted = server().formAPI().formsTo(path);
  if (posted.empty()) return std::nullopt;
  // Of several forms posted to the path, the newest one is returned.
  return posted.back();
}

std::optional<std::string> AccountTest::decrypted(const qmop::FormAPI::Form& form, const std::string& field) {
  auto hex = form.field(field);
  // A field the form lacks gives none. Otherwise the hex text is decrypted with the tests' private
  // key.
  return hex ? rsaDecryptHex(*hex) : std::nullopt;
}

void AccountTest::expectHomeOnTop() {
  ASSERT_EQ(root_->viewControllers().size(), 1u);
  // home_ being the only controller on the stack shows the welcome screen was removed.
  EXPECT_EQ(root_->viewControllers().front(), home_);
  EXPECT_FALSE(root_->isNavigationBarHidden());
  EXPECT_EQ(root_->presentedViewController(), nullptr);
}

void AccountTest::openCodeScreen(const std::string& phone) {
  // The outcome is not checked here; callers check which screen ended up on top.
  tap("注册");
  type("请输入你的手机号码", phone);
  tap("下一步");
  settle();
}

}  // namespace qmtest
