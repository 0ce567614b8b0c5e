// A fixture for the detail sheet's tests: a signed-in reader whose address book is refused, a
// secret by another author, and the sheet presented as its openers present it (over a screen that
// only notes what it is told, or from the first row of the all-secrets feed).
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/notification_center.h"
#include "platform/ui/screen.h"
#include "src/global/qm_vendor_entry.h"
#include "src/card/qm_more_function_view.h"
#include "src/homepage/qm_secret_table_view_controller.h"
#include "src/uikit/bs_bottom_sheet.h"
#include "tests/app/launch_fixture.h"

namespace qmtest {

constexpr int64_t kAuthor = 100;

// An opener that only notes what the sheet tells it.
class RecordingOpener : public ui::ViewController {
 public:
  void viewWillAppear(bool animated) override {
    ui::ViewController::viewWillAppear(animated);
    ++appearances;
  }
  int appearances = 0;
};

class DetailTest : public LaunchTest {
 protected:
  DetailTest() {
    signIn();
    fillAddressBook(dev::AuthorizationStatus::Denied, 0);
    QMAnalytics::resetForTesting();
    counts_ = ns::NotificationCenter::defaultCenter().addObserver(
        this, "kGetNotificationCountNotification", nullptr, [this](const ns::Notification&) { ++countPosts_; });
  }
  ~DetailTest() override { ns::NotificationCenter::defaultCenter().removeObserver(this); }

  static std::shared_ptr<QMSecretInfo> secret(int32_t type, int32_t colorID = 2) {
    auto info = std::make_shared<QMSecretInfo>();
    info->setSecretID(1234);
    info->setUserID(kAuthor);
    info->setType(type);
    info->setColorID(colorID);
    info->setContent(std::string("一个秘密"));
    return info;
  }
  // A sheet on secret presented over opener, as the lists present it.
  static std::shared_ptr<QMPostDetailViewController> present(const std::shared_ptr<QMSecretInfo>& secret,
                                                             const std::shared_ptr<ui::ViewController>& opener,
                                                             std::optional<ui::IndexPath> indexPath = std::nullopt) {
    auto sheet = std::make_shared<QMPostDetailViewController>(QMPostDetailViewController::kNibName, secret, indexPath);
    sheet->setHomeController(opener);
    sheet->setType(secret->type());
    BSBottomSheet::presentSheetViewController(opener, sheet);
    return sheet;
  }
  std::shared_ptr<QMPostDetailViewController> presentOverRecorder(const std::shared_ptr<QMSecretInfo>& info) {
    opener_ = std::make_shared<RecordingOpener>();
    opener_->view()->setFrame(ui::Screen::mainScreen()->bounds());
    return present(info, opener_);
  }
  // The application launched on a feed of three secrets by others; the first row's sheet.
  std::shared_ptr<QMPostDetailViewController> openFirstRow() {
    for (int i = 0; i < 3; ++i) {
      qmop::OperatorServer::Secret s;
      s.authorID = kAuthor + i;
      // The lightest background, whose unliked heart is grey.
      s.colorID = 1;
      s.content = "秘密 " + std::to_string(i);
      for (int like = 0; like < 5; ++like) s.likedBy.insert(3000 + like);
      server().addSecret(s);
    }
    launch();
    settle();
    feed_ = home()->allSecretController();
    feed_->goToPostDetailViewControllerWithIndexPath(ui::IndexPath::indexPathForRow(0, 0), false);
    finishAnimations();
    auto opened = sheets();
    return opened.empty() ? nullptr : opened.back();
  }
  void finishAnimations() {
    clock_->advance(1);
    ui::View::flushPendingPasses();
  }
  static void tap(const std::shared_ptr<ui::Button>& button) {
    button->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  }
  static std::shared_ptr<QMMoreFunctionView> panel(QMPostDetailViewController& sheet) {
    return std::dynamic_pointer_cast<QMMoreFunctionView>(sheet.view()->viewWithTag(QMMoreFunctionView::kTag));
  }
  // Opens the panel and presses one of its actions.
  static void choose(QMPostDetailViewController& sheet, int64_t type) {
    sheet.operationAction();
    auto open = panel(sheet);
    ASSERT_TRUE(open);
    open->displayIfNeeded();
    auto button = std::dynamic_pointer_cast<ui::Button>(open->viewWithTag(QMMoreFunctionView::kButtonTagBase + type));
    ASSERT_TRUE(button);
    tap(button);
  }
  static bool bursting(const LKBurstButton& button) {
    return button.burstView()->chargeLayer()->valueForKeyPath("emitterCells.charge.birthRate").doubleValue() > 0;
  }
  static bool isShown(const std::shared_ptr<QMPostDetailViewController>& sheet) {
    return sheet->parentViewController() && sheet->view()->superview();
  }

  std::shared_ptr<QMSecretTableViewController> feed_;
  std::shared_ptr<RecordingOpener> opener_;
  ns::ObserverId counts_{};
  int countPosts_ = 0;
};

}  // namespace qmtest
