// QMSettingViewController: the settings screen "更多" pushes, told whether a newer version exists
// and its name. This is its outer shape. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/view_controller.h"

class QMSettingViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMSettingViewController)
 public:
  static constexpr const char* kNibName = "QMSettingViewController";
  QMSettingViewController() : ui::ViewController(kNibName) {}

  bool hasNewVersion() const { return hasNewVersion_; }
  void setHasNewVersion(bool hasNewVersion) { hasNewVersion_ = hasNewVersion; }
  const std::optional<std::string>& versionNameString() const { return versionName_; }
  void setVersionNameString(std::optional<std::string> name) { versionName_ = std::move(name); }

 private:
  bool hasNewVersion_ = false;
  std::optional<std::string> versionName_;
};
