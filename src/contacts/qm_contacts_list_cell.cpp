/*
 * Gives the contact row its reuse, nib-loading and display logic. A cell comes from the table's
 * reuse queue or a fresh nib load, and loading triggers awakeFromNib, registered here on the class
 * so the nib runtime can call it. awakeFromNib binds the three parts by tag, and show and
 * setChosen then touch only the parts that were found.
 */
#include "src/contacts/qm_contacts_list_cell.h"

#include "platform/ui/nib.h"

NS_DEFINE_CLASS(QMContactsListCell, ui::TableViewCell)

QMContactsListCell::QMContactsListCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  static const bool named = [] {
    // Registered once, on the first construction, through the function-local static.
    staticClass().addMethod("awakeFromNib", [](ns::Object& self, const ns::Array&) {
      static_cast<QMContactsListCell&>(self).awakeFromNib();
      return ns::Value();
    });
    return true;
  }();
  (void)named;
}

std::shared_ptr<QMContactsListCell> QMContactsListCell::dequeue(ui::TableView& table) {
  if (auto reused = std::dynamic_pointer_cast<QMContactsListCell>(table.dequeueReusableCellWithIdentifier(kReuseIdentifier)))
    return reused;
  staticClass();
  auto objects = ui::Nib::loadNibNamed(kNibName, nullptr);
  // An empty nib gives a plain cell whose parts stay null, so show and setChosen leave it blank.
  return objects.empty() ? std::make_shared<QMContactsListCell>()
                         : std::dynamic_pointer_cast<QMContactsListCell>(objects.front());
}

void QMContactsListCell::awakeFromNib() {
  ui::moveNibPartsIntoContentView(*this);
  auto content = contentView();
  // A missing tag or a view of another type leaves that part null.
  nameLabel_ = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kNameTag));
  phoneLabel_ = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kPhoneTag));
  chosenImageView_ = std::dynamic_pointer_cast<ui::ImageView>(content->viewWithTag(kChosenTag));
}

void QMContactsListCell::show(const QMContactInfo& contact, bool chosen) {
  setChosen(chosen);
  const std::string name = contact.name().value_or("");
  // A contact without a name gets a single blank rather than empty text.
  if (nameLabel_) nameLabel_->setText(name.empty() ? " " : name);
  if (phoneLabel_) phoneLabel_->setText(contact.phone().value_or(""));
}

void QMContactsListCell::setChosen(bool chosen) {
  if (chosenImageView_) chosenImageView_->setImage(gfx::Image::imageNamed(chosen ? kChosenImage : kNormalImage));
}
