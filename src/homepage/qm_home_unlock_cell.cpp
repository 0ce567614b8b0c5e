/*
 * Gives the two special feed cells their setup at nib time. registerAwake adds an "awakeFromNib"
 * method to each cell's runtime class, so the nib loader can reach the C++ awakeFromNib.
 * QMHomeUnlockCell then finds its parts by tag and wires its unlock button to an alert. The
 * alert's index-1 button opens the share view over the home controller's navigation view.
 */
#include "src/homepage/qm_home_unlock_cell.h"

#include "platform/ui/screen.h"
#include "platform/ui/navigation_controller.h"
#include "src/card/qm_home_page_cell.h"
#include "src/postsecret/qm_sns_view.h"
#include "src/uikit/grv_color.h"

NS_DEFINE_CLASS(QMHomeUnlockCell, ui::TableViewCell)
NS_DEFINE_CLASS(QMOpenAddressBookCell, ui::TableViewCell)

namespace {

template <class Cell>
void registerAwake() {
  // The static local runs the registration once per cell type, on the first construction; later
  // cells skip it.
  static const bool named = [] {
    Cell::staticClass().addMethod("awakeFromNib", [](ns::Object& self, const ns::Array&) {
      static_cast<Cell&>(self).awakeFromNib();
      return ns::Value();
    });
    return true;
  }();
  (void)named;
}

}  // namespace

QMHomeUnlockCell::QMHomeUnlockCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  registerAwake<QMHomeUnlockCell>();
}

void QMHomeUnlockCell::awakeFromNib() {
  // Parts are moved into contentView first, because the tag lookups below search only contentView.
  ui::moveNibPartsIntoContentView(*this);
  auto content = contentView();
  middleButton_ = std::dynamic_pointer_cast<ui::Button>(content->viewWithTag(kMiddleButtonTag));
  showLabel_ = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kShowLabelTag));
  unlockButton_ = std::dynamic_pointer_cast<ui::Button>(content->viewWithTag(kUnlockButtonTag));
  // Any part the nib lacks stays null and is skipped here and by the feed that fills the cell.
  if (middleButton_) middleButton_->setTitleColor(GRVColor::colorWithHex("666666"), ui::UIControlStateNormal);
  if (unlockButton_) {
    // Weak capture, so the button's handler does not keep its own cell alive.
    std::weak_ptr<QMHomeUnlockCell> weak = std::static_pointer_cast<QMHomeUnlockCell>(shared_from_this());
    unlockButton_->addTarget(this, [weak](ui::Control&) {
      if (auto me = weak.lock()) me->unlockAction();
    }, ui::UIControlEventTouchUpInside);
  }
}

void QMHomeUnlockCell::unlockAction() {
  auto alert = std::make_shared<ui::AlertView>(
      "如何解锁朋友圈秘密",
      "为保护隐私，当你有3个以上朋友在使用Quillmere时，才能解锁查看朋友的秘密。邀请朋友加入，解锁后将立即通知你"
      "（Quillmere的朋友关系是基于手机通讯录，联系人加人后将自动成为朋友）",
      nullptr, "取消", std::vector<std::string>{"邀请朋友"});
  std::weak_ptr<QMHomeUnlockCell> weak = std::static_pointer_cast<QMHomeUnlockCell>(shared_from_this());
  alert->setHandler([weak](ui::AlertView&, int64_t index) {
    if (auto me = weak.lock()) me->alertViewClickedButtonAtIndex(index);
  });
  alert->show();
}

void QMHomeUnlockCell::alertViewClickedButtonAtIndex(int64_t buttonIndex) {
  // Any index but 1 closes the alert with nothing else done.
  if (buttonIndex != 1) return;
  auto controller = homePageController();
  auto navigation = controller ? controller->navigationController() : nullptr;
  // Needs a live controller inside a navigation controller. The share view takes the full screen
  // bounds and is added to the navigation view, so it also covers the bar.
  if (!navigation) return;
  auto share = std::make_shared<QMSNSView>(ui::Screen::mainScreen()->bounds());
  share->setCurrentController(controller);
  share->showInView(navigation->view());
}

QMOpenAddressBookCell::QMOpenAddressBookCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  registerAwake<QMOpenAddressBookCell>();
}

// Only gathers the nib's parts into contentView; the nib supplies the rest.
void QMOpenAddressBookCell::awakeFromNib() { ui::moveNibPartsIntoContentView(*this); }
