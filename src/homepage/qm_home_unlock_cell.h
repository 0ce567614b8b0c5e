// The feeds' special rows. QMHomeUnlockCell tells how many friends' secrets are hidden and, from
// its button, how to unlock them: an alert whose "邀请朋友" opens the application share over the
// controller it was given. QMOpenAddressBookCell explains why the address book is needed; its nib
// says it all and it has no behaviour of its own.
//
// Each is loaded from the nib of its name (first object) and finds its parts by their tags when
// the nib wakes it. Held by its table; the controller is held weakly. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view_controller.h"

class QMHomeUnlockCell : public ui::TableViewCell {
  NS_DECLARE_CLASS(QMHomeUnlockCell)
 public:
  static constexpr const char* kReuseIdentifier = "QMHomeUnlockCellIdeitfity";
  static constexpr const char* kNibName = "QMHomeUnlockCell";
  enum Tag : int64_t { kMiddleButtonTag = 1, kShowLabelTag, kUnlockButtonTag };

  QMHomeUnlockCell();
  void awakeFromNib();

  std::shared_ptr<ui::Button> middleButton() const { return middleButton_; }
  std::shared_ptr<ui::Label> showLabel() const { return showLabel_; }
  std::shared_ptr<ui::Button> unlockButton() const { return unlockButton_; }
  std::shared_ptr<ui::ViewController> homePageController() const { return homePageController_.lock(); }
  void setHomePageController(const std::shared_ptr<ui::ViewController>& controller) { homePageController_ = controller; }

  // The unlock button: how unlocking works, with the way to invite.
  void unlockAction();
  void alertViewClickedButtonAtIndex(int64_t buttonIndex);

 private:
  std::shared_ptr<ui::Button> middleButton_;
  std::shared_ptr<ui::Label> showLabel_;
  std::shared_ptr<ui::Button> unlockButton_;
  std::weak_ptr<ui::ViewController> homePageController_;
};

class QMOpenAddressBookCell : public ui::TableViewCell {
  NS_DECLARE_CLASS(QMOpenAddressBookCell)
 public:
  static constexpr const char* kReuseIdentifier = "QMOpenAddressBookCellIdeitfity";
  static constexpr const char* kNibName = "QMOpenAddressBookCell";
  QMOpenAddressBookCell();
  void awakeFromNib();
};
