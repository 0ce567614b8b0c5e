// QMContactsListCell: one contact row of the two choosers: the mark (chosen or not), the name and
// the number. Loaded from the nib "QMContactsListCell" (first object); its parts are found by
// their tags when the nib wakes it. Held by its table; main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "src/bean/qm_contact_info.h"

class QMContactsListCell : public ui::TableViewCell {
  NS_DECLARE_CLASS(QMContactsListCell)
 public:
  static constexpr const char* kReuseIdentifier = "QMContactsListCell";
  static constexpr const char* kNibName = "QMContactsListCell";
  static constexpr double kHeight = 56;
  static constexpr const char* kChosenImage = "checkbox_chosen.png";
  static constexpr const char* kNormalImage = "checkbox_normal.png";
  enum Tag : int64_t { kNameTag = 1, kPhoneTag, kChosenTag };

  QMContactsListCell();
  // A reused row of table, or a new one from the nib.
  static std::shared_ptr<QMContactsListCell> dequeue(ui::TableView& table);

  void awakeFromNib();
  // The name (a blank when it has none), the number and the mark.
  void show(const QMContactInfo& contact, bool chosen);
  void setChosen(bool chosen);

  std::shared_ptr<ui::Label> nameLabel() const { return nameLabel_; }
  std::shared_ptr<ui::Label> phoneLabel() const { return phoneLabel_; }
  std::shared_ptr<ui::ImageView> chosenImageView() const { return chosenImageView_; }

 private:
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> phoneLabel_;
  std::shared_ptr<ui::ImageView> chosenImageView_;
};
