// QMPostDetailViewController: the secret detail sheet, presented semi-modally over the screen that
// opens it (a feed, the notification list, or the top-most screen for a remote notification). It
// works on the opener's QMSecretInfo and, when opened from a feed row, keeps that row's index
// path so that a deletion can be handed back.
//
// This is the sheet's outer shape: what its openers set and call. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "src/bean/qm_secret_info.h"

class QMPostDetailViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMPostDetailViewController)

 public:
  static constexpr const char* kNibName = "QMPostDetailViewController";

  QMPostDetailViewController() = default;
  // initWithNibName:bundle:withData:withIndexPath:
  QMPostDetailViewController(std::string nibName, std::shared_ptr<QMSecretInfo> secretInfo,
                             std::optional<ui::IndexPath> indexPath);

  const std::shared_ptr<QMSecretInfo>& secretInfo() const { return secretInfo_; }
  void setSecretInfo(std::shared_ptr<QMSecretInfo> info) { secretInfo_ = std::move(info); }
  int32_t lockCount() const { return lockCount_; }
  void setLockCount(int32_t count) { lockCount_ = count; }
  bool isShowKeyboard() const { return isShowKeyboard_; }
  void setIsShowKeyboard(bool show) { isShowKeyboard_ = show; }
  int32_t type() const { return type_; }
  void setType(int32_t type) { type_ = type; }
  // The controller that opened the sheet (told when it closes).
  std::shared_ptr<ui::ViewController> homeController() const { return homeController_.lock(); }
  void setHomeController(const std::shared_ptr<ui::ViewController>& controller) { homeController_ = controller; }
  const std::optional<ui::IndexPath>& removeIndexPath() const { return removeIndexPath_; }
  void setRemoveIndexPath(std::optional<ui::IndexPath> indexPath) { removeIndexPath_ = indexPath; }

  // Loads the secret's detail and comments again.
  virtual void loadCommentList() { ++commentListLoads_; }
  int commentListLoads() const { return commentListLoads_; }

 private:
  std::shared_ptr<QMSecretInfo> secretInfo_;
  int32_t type_ = 0;
  int32_t lockCount_ = 0;
  bool isShowKeyboard_ = false;
  std::weak_ptr<ui::ViewController> homeController_;
  std::optional<ui::IndexPath> removeIndexPath_;
  int commentListLoads_ = 0;
};
