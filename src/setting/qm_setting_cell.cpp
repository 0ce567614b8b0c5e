/*
 * Registers an awakeFromNib hook on the class once per process so the nib loader can call it. The
 * hook moves the nib's parts into the content view and keeps weak handles to the two labels, found
 * by tag.
 */
#include "src/setting/qm_setting_cell.h"

#include <mutex>

#include "platform/ui/nib.h"

NS_DEFINE_CLASS(QMSettingCell, ui::TableViewCell)

QMSettingCell::QMSettingCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  static std::once_flag once;
  std::call_once(once, [] {
    staticClass().addMethod("awakeFromNib", [](ns::Object& self, const ns::Array&) {
      static_cast<QMSettingCell&>(self).awakeFromNib();
      return ns::Value();
    });
  });
}

std::shared_ptr<QMSettingCell> QMSettingCell::fromNib() {
  // The nib names the class, which must be known before it loads.
  staticClass();
  const ui::Nib::Objects objects = ui::Nib::loadNibNamed(kNibName, nullptr);
  // Only the first top-level object is used. If it is not a QMSettingCell, the result is nullptr,
  // just as for an empty nib.
  return objects.empty() ? nullptr : std::dynamic_pointer_cast<QMSettingCell>(objects.front());
}

void QMSettingCell::awakeFromNib() {
  ui::moveNibPartsIntoContentView(*this);
  auto content = contentView();
  titleLabel_ = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kTitleLabelTag));
  newerVersionLabel_ = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kNewerVersionLabelTag));
}
