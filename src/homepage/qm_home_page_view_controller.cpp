/*
 * Runs the home page. viewDidLoad builds the bar's menu, compose and tab buttons and the two
 * badges, registers for the app's notifications, and adds the all-secrets and friends' feeds side
 * by side. It then fetches the unread count and settles address-book access. The tabs slide the
 * two feeds across each other. The menu button opens a GLSideMenu, whose four items present
 * notifications, a share sheet, invitations or settings. notificationCount_ is shared by
 * getNotificationCount, changeNotificationCount and haveNotificaiton. Every callback holds the
 * controller weakly, so a reply that arrives after it is gone does nothing.
 */
#include "src/homepage/qm_home_page_view_controller.h"

#include "platform/foundation/dispatch.h"
#include "platform/foundation/number_value.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/screen.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_push_identity.h"
#include "src/global/qm_vendor_entry.h"
#include "src/invite/qm_invite_view_controller.h"
#include "src/notification/qm_notification_table_view_controller.h"
#include "src/postsecret/qm_post_secret_view_controller.h"
#include "src/postsecret/qm_sns_view.h"
#include "src/sdk/push/cpush.h"
#include "src/setting/qm_setting_view_controller.h"
#include "src/uikit/image_qm_style.h"

NS_DEFINE_CLASS(QMHomePageViewController, ui::ViewController)

namespace {

// Shown instead of kMenuIcon while notificationCount_ is above zero.
constexpr const char* kMenuIcon = "sidebar_open_icon.png";
constexpr const char* kMenuIconWithDot = "sidebar_open_icon_dot.png";

// The side menu's items, in order.
struct MenuItem {
  const char* image;
  const char* label;
};
// sidebarDidTapItemAtIndex switches on these positions, so reordering this list changes what each
// tap does.
constexpr MenuItem kMenuItems[] = {
    {"notice_btn_icon.png", "提醒"},
    {"invite_friend_btn_icon.png", "邀请好友"},
    {"oneclick_invite_icon.png", "一键邀请"},
    {"more_btn_icon.png", "更多"},
};

// Picks the badges' positions: 568-point-tall screens get the lower set.
bool isTallScreen() { return ui::Screen::mainScreen()->bounds().size.height == 568; }

// Badges take no touches and stay hidden until something shows them.
std::shared_ptr<ui::Button> badgeButton(const gfx::Rect& frame) {
  auto button = std::make_shared<ui::Button>(frame);
  button->setUserInteractionEnabled(false);
  button->setBackgroundImage(gfx::Image::imageNamed("new_icon.png"), ui::UIControlStateNormal);
  button->setHidden(true);
  return button;
}

}  // namespace

// Removes every observer that observeNotifications registered with this as owner.
QMHomePageViewController::~QMHomePageViewController() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

// The pointer comes from shared_from_this, so this works only once the controller is held by a
// shared pointer.
std::shared_ptr<QMHomePageViewController> QMHomePageViewController::self() {
  return std::static_pointer_cast<QMHomePageViewController>(shared_from_this());
}

// --- Loading and appearing

void QMHomePageViewController::viewDidLoad() {
  QMAnalytics::event("1350_home_secret_list");
  setAutomaticallyAdjustsScrollViewInsets(true);
  setEdgesForExtendedLayout(ui::UIRectEdgeAll);
  buildBarItems();
  buildBadges();
  observeNotifications();
  // The set handed to the side menu as its option indices; sidebarDidEnableItemAtIndex adds and
  // removes entries.
  optionIndices_ = {1};
  addFeeds();
  getNotificationCount();
  // Runs last so the explanation, when shown, is laid over the navigation view that is already
  // built.
  askForAddressBook();
}

