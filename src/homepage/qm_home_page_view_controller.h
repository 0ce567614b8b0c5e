// QMHomePageViewController: the root of the navigation stack for the whole run. It holds the two
// secret feeds side by side and switches them with the tab buttons of its title view, opens the
// frosted side menu (notices, invitations, one-click invitation, more) with the unread badge and
// the new-version dot, opens the compose screen, starts the address-book upload or its
// explanation, and composes every SMS share of the system ("kHomeSmsNotification").
//
// Made once at launch and never released while the process runs; the feeds exist from
// viewDidLoad on. Every server call goes through QMHTTPManager and is answered on the main thread;
// the address-book upload alone runs on a background queue. Main thread otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/message_compose_view_controller.h"
#include "platform/ui/view_controller.h"
#include "src/homepage/qm_contact_declare_view.h"
#include "src/homepage/qm_secret_table_view_controller.h"
#include "src/notification/qm_notification_table_view_controller.h"
#include "src/uikit/gl_side_menu.h"

class QMHomePageViewController : public ui::ViewController,
                                 public GLSideMenuDelegate,
                                 public ui::AlertViewDelegate,
                                 public ui::MessageComposeViewControllerDelegate,
                                 public QMUnreadCountHolder {
  NS_DECLARE_CLASS(QMHomePageViewController)

 public:
  static constexpr const char* kNibName = "QMHomePageViewController";
  // The version this build is; the version check offers only a higher code.
  static constexpr int32_t kVersionCode = 110;
  static constexpr double kVersionCheckDelay = 0.6;
  static constexpr double kTabSwitchDuration = 0.3;
  static constexpr int64_t kAllTabTag = 100;
  static constexpr int64_t kFriendTabTag = 101;
  // The length an SMS keeps: the secret's text is cut so that it, a blank and the link fit.
  static constexpr size_t kSMSLength = 69;
  static constexpr const char* kSMSApplicationText = "Quillmere - 这个应用太猛了，朋友的八卦秘密都在上面！";

  QMHomePageViewController() : ui::ViewController(kNibName) {}
  ~QMHomePageViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // --- What the user does
  // A tab button of the title view (tag 100 all secrets, 101 friends' secrets).
  void changeSecretListType(ui::Button& sender);
  // The menu button: the side menu, and the version check 0.6 s later.
  void notifyAction();
  // The write button: the compose screen.
  void writeAction();
  void sidebarDidTapItemAtIndex(GLSideMenu& sidebar, size_t index) override;
  void sidebarDidEnableItemAtIndex(GLSideMenu& sidebar, bool enabled, size_t index) override;

  // --- The unread badge and the version dot
  void getNotificationCount();
  // Redraws the badge and the menu icon from notificationCount.
  void haveNotificaiton();
  void checkUpdateInfo();

  // --- In-app notifications
  void reloadSecretList(const ns::Notification& notification);
  void sendSms(const ns::Notification& notification);
  void uploadAddressBook(const ns::Notification& notification);
  void changeNotificationCount(const ns::Notification& notification);

  // --- SMS share (qm_home_page_sms.cpp)
  // Nothing without the composer class; an alert when the device cannot send texts.
  void showSMSShareViewWithContent(const std::optional<std::string>& content, int64_t secretID,
                                   const std::shared_ptr<ui::ViewController>& controller, int32_t sourceType);
  // The composer with the body, presented by controller (nothing without one).
  void displaySMSComposerSheetWithContent(const std::optional<std::string>& content, int64_t secretID,
                                          const std::shared_ptr<ui::ViewController>& controller, int32_t sourceType);
  void messageComposeViewControllerDidFinishWithResult(ui::MessageComposeViewController& controller,
                                                       ui::MessageComposeResult result) override;
  // The message: the text cut to leave room for a blank and the link (never inside a surrogate
  // pair), or the application's own text and its download page when there is no text.
  static std::string smsBody(const std::optional<std::string>& content, int64_t secretID, int32_t sourceType);

  // --- State
  int32_t notificationCount() const override { return notificationCount_; }
  void setNotificationCount(int32_t count) override { notificationCount_ = count; }
  const std::set<size_t>& optionIndices() const { return optionIndices_; }
  const std::shared_ptr<GLSideMenu>& callout() const { return callout_; }
  int64_t lockedNum() const { return lockedNum_; }
  const std::shared_ptr<ui::Button>& newlyButton() const { return newlyButton_; }
  const std::shared_ptr<ui::Button>& hasNewVersionButton() const { return hasNewVersionButton_; }
  bool hasNewVersion() const { return hasNewVersion_; }
  const std::optional<std::string>& versionNameString() const { return versionNameString_; }
  const std::shared_ptr<QMContactDeclareView>& declareView() const { return declareView_; }
  const std::shared_ptr<ui::Button>& leftButton() const { return leftButton_; }
  bool isFriendSecretList() const { return isFriendSecretList_; }
  const std::shared_ptr<QMAllSecretTableViewController>& allSecretController() const { return allSecretController_; }
  const std::shared_ptr<QMFriendSecretTableViewController>& friendSecretController() const {
    return friendSecretController_;
  }

 private:
  std::shared_ptr<QMHomePageViewController> self();
  void buildBarItems();
  void buildBadges();
  void observeNotifications();
  void addFeeds();
  void askForAddressBook();
  void switchToFeed(bool friends);
  // Presents controller inside a new navigation controller.
  void presentInNavigation(const std::shared_ptr<ui::ViewController>& controller);

  int32_t notificationCount_ = 0;
  std::set<size_t> optionIndices_{1};
  std::shared_ptr<GLSideMenu> callout_;
  int64_t lockedNum_ = 0;
  std::shared_ptr<ui::Button> newlyButton_;
  std::shared_ptr<ui::Button> hasNewVersionButton_;
  bool hasNewVersion_ = false;
  std::optional<std::string> versionNameString_;
  std::shared_ptr<QMContactDeclareView> declareView_;
  std::shared_ptr<ui::Button> leftButton_;
  bool isFriendSecretList_ = false;
  std::shared_ptr<QMAllSecretTableViewController> allSecretController_;
  std::shared_ptr<QMFriendSecretTableViewController> friendSecretController_;
};
