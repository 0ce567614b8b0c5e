/*
 * Drives the welcome screen loaded from the nib named kNibName. registerMembers binds the nib's
 * outlets and actions to this class once per process. viewDidLoad sizes the paged scroll view for
 * kPageCount pages and colours the page control. Each of the two button actions logs an analytics
 * event, then presents the sign-up or sign-in screen in a fresh navigation controller. Taps on the
 * page control and finished swipes keep the control and the scroll offset in step.
 */
#include "src/guide/qm_guide_view_controller.h"

#include <cmath>
#include <mutex>

#include "platform/ui/navigation_controller.h"
#include "src/global/qm_vendor_entry.h"
#include "src/signin/qm_sign_in_view_controller.h"
#include "src/signup/qm_account_screen.h"
#include "src/signup/qm_sign_up_view_controller.h"
#include "src/uikit/grv_color.h"

NS_DEFINE_CLASS(QMGuideViewController, ui::ViewController)

void QMGuideViewController::registerMembers() {
  // call_once keeps later controllers from registering the same outlets and actions again.
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace QMAccountScreen;
    ui::ScrollView::staticClass();
    ui::PageControl::staticClass();
    const ns::Class& cls = staticClass();
    addOutlet(cls, "setBackgroundImageView:", &QMGuideViewController::backgroundImageView_);
    addOutlet(cls, "setGuideScrollView:", &QMGuideViewController::guideScrollView_);
    addOutlet(cls, "setGuidePageConrol:", &QMGuideViewController::guidePageConrol_);
    addAction(cls, "signUpAciton:", &QMGuideViewController::signUpAciton);
    addAction(cls, "signInAciton:", &QMGuideViewController::signInAciton);
    addAction(cls, "pageChangedAction:", &QMGuideViewController::pageChangedAction);
  });
}

QMGuideViewController::QMGuideViewController() : ui::ViewController(kNibName) { registerMembers(); }

void QMGuideViewController::viewDidLoad() {
  // The outlets are weak, so each is checked; a missing part is left unstyled.
  if (auto control = guidePageConrol()) {
    control->setNumberOfPages(kPageCount);
    control->setPageIndicatorTintColor(GRVColor::colorWithRedUseInteger(217, 217, 217, 1));
    control->setCurrentPageIndicatorTintColor(GRVColor::colorWithRedUseInteger(135, 135, 135, 1));
  }
  if (auto scroll = guideScrollView()) {
    const gfx::Size size = scroll->frame().size;
    // Two pages in a 320-wide scroll view give 640 of content width.
    scroll->setContentSize({size.width * kPageCount, size.height});
    scroll->setPagingEnabled(true);
    // The cast needs the controller to be held by a shared_ptr.
    scroll->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
  }
}

void QMGuideViewController::presentFlow(const std::shared_ptr<ui::ViewController>& root) {
  presentViewController(std::make_shared<ui::NavigationController>(root), true);
}

void QMGuideViewController::signUpAciton() {
  QMAnalytics::event("1100_click_reg_btn");
  auto signUp = std::make_shared<QMSignUpViewController>();
  signUp->setTitleName(QMAccountScreen::kSignUpTitle);
  presentFlow(signUp);
}

void QMGuideViewController::signInAciton() {
  QMAnalytics::event("1100_click_login_btn");
  presentFlow(std::make_shared<QMSignInViewController>());
}

void QMGuideViewController::pageChangedAction() {
  auto scroll = guideScrollView();
  auto control = guidePageConrol();
  if (!scroll || !control) return;
  // Page 1 of a 320-wide scroll view scrolls to x = 320.
  const double x = static_cast<double>(control->currentPage()) * scroll->frame().size.width;
  ui::View::animateWithDuration(kPageScrollDuration, [scroll, x] { scroll->setContentOffset({x, 0}); });
}

void QMGuideViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  const double width = scrollView.frame().size.width;
  if (auto control = guidePageConrol(); control && width > 0)
    control->setCurrentPage(static_cast<int64_t>(std::floor(scrollView.contentOffset().x / width)));
}
