/*
 * Runs the settings screen. viewDidLoad fills settingsArray_ with three sections of titles and
 * makes the controller the table's data source and delegate and the banner's delegate, so the
 * table callbacks below read that array. A row tap pushes the feedback or FAQ screen, starts the
 * version check, or raises an alert tagged with its action. The alert delegate then dispatches the
 * confirm button by that tag. The version check stores its findings in the fields the version row
 * is drawn from and reloads the table.
 */
#include "src/setting/qm_setting_view_controller.h"

#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/navigation_controller.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_vendor_entry.h"
#include "src/guide/qm_guide_view_controller.h"
#include "src/signup/qm_account_screen.h"
#include "src/sdk/push/cpush.h"
#include "src/setting/qm_feedback_view_controller.h"
#include "src/setting/qm_question_view_controller.h"
#include "src/setting/qm_setting_cell.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"

NS_DEFINE_CLASS(QMSettingViewController, ui::ViewController)

namespace {

constexpr const char* kClearTrailTitle = "清除痕迹";
constexpr const char* kFeedbackTitle = "意见反馈";
constexpr const char* kCheckUpdateTitle = "检查更新";
constexpr const char* kQuestionTitle = "常见问题";
constexpr const char* kLogOutTitle = "注销";
constexpr const char* kCancel = "取消";
constexpr const char* kConfirm = "确定";

// Where the version label stands: section 1, row 1.
bool isVersionRow(const ui::IndexPath& indexPath) { return indexPath.section == 1 && indexPath.row == 1; }

// Replaces the first "%@" with name. For example, "版本 %@" with "2.1" gives "版本 2.1".
std::string withName(const char* format, const std::string& name) {
  std::string text = format;
  text.replace(text.find("%@"), 2, name);
  return text;
}

// The version name people know this build by.
std::string applicationVersionName() {
  // A missing or non-string entry gives an empty name, so the row then reads "版本 " with nothing
  // after it.
  const ns::Value name = ns::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
  return name.isString() ? name.stringValue() : std::string();
}

// The update alert's address comes from the server; only a web or store address may leave the
// application, so a script or a local file named there never runs or opens.
bool isDownloadAddress(const std::string& url) {
  // When openableScheme yields no scheme, the address is refused like any scheme outside the three
  // listed.
  const auto scheme = ui::openableScheme(url);
  return scheme && (*scheme == "http" || *scheme == "https" || *scheme == "itms-apps");
}

}  // namespace

void QMSettingViewController::registerMembers() {
  // Registration runs once, and the table and banner classes are touched so the nib can create
  // them.
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace QMAccountScreen;
    ui::TableView::staticClass();
    ui::BannerView::staticClass();
    addOutlet(staticClass(), "setSettingTableView:", &QMSettingViewController::settingTableView_);
    addOutlet(staticClass(), "setBannerView:", &QMSettingViewController::bannerView_);
  });
}

QMSettingViewController::QMSettingViewController() : ui::ViewController(kNibName) { registerMembers(); }

std::shared_ptr<QMSettingViewController> QMSettingViewController::self() {
  return std::static_pointer_cast<QMSettingViewController>(shared_from_this());
}

// --- Loading

void QMSettingViewController::viewDidLoad() {
  std::weak_ptr<QMSettingViewController> weak = self();
  QMAccountScreen::setUpBar(*this, kTitle, [weak] {
    if (auto me = weak.lock()) me->closeAction();
  });
  // The rows start below the bar rather than scrolled under it.
  setEdgesForExtendedLayout(ui::UIRectEdgeNone);
  // Section and row positions here are the indices tableViewDidSelectRowAtIndexPath and
  // isVersionRow test, so moving a title means changing both.
  settingsArray_ = {{kClearTrailTitle}, {kFeedbackTitle, kCheckUpdateTitle, kQuestionTitle}, {kLogOutTitle}};
  if (auto table = settingTableView()) {
    // self() uses shared_from_this, so the controller must already be owned by a shared_ptr when
    // its view loads.
    table->setDataSource(self());
    table->setDelegate(self());
    // No separators below the last row.
    table->setTableFooterView(std::make_shared<ui::View>());
    table->reloadData();
  }
  if (auto banner = bannerView()) {
    // The banner stays hidden until bannerViewDidLoadAd reports an ad, so an empty banner never
    // shows.
    banner->setHidden(true);
    banner->setDelegate(self());
  }
}

void QMSettingViewController::closeAction() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// --- Table

int64_t QMSettingViewController::numberOfSectionsInTableView(ui::TableView&) {
  return static_cast<int64_t>(settingsArray_.size());
}

