// QMGuideViewController: the welcome screen, two swiped pages over a background with a page
// control, and the ways into signing up and signing in, each presented in a navigation
// controller of its own.
//
// Pushed over the home page, with the bar hidden, when nobody is signed in (at launch and after
// logging out); the account screens take it away again once the user is signed in. Main thread
// only.
#pragma once

#include <memory>

#include "platform/ui/image_view.h"
#include "platform/ui/page_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

class QMGuideViewController : public ui::ViewController, public ui::ScrollViewDelegate {
  NS_DECLARE_CLASS(QMGuideViewController)

 public:
  static constexpr const char* kNibName = "QMGuideViewController";
  static constexpr int64_t kPageCount = 2;
  static constexpr double kPageScrollDuration = 0.3;

  QMGuideViewController();

  void viewDidLoad() override;

  // --- What the user does
  void signUpAciton();
  void signInAciton();
  void pageChangedAction();
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  // --- Outlets
  std::shared_ptr<ui::ImageView> backgroundImageView() const { return backgroundImageView_.lock(); }
  std::shared_ptr<ui::ScrollView> guideScrollView() const { return guideScrollView_.lock(); }
  std::shared_ptr<ui::PageControl> guidePageConrol() const { return guidePageConrol_.lock(); }

 private:
  static void registerMembers();
  void presentFlow(const std::shared_ptr<ui::ViewController>& root);

  std::weak_ptr<ui::ImageView> backgroundImageView_;
  std::weak_ptr<ui::ScrollView> guideScrollView_;
  std::weak_ptr<ui::PageControl> guidePageConrol_;
};
