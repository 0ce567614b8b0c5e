/*
 * Builds and tears down a launched application for the app tests. The constructor and destructor
 * both reset the shell's process-wide state; in between, pasteboards live in a temporary directory
 * and the main bundle points at the source resources. Tests call signIn before launch, then settle
 * to drain the HTTP client. Lookups start at the delegate window's root controller: the navigation
 * controller, the home page as its stack's first controller, and the detail sheets found depth
 * first. The remaining helpers seed the fake address book and server or read back what the
 * application sent and stored.
 */
#include "tests/app/launch_fixture.h"

#include <algorithm>
#include <filesystem>

#include "platform/foundation/bundle.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/responder.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/global/qm_global.h"
#include "src/transport/grv_http_fetcher_service.h"

namespace qmtest {

namespace {

// Shared by the constructor and the destructor, so a test starts clean and leaves clean.
void resetShell() {
  resetApplicationShellForTesting();
  dev::FakeAddressBook::resetForTesting();
  ui::Screen::resetForTesting();
  // A text input left first responder keeps the keyboard up into the next test.
  ui::Responder::resetForTesting();
  // The partner applications a test installed, and the URLs it opened, are its own.
  ui::ApplicationRegistry::resetForTesting();
}

void collectSheets(const std::shared_ptr<ui::ViewController>& controller,
                   std::vector<std::shared_ptr<QMPostDetailViewController>>& found) {
  if (!controller) return;
  if (auto sheet = std::dynamic_pointer_cast<QMPostDetailViewController>(controller)) {
    // A controller reachable twice, such as a navigation controller's pushed one that is also its
    // child, is listed once and its subtree is not walked again.
    if (std::find(found.begin(), found.end(), sheet) != found.end()) return;
    found.push_back(sheet);
  }
  for (const auto& child : controller->childViewControllers()) collectSheets(child, found);
  if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(controller))
    for (const auto& pushed : nav->viewControllers()) collectSheets(pushed, found);
  collectSheets(controller->presentedViewController(), found);
}

}  // namespace

LaunchTest::LaunchTest(size_t storageHosts)
    : ServiceTest(storageHosts), pasteboards_(ns::paths::makeTemporaryDirectory("launch-pasteboards")) {
  resetShell();
  // Pasteboards are kept in this test's own directory, which the destructor removes.
  ui::Pasteboard::resetForTesting(pasteboards_);
  // The application's own bundle: its nibs and property lists.
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(std::string(QM_SOURCE_DIR) + "/src/resources"));
}

LaunchTest::~LaunchTest() {
  // Running animations and toasts end on the clock, and with them what their completions hold.
  clock_->advance(10);
  // The delegate is released after the clock has run its completions, and before the shell is
  // reset.
  delegate_.reset();
  resetShell();
  ns::Bundle::setMainBundle(nullptr);
  ui::Pasteboard::resetForTesting();
  // This is the non-throwing overload of remove_all; a directory that cannot be removed does not
  // fail the teardown.
  std::error_code ignored;
  std::filesystem::remove_all(pasteboards_, ignored);
}

void LaunchTest::signIn(int64_t userID) {
  // User 5 is stored with the token "token-of-5" under kFetchToken and the id "5" under kUserID.
  store()->setObjectForever(ns::Value("token-of-" + std::to_string(userID)), kFetchToken);
  store()->setObjectForever(ns::Value(std::to_string(userID)), kUserID);
}

std::shared_ptr<AppDelegate> LaunchTest::launch() {
  // Each call makes a new delegate and hands it to the shared application.
  delegate_ = std::make_shared<AppDelegate>();
  application().setDelegate(delegate_);
  EXPECT_TRUE(application().finishLaunching());
  return delegate_;
}

void LaunchTest::settle() {
  waitFor([] { return GRVHTTPManager::shareInstance()->fetcherService()->numberOfFetchers() == 0; });
  // The last completions are posted to the main queue as their fetchers end.
  ns::RunLoop::main().runUntil([] { return false; }, 0.05);
}

std::shared_ptr<ui::NavigationController> LaunchTest::navigation() const {
  if (!delegate_ || !delegate_->window()) return nullptr;
  return std::dynamic_pointer_cast<ui::NavigationController>(delegate_->window()->rootViewController());
}

std::shared_ptr<QMHomePageViewController> LaunchTest::home() const {
  auto nav = navigation();
  if (!nav || nav->viewControllers().empty()) return nullptr;
  // The stack's first controller, even while others are pushed over it.
  return std::dynamic_pointer_cast<QMHomePageViewController>(nav->viewControllers().front());
}

std::vector<std::shared_ptr<QMPostDetailViewController>> LaunchTest::sheets() const {
  std::vector<std::shared_ptr<QMPostDetailViewController>> found;
  if (delegate_ && delegate_->window()) collectSheets(delegate_->window()->rootViewController(), found);
  return found;
}

std::vector<std::string> LaunchTest::toasts() {
  const auto& queued = QMGlobal::shareInstance()->messagesArray();
  return {queued.begin(), queued.end()};
}

void LaunchTest::fillAddressBook(dev::AuthorizationStatus status, int count) {
  auto& book = dev::FakeAddressBook::shared();
  book.setAuthorizationStatus(status);
  std::vector<dev::Person> people;
  for (int i = 0; i < count; ++i) {
    dev::Person person;
    person.lastName = "联系人";
    person.firstName = std::to_string(i);
    const std::string digits = std::to_string(i);
    // The mobile number is "139" followed by the index padded to eight digits; person 7 gets
    // "13900000007".
    person.phones.push_back({dev::kPersonPhoneMobileLabel, "139" + std::string(8 - digits.size(), '0') + digits});
    people.push_back(std::move(person));
  }
  book.setPeople(std::move(people));
}

std::vector<size_t> LaunchTest::contactBatchSizes() {
  std::vector<size_t> sizes;
  for (const auto& form : server().formAPI().formsTo("/contact/upload.do")) {
    const std::string text = form.field("contact").value_or("");
    // Lines are counted as carriage returns plus one, so "a\rb\rc" gives 3. An empty or missing
    // field gives 0.
    sizes.push_back(text.empty() ? 0 : static_cast<size_t>(std::count(text.begin(), text.end(), '\r')) + 1);
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

std::map<std::string, bool> LaunchTest::contactMarks() {
  std::map<std::string, bool> marks;
  const ns::Value stored = QMDatabaseOperator::defaultOperator()->objectForKey(kContactsUploadDictKey);
  if (const ns::Dictionary* dict = stored.asDictionary()) {
    for (const auto& [key, value] : *dict) marks[key.stringValue()] = value.boolValue();
  }
  return marks;
}

void LaunchTest::addSecretWithID(int64_t id, int64_t authorID, const std::string& city) {
  int64_t last = 0;
  // With ids counting from 1001, addSecretWithID(1003, ...) adds three secrets, whose content
  // holds the previous id: 0, 1001, 1002.
  while (last < id) {
    qmop::OperatorServer::Secret secret;
    secret.authorID = authorID;
    secret.content = "秘密 " + std::to_string(last);
    secret.city = city;
    last = server().addSecret(secret);
  }
  // The server had already gone past the wanted id, so the loop ended above it.
  ASSERT_EQ(last, id) << "the server had already handed out that id";
}

}  // namespace qmtest