int64_t QMSettingViewController::tableViewNumberOfRowsInSection(ui::TableView&, int64_t section) {
  // A section outside the array gets zero rows instead of an index past its end.
  if (section < 0 || section >= static_cast<int64_t>(settingsArray_.size())) return 0;
  return static_cast<int64_t>(settingsArray_[section].size());
}

std::shared_ptr<ui::TableViewCell> QMSettingViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // The cell is reused first, then loaded from the nib. If neither gives a QMSettingCell, a plain
  // empty cell keeps the table going.
  auto cell = std::dynamic_pointer_cast<QMSettingCell>(tableView.dequeueReusableCellWithIdentifier(QMSettingCell::kReuseIdentifier));
  if (!cell) cell = QMSettingCell::fromNib();
  if (!cell) return std::make_shared<ui::TableViewCell>();
  const auto& rows = settingsArray_.at(indexPath.section);
  if (auto title = cell->titleLabel()) title->setText(rows.at(indexPath.row));
  // Only a section's last row draws its separator full width, and the others start 15 points in.
  // For example, section 1 has three rows, so row 2 is last because 2 + 1 == 3.
  const bool lastRow = indexPath.row + 1 == static_cast<int64_t>(rows.size());
  cell->setSeparatorInset(gfx::EdgeInsets{0, lastRow ? 0.0 : 15.0, 0, 0});
  if (auto version = cell->newerVersionLabel()) {
    // The label is hidden on every other row, so a reused cell that once showed the version row
    // shows nothing there.
    version->setHidden(!isVersionRow(indexPath));
    // When hasNewVersion_ is set, the row shows red text with the server's name, empty if none
    // came. Otherwise it shows gray text with this build's own version.
    if (hasNewVersion_) {
      version->setText(withName("发现新版本 %@", versionNameString_.value_or("")));
      version->setTextColor(gfx::Color::redColor());
    } else {
      version->setText(withName("版本 %@", applicationVersionName()));
      version->setTextColor(gfx::Color::grayColor());
    }
  }
  return cell;
}

std::optional<double> QMSettingViewController::tableViewHeightForHeaderInSection(ui::TableView&, int64_t) {
  return kSectionHeaderHeight;
}

ui::ViewPtr QMSettingViewController::tableViewViewForHeaderInSection(ui::TableView&, int64_t) {
  // A clear view of kSectionHeaderHeight makes the gap above each section.
  auto header = std::make_shared<ui::View>(gfx::Rect(0, 0, 320, kSectionHeaderHeight));
  header->setBackgroundColor(gfx::Color::clearColor());
  return header;
}

void QMSettingViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                               const ui::IndexPath& indexPath) {
  // Deselected at once, so the row is not still highlighted on return from a pushed screen.
  tableView.deselectRowAtIndexPath(indexPath, true);
  auto navigation = navigationController();
  // Section 1 row 1 is tested through isVersionRow, so the tap and the version label always agree
  // on the row.
  if (indexPath.section == 0) {
    QMAnalytics::event("2150_click_clear_trace");
    showAlert("确定清除痕迹？", "将彻底清除你的秘密记录，你不再能以作者身份查看它们，也不能收到相关提醒。", kConfirm,
              kClearTrailAlertTag);
  } else if (indexPath.section == 1 && indexPath.row == 0) {
    if (navigation) navigation->pushViewController(std::make_shared<QMFeedbackViewController>(), true);
  } else if (isVersionRow(indexPath)) {
    QMAnalytics::event("2100_click_check_new_version_btn");
    checkUpgrade();
  } else if (indexPath.section == 1 && indexPath.row == 2) {
    QMAnalytics::event("2200_click_faq_btn");
    if (navigation) navigation->pushViewController(std::make_shared<QMQuestionViewController>(), true);
  } else if (indexPath.section == 2) {
    // The empty title leaves the alert with only its question.
    showAlert("", "确定要注销？", kConfirm, kLogOutAlertTag);
  }
}

void QMSettingViewController::showAlert(const std::string& title, const std::string& message,
                                        const std::string& confirm, AlertTag tag) {
  // The controller is the alert's delegate. The cancel title comes before the confirm title, which
  // alertViewClickedButtonAtIndex counts on.
  auto alert = std::make_shared<ui::AlertView>(title, message, self(), kCancel, std::vector<std::string>{confirm});
  alert->setTag(tag);
  alert->show();
}

// --- Version check

