// The account screens inside the launched application: the welcome screen that a launch without
// a token shows leads, once signed in, to the home page on top with its bar.
#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/ui/find.h"
#include "platform/ui/navigation_controller.h"
#include "platform/device/address_book.h"
#include "src/guide/qm_guide_view_controller.h"
#include "src/signin/qm_sign_in_view_controller.h"
#include "tests/app/launch_fixture.h"

namespace qmtest {
namespace {

class AccountLaunchTest : public LaunchTest {};

TEST_F(AccountLaunchTest, SigningInFromTheWelcomeScreenLeavesTheHomePageOnTop) {
  server().formAPI().addAccount("13800138000", "right-pass");
  // Address-book access was settled before, so no explanation lies over the screens.
  dev::FakeAddressBook::shared().setAuthorizationStatus(dev::AuthorizationStatus::Authorized);
  launch();
  auto nav = navigation();
  ASSERT_TRUE(nav);
  ASSERT_TRUE(std::dynamic_pointer_cast<QMGuideViewController>(nav->topViewController()));
  ASSERT_TRUE(ui::tapFound("登录"));
  clock_->advance(ui::kTransitionDuration);
  auto flow = std::dynamic_pointer_cast<ui::NavigationController>(nav->presentedViewController());
  ASSERT_TRUE(flow);
  auto signIn = std::dynamic_pointer_cast<QMSignInViewController>(flow->topViewController());
  ASSERT_TRUE(signIn);
  signIn->phoneTextField()->setText("13800138000");
  signIn->passwordTextField()->setText("right-pass");
  ASSERT_TRUE(ui::tapFound("登录"));
  settle();
  clock_->advance(ui::kTransitionDuration);
  ASSERT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(nav->viewControllers().front(), home());
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(store()->objectForKey(kFetchToken).stringValue(), server().formAPI().accounts().at(0).token);
}

}  // namespace
}  // namespace qmtest
