// QMSettingCell: one row of the settings screen: its title and, on the version row only, the
// version label. Loaded from the nib "QMSettingCell" (the first object), which lays out its two
// labels; it finds them by their tags when the nib wakes it and has no behaviour of its own.
//
// Held by its table. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

class QMSettingCell : public ui::TableViewCell {
  NS_DECLARE_CLASS(QMSettingCell)
 public:
  static constexpr const char* kReuseIdentifier = "cellIdentifies";
  static constexpr const char* kNibName = "QMSettingCell";
  enum Tag : int64_t { kTitleLabelTag = 1, kNewerVersionLabelTag = 2 };

  QMSettingCell();
  // A cell from the nib, or nullptr when the nib does not load.
  static std::shared_ptr<QMSettingCell> fromNib();
  void awakeFromNib();

  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<ui::Label> newerVersionLabel() const { return newerVersionLabel_.lock(); }

 private:
  std::weak_ptr<ui::Label> titleLabel_;
  std::weak_ptr<ui::Label> newerVersionLabel_;
};