void QMHomePageViewController::buildBarItems() {
  // Button handlers hold the controller weakly so the bar items do not keep it alive.
  std::weak_ptr<QMHomePageViewController> weak = self();
  leftButton_ = std::make_shared<ui::Button>(gfx::Rect(0, 0, 35, 24));
  leftButton_->setBackgroundImage(gfx::Image::imageNamed(kMenuIcon), ui::UIControlStateNormal);
  leftButton_->addTarget(
      this, [weak](ui::Control&) { if (auto me = weak.lock()) me->notifyAction(); }, ui::UIControlEventTouchUpInside);
  auto left = std::make_shared<ui::BarButtonItem>(leftButton_);
  left->setTintColor(gfx::Color::whiteColor());
  navigationItem()->setLeftBarButtonItem(left);

  auto right = std::make_shared<ui::BarButtonItem>(
      gfx::Image::imageNamed("post_secret_btn_icon.png"), ui::BarButtonItem::Style::Plain,
      [weak](ui::BarButtonItem&) { if (auto me = weak.lock()) me->writeAction(); });
  right->setTintColor(gfx::Color::whiteColor());
  // A picture item is otherwise known to no one who looks for it by name (scripts, outlines).
  right->setAccessibilityLabel("写秘密");
  navigationItem()->setRightBarButtonItem(right);
  if (auto navigation = navigationController())
    navigation->navigationBar()->setBackgroundImage(QMStyle::stretchImageNamed("navigationbar_background.png"),
                                                    ui::BarMetrics::Default);

  // The tabs sit at x 0 and 83 and are 84 wide each, so together they span exactly the 167-point
  // title view, overlapping by one point.
  auto titleView = std::make_shared<ui::View>(gfx::Rect(0, 0, 167, 26));
  struct Tab {
    int64_t tag;
    double x;
    const char* image;
  };
  // The all-secrets tab starts in its selected picture, matching isFriendSecretList_ being false.
  for (const Tab& tab : {Tab{kAllTabTag, 0, "all_click_btn.png"}, Tab{kFriendTabTag, 83, "friend_normal_btn.png"}}) {
    auto button = std::make_shared<ui::Button>(gfx::Rect(tab.x, 0, 84, 26));
    button->setTag(tab.tag);
    button->setImage(gfx::Image::imageNamed(tab.image), ui::UIControlStateNormal);
    button->addTarget(
        this,
        [weak](ui::Control& sender) {
          if (auto me = weak.lock()) me->changeSecretListType(static_cast<ui::Button&>(sender));
        },
        ui::UIControlEventTouchUpInside);
    titleView->addSubview(button);
  }
  navigationItem()->setTitleView(titleView);
}

void QMHomePageViewController::buildBadges() {
  // These frames are relative to the side menu's content view, which notifyAction moves the badges
  // into.
  newlyButton_ = badgeButton(gfx::Rect(90, isTallScreen() ? 60 : 50, 20, 20));
  newlyButton_->titleLabel()->setFont(ui::Font::systemFontOfSize(13));
  // Stays empty until haveNotificaiton writes the count.
  newlyButton_->setTitle(std::string(), ui::UIControlStateNormal);
  hasNewVersionButton_ = badgeButton(gfx::Rect(95, isTallScreen() ? 430 : 380, 10, 10));
}

void QMHomePageViewController::observeNotifications() {
  auto& center = ns::NotificationCenter::defaultCenter();
  std::weak_ptr<QMHomePageViewController> weak = self();
  // Wraps a member handler in a closure that holds only a weak pointer; the by-reference capture
  // is used only while registering.
  auto observe = [&](const char* name, void (QMHomePageViewController::*handler)(const ns::Notification&)) {
    center.addObserver(this, name, nullptr, [weak, handler](const ns::Notification& notification) {
      if (auto me = weak.lock()) ((*me).*handler)(notification);
    });
  };
  observe("kHomeReloadNotification", &QMHomePageViewController::reloadSecretList);
  observe("kHomeSmsNotification", &QMHomePageViewController::sendSms);
  observe("kUploadAddressBookNotification", &QMHomePageViewController::uploadAddressBook);
  observe("kNotificationCountNotification", &QMHomePageViewController::changeNotificationCount);
  // This notification carries nothing to read, so the fetch is called directly instead of through
  // a handler.
  center.addObserver(this, "kGetNotificationCountNotification", nullptr, [weak](const ns::Notification&) {
    if (auto me = weak.lock()) me->getNotificationCount();
  });
}

