// QMSettingViewController: the "设置" screen "更多" pushes onto the root navigation controller:
// three sections of rows (clearing the trail; feedback, the version check and the FAQ; logging
// out), the advertising banner while it holds an ad, and the alerts those rows raise. The home
// page hands it what its own version check found (hasNewVersion, versionNameString); the screen's
// own check updates both.
//
// Clearing the trail and the version check wait for the server; logging out does not: the token
// goes and the welcome screen is pushed over the home page whatever the server says.
//
// Main thread only; the service client answers there. Held by its navigation controller.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/alert_view.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

class QMSettingViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::AlertViewDelegate,
                                public ui::BannerViewDelegate {
  NS_DECLARE_CLASS(QMSettingViewController)
 public:
  static constexpr const char* kNibName = "QMSettingViewController";
  static constexpr const char* kTitle = "设置";
  enum AlertTag : int64_t { kUpdateAlertTag = 1001, kClearTrailAlertTag = 1002, kLogOutAlertTag = 1003 };
  static constexpr double kSectionHeaderHeight = 15;

  QMSettingViewController();

  bool hasNewVersion() const { return hasNewVersion_; }
  void setHasNewVersion(bool hasNewVersion) { hasNewVersion_ = hasNewVersion; }
  const std::optional<std::string>& versionNameString() const { return versionNameString_; }
  void setVersionNameString(std::optional<std::string> name) { versionNameString_ = std::move(name); }
  const std::optional<std::string>& foundNewVersionString() const { return foundNewVersionString_; }
  const std::optional<std::string>& downloadUrlString() const { return downloadUrlString_; }
  const std::vector<std::vector<std::string>>& settingsArray() const { return settingsArray_; }
  std::shared_ptr<ui::TableView> settingTableView() const { return settingTableView_.lock(); }
  std::shared_ptr<ui::BannerView> bannerView() const { return bannerView_.lock(); }

  void viewDidLoad() override;
  void closeAction();
  void checkUpgrade();

  // --- Table
  int64_t numberOfSectionsInTableView(ui::TableView& tableView) override;
  int64_t tableViewNumberOfRowsInSection(ui::TableView& tableView, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView, int64_t section) override;
  ui::ViewPtr tableViewViewForHeaderInSection(ui::TableView& tableView, int64_t section) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // --- Alerts and the banner
  void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int64_t buttonIndex) override;
  void bannerViewDidLoadAd(ui::BannerView& banner) override;
  void bannerViewDidFailToReceiveAdWithError(ui::BannerView& banner, const ns::ErrorPtr& error) override;

 private:
  static void registerMembers();
  std::shared_ptr<QMSettingViewController> self();
  void showAlert(const std::string& title, const std::string& message, const std::string& confirm, AlertTag tag);
  void openDownloadAddress();
  void clearTrail();
  void logOut();

  std::vector<std::vector<std::string>> settingsArray_;
  bool hasNewVersion_ = false;
  std::optional<std::string> versionNameString_;
  std::optional<std::string> foundNewVersionString_;
  std::optional<std::string> downloadUrlString_;
  std::weak_ptr<ui::TableView> settingTableView_;
  std::weak_ptr<ui::BannerView> bannerView_;
};
