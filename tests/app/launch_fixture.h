// A fixture for the application shell: the service client's fixture (fresh home and store, the
// operator's server on loopback, the manual clock) with the screens' and kits' process state made
// anew, and a launch through the platform's application as the phone would run it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/address_book.h"

#include "src/app/app_delegate.h"
#include "src/homepage/qm_home_page_view_controller.h"
#include "src/detail/qm_post_detail_view_controller.h"
#include "tests/global/service_fixture.h"

namespace qmtest {

class LaunchTest : public ServiceTest {
 protected:
  // storageHosts: how many picture-storage hosts the operator's server stands for.
  explicit LaunchTest(size_t storageHosts = 0);
  ~LaunchTest() override;

  // Stores a sign-in token and the user id the operator's server knows the caller by.
  void signIn(int64_t userID = kViewer);
  // Launches the application with a new delegate; the delegate.
  std::shared_ptr<AppDelegate> launch();
  ui::Application& application() { return *ui::Application::sharedApplication(); }
  std::shared_ptr<ui::NavigationController> navigation() const;
  std::shared_ptr<QMHomePageViewController> home() const;
  // Waits until the HTTP client has no fetch left and the replies' handlers have run.
  void settle();
  // Every detail sheet in the window's controllers (children and presented, depth first).
  std::vector<std::shared_ptr<QMPostDetailViewController>> sheets() const;
  // The toasts queued so far, including the one on screen.
  static std::vector<std::string> toasts();
  // The device's address book: status as given, count persons with one mobile number each.
  static void fillAddressBook(dev::AuthorizationStatus status, int count);
  // The number of lines of each contact batch the server took in, smallest first (batches travel
  // side by side).
  std::vector<size_t> contactBatchSizes();
  // The stored upload bookkeeping: each batch's end and whether the server accepted it.
  static std::map<std::string, bool> contactMarks();
  // Adds secrets by author until the server has handed out the id wanted (ids count from 1001).
  void addSecretWithID(int64_t id, int64_t authorID, const std::string& city = {});

  static constexpr int64_t kViewer = 5;

  std::string pasteboards_;
  std::shared_ptr<AppDelegate> delegate_;
};

}  // namespace qmtest