void QMHomePageViewController::addFeeds() {
  allSecretController_ = std::make_shared<QMAllSecretTableViewController>();
  addChildViewController(allSecretController_);
  view()->addSubview(allSecretController_->view());
  friendSecretController_ = std::make_shared<QMFriendSecretTableViewController>();
  addChildViewController(friendSecretController_);
  view()->addSubview(friendSecretController_->view());
  // The friends' feed waits off-screen to the right.
  auto friends = friendSecretController_->view();
  gfx::Rect frame = friends->frame();
  // Placing it one screen width to the right matches where switchToFeed(false) puts it.
  frame.origin.x = ui::Screen::mainScreen()->bounds().size.width;
  friends->setFrame(frame);
  // Only the visible feed scrolls to top when the status bar is tapped.
  allSecretController_->tableView()->setScrollsToTop(true);
  friendSecretController_->tableView()->setScrollsToTop(false);
}

void QMHomePageViewController::askForAddressBook() {
  auto global = QMGlobal::shareInstance();
  // Once access is granted or denied, no explanation is shown. uploadAddressBook itself checks for
  // access, and the status is reported either way. Only the undecided state shows
  // QMContactDeclareView over the navigation view.
  if (global->addressBookAuthrizationStatus() != dev::AuthorizationStatus::NotDetermined) {
    uploadAddressBook({});
    QMHTTPManager::defaultManager()->SetAuthorizeAddressBookFetchWithStatus(global->isAllowedToGetContacts() ? 1 : 0);
    return;
  }
  declareView_ = std::make_shared<QMContactDeclareView>(ui::Screen::mainScreen()->bounds(),
                                                        gfx::Image::imageNamed("contact_background.png"));
  if (auto navigation = navigationController()) navigation->view()->addSubview(declareView_);
}

// Each appearance redraws the badge from the last known count at once, before the new count
// arrives, and rebinds push.
void QMHomePageViewController::viewWillAppear(bool /*animated*/) {
  getNotificationCount();
  haveNotificaiton();
  QMGlobal::shareInstance()->startLocation();
  cpush::CPush::bindChannel();
  auto identity = std::dynamic_pointer_cast<QMPushIdentity>(QMGlobal::shareAppDelegate());
  auto userId = identity ? identity->userId() : std::nullopt;
  // The push service is bound only for a non-empty user id; its result is ignored.
  if (userId && !userId->empty())
    QMHTTPManager::defaultManager()->bindPushServiceWithCompleteHandle([](int32_t, int32_t, const ns::ErrorPtr&) {});
}

// --- Tabs

void QMHomePageViewController::changeSecretListType(ui::Button& sender) {
  // Tapping the tab already shown scrolls its feed to the top; tapping the other tab switches
  // feeds.
  if (sender.tag() == kAllTabTag) {
    if (isFriendSecretList_)
      switchToFeed(false);
    else
      allSecretController_->tableViewGotoTop();
  } else if (sender.tag() == kFriendTabTag) {
    QMAnalytics::event("1280_click_friendtab_home");
    if (isFriendSecretList_)
      friendSecretController_->tableViewGotoTop();
    else
      switchToFeed(true);
  }
}