void QMSettingViewController::checkUpgrade() {
  std::weak_ptr<QMSettingViewController> weak = self();
  QMHTTPManager::defaultManager()->checkUpdateAppVersionwithCompleteHandle(
      [weak](const std::optional<std::string>& name, int32_t code, const std::optional<std::string>&,
             const std::optional<std::string>& downloadURL, const std::optional<std::string>&,
             const ns::ErrorPtr& error) {
        // The check is dropped if the screen has gone before the answer.
        auto me = weak.lock();
        if (!me) return;
        // A transport error changes no field but still reloads the table.
        if (!error) {
          // An equal or lower code means this build is current. For example, code 12 against a
          // kClientVersion of 12 gives "已是最新版".
          if (code <= QMHTTPManager::kClientVersion) {
            me->hasNewVersion_ = false;
            QMGlobal::shareInstance()->notifyMessage("已是最新版");
          } else {
            me->hasNewVersion_ = true;
            // The name, message and address are kept so the version row and the "去下载" button can
            // still use them after the alert closes.
            me->versionNameString_ = name;
            me->foundNewVersionString_ = withName("发现新版本 %@", name.value_or(""));
            me->downloadUrlString_ = downloadURL;
            me->showAlert("提醒", *me->foundNewVersionString_, "去下载", kUpdateAlertTag);
          }
        }
        // The reload redraws the version row in red or gray to match hasNewVersion_.
        if (auto table = me->settingTableView()) table->reloadData();
      });
}

void QMSettingViewController::openDownloadAddress() {
  const std::string url = downloadUrlString_.value_or("");
  // Anything but an http, https or itms-apps address is logged and dropped. That includes an empty
  // one when no address came.
  if (!isDownloadAddress(url)) {
    ns::log("QMSettingViewController: not opening the download address " + url);
    return;
  }
  ui::Application::sharedApplication()->openURL(url);
}

// --- Alerts

void QMSettingViewController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int64_t buttonIndex) {
  // Index 0 is cancel, so every alert ignores it and only the confirm button acts.
  if (buttonIndex != 1) return;
  switch (alertView.tag()) {
    case kUpdateAlertTag:
      openDownloadAddress();
      break;
    case kClearTrailAlertTag:
      clearTrail();
      break;
    case kLogOutAlertTag:
      logOut();
      break;
    default:
      break;
  }
}

void QMSettingViewController::clearTrail() {
  QMAnalytics::event("click_clear_trace");
  QMGlobal::shareInstance()->showLoadingAnimation();
  QMHTTPManager::defaultManager()->cleanTrailWithSecretID(0, 0, [](int32_t status, int32_t, const ns::ErrorPtr&) {
    auto global = QMGlobal::shareInstance();
    global->hideLoadingAnimation();
    // On failure nothing local changes. On success the home page is told to reload, and the cached
    // notifications are dropped.
    if (status != 0) {
      global->notifyMessage("清除痕迹失败");
      return;
    }
    global->notifyMessage("清除痕迹成功");
    ns::NotificationCenter::defaultCenter().postNotificationName("kHomeReloadNotification");
    QMDatabaseOperator::defaultOperator()->removeObjectForKey(kNotificationCache);
  });
}

void QMSettingViewController::logOut() {
  auto client = QMHTTPManager::defaultManager();
  // Both server calls are fired without waiting. The token removal, push unbinding and welcome
  // screen below follow whatever they answer.
  client->unbindPushServiceWithCompleteHandle(nullptr);
  client->loginOutFetchwithCompleteHandle(
      [](int32_t, int32_t, const ns::ErrorPtr&) { QMGlobal::shareInstance()->hideLoadingAnimation(); });
  QMDatabaseOperator::defaultOperator()->removeObjectForKey(kFetchToken);
  cpush::CPush::unbindChannel();
  auto navigation = navigationController();
  // With no stack, or an empty one, the local sign-out still stands but no welcome screen is
  // pushed.
  if (!navigation || navigation->viewControllers().empty()) return;
  auto home = navigation->viewControllers().front()->navigationController();
  if (!home) return;
  // The welcome screen is pushed with the bar hidden.
  home->setNavigationBarHidden(true);
  home->pushViewController(std::make_shared<QMGuideViewController>(), true);
}

// --- Banner

void QMSettingViewController::bannerViewDidLoadAd(ui::BannerView& banner) { banner.setHidden(false); }

void QMSettingViewController::bannerViewDidFailToReceiveAdWithError(ui::BannerView& banner, const ns::ErrorPtr&) {
  // A failed load hides the banner again, even after an earlier ad had shown it.
  banner.setHidden(true);
}