// The tabs are found by tag in the title view; either may be missing and is then skipped.
void QMHomePageViewController::switchToFeed(bool friends) {
  isFriendSecretList_ = friends;
  auto titleView = navigationItem()->titleView();
  auto allTab = std::dynamic_pointer_cast<ui::Button>(titleView ? titleView->viewWithTag(kAllTabTag) : nullptr);
  auto friendTab = std::dynamic_pointer_cast<ui::Button>(titleView ? titleView->viewWithTag(kFriendTabTag) : nullptr);
  auto allView = allSecretController_->view();
  auto friendView = friendSecretController_->view();
  ui::View::animateWithDuration(kTabSwitchDuration, [=] {
    if (allTab)
      allTab->setImage(gfx::Image::imageNamed(friends ? "all_normal_btn.png" : "all_click_btn.png"),
                       ui::UIControlStateNormal);
    if (friendTab)
      friendTab->setImage(gfx::Image::imageNamed(friends ? "friend_click_btn.png" : "friend_normal_btn.png"),
                          ui::UIControlStateNormal);
    gfx::Rect friendFrame = friendView->frame();
    // On a 320-wide screen, friends true moves the friends' feed to x 0 and the all feed to -320;
    // false puts them back at 320 and 0.
    friendFrame.origin.x = friends ? 0 : friendFrame.size.width;
    friendView->setFrame(friendFrame);
    gfx::Rect allFrame = allView->frame();
    allFrame.origin.x = friends ? -allFrame.size.width : 0;
    allView->setFrame(allFrame);
  });
  // Only the feed in view answers a tap on the status bar.
  allSecretController_->tableView()->setScrollsToTop(!friends);
  friendSecretController_->tableView()->setScrollsToTop(friends);
}

// --- Badge and version dot

void QMHomePageViewController::getNotificationCount() {
  std::weak_ptr<QMHomePageViewController> weak = self();
  QMHTTPManager::defaultManager()->getNotificationCountWithCompleteHandle(
      [weak](int32_t status, int32_t count, int32_t, const ns::ErrorPtr&) {
        auto me = weak.lock();
        if (!me || status != 0) return;
        me->notificationCount_ = count;
        me->haveNotificaiton();
      });
}

// A count of 3 titles the badge "3", shows it and switches to the dotted menu icon; 0 hides it and
// restores the plain icon.
void QMHomePageViewController::haveNotificaiton() {
  if (!newlyButton_) return;
  newlyButton_->setTitle(std::to_string(notificationCount_), ui::UIControlStateNormal);
  bool unread = notificationCount_ > 0;
  if (leftButton_)
    leftButton_->setBackgroundImage(gfx::Image::imageNamed(unread ? kMenuIconWithDot : kMenuIcon),
                                    ui::UIControlStateNormal);
  newlyButton_->setHidden(!unread);
}

// A server code above kVersionCode marks a new version and keeps its name; on an error nothing
// changes.
void QMHomePageViewController::checkUpdateInfo() {
  std::weak_ptr<QMHomePageViewController> weak = self();
  QMHTTPManager::defaultManager()->checkUpdateAppVersionwithCompleteHandle(
      [weak](const std::optional<std::string>& name, int32_t code, const std::optional<std::string>&,
             const std::optional<std::string>&, const std::optional<std::string>&, const ns::ErrorPtr& error) {
        auto me = weak.lock();
        if (!me || error) return;
        me->hasNewVersion_ = code > kVersionCode;
        if (me->hasNewVersion_) me->versionNameString_ = name;
        me->hasNewVersionButton_->setHidden(!me->hasNewVersion_);
      });
}

// --- Side menu

void QMHomePageViewController::notifyAction() {
  // A new menu is built on every open, with images and labels in kMenuItems order.
  std::vector<gfx::ImagePtr> images;
  std::vector<std::string> labels;
  for (const MenuItem& item : kMenuItems) {
    images.push_back(gfx::Image::imageNamed(item.image));
    labels.emplace_back(item.label);
  }
  callout_ = GLSideMenu::initWithImages(std::move(images), std::move(labels), optionIndices_, std::nullopt);
  callout_->setItemSize({56, 56});
  callout_->setWidth(159);
  callout_->setDelegate(self());
  callout_->show();
  // Moving the badges into the menu's content view makes them appear on the menu. The version dot
  // stays hidden until the check, run kVersionCheckDelay later, shows it.
  callout_->contentView()->addSubview(newlyButton_);
  callout_->contentView()->addSubview(hasNewVersionButton_);
  hasNewVersionButton_->setHidden(true);
  std::weak_ptr<QMHomePageViewController> weak = self();
  ns::RunLoop::main().performAfter(kVersionCheckDelay, [weak] {
    if (auto me = weak.lock()) me->checkUpdateInfo();
  });
}

// Items 0 to 2 close the menu with animation and present a screen over the home page. Item 3
// closes it at once, resets the menu icon to the plain one and pushes settings, carrying the
// version state; without a navigation controller it stops. Other indices are ignored.
void QMHomePageViewController::sidebarDidTapItemAtIndex(GLSideMenu& sidebar, size_t index) {
  switch (index) {
    case 0: {
      QMAnalytics::event("1850_click_news_remind_btn");
      sidebar.dismissAnimated(true);
      auto list = std::make_shared<QMNotificationTableViewController>();
      list->setLockCount(lockedNum_);
      list->setHomePageController(self());
      presentInNavigation(list);
      break;
    }
    case 1: {
      QMAnalytics::event("2300_click_invite_friend");
      sidebar.dismissAnimated(true);
      auto sheet = std::make_shared<QMSNSView>(ui::Screen::mainScreen()->bounds());
      sheet->setCurrentController(self());
      if (auto navigation = navigationController()) sheet->showInView(navigation->view());
      break;
    }
    case 2:
      QMAnalytics::event("1900_click_onekey_invite_btn");
      sidebar.dismissAnimated(true);
      presentInNavigation(std::make_shared<QMInviteViewController>());
      break;
    case 3: {
      sidebar.dismissAnimated(false);
      leftButton_->setBackgroundImage(gfx::Image::imageNamed(kMenuIcon), ui::UIControlStateNormal);
      auto navigation = navigationController();
      if (!navigation) break;
      navigation->setNavigationBarHidden(false);
      auto settings = std::make_shared<QMSettingViewController>();
      settings->setHasNewVersion(hasNewVersion_);
      settings->setVersionNameString(versionNameString_);
      navigation->pushViewController(settings, true);
      break;
    }
    default:
      break;
  }
}

// Keeps optionIndices_ in step with the menu, so the next menu built in notifyAction starts from
// the same set.
void QMHomePageViewController::sidebarDidEnableItemAtIndex(GLSideMenu&, bool enabled, size_t index) {
  if (enabled)
    optionIndices_.insert(index);
  else
    optionIndices_.erase(index);
}

// Each screen gets a navigation controller of its own and is shown modally.
void QMHomePageViewController::presentInNavigation(const std::shared_ptr<ui::ViewController>& controller) {
  presentViewController(std::make_shared<ui::NavigationController>(controller), true);
}

// --- Compose

void QMHomePageViewController::writeAction() {
  QMAnalytics::event("1650_click_write_new_secret_btn");
  presentInNavigation(std::make_shared<QMPostSecretViewController>());
}

// --- In-app notifications

void QMHomePageViewController::reloadSecretList(const ns::Notification&) {
  // Both feeds reload, whichever one is on screen.
  allSecretController_->reloadSecretList();
  friendSecretController_->reloadSecretList();
}

void QMHomePageViewController::changeNotificationCount(const ns::Notification& notification) {
  // The notification's object is read as the new count.
  notificationCount_ = ns::intValue(notification.object);
  haveNotificaiton();
}

// Does nothing without access; otherwise marks the book unchanged and uploads it from index 0 on a
// background queue.
void QMHomePageViewController::uploadAddressBook(const ns::Notification&) {
  ns::dispatch::globalQueue(ns::dispatch::QueuePriority::Background)->async([] {
    auto global = QMGlobal::shareInstance();
    if (!global->isAllowedToGetContacts()) return;
    global->setIsAddressBookChange(false);
    global->getAllContactsWithIndex(0);
  });
}
