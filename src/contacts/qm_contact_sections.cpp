/*
 * Builds the section model in one constructor pass. Contacts are grouped by index letter into a
 * map, the letter titles are sorted, and the index is framed by the search symbol, an optional "新"
 * and "#". Section s always reads titles_[s + 1], while search works on the flat contacts_ list.
 * addTyped appends later without rebuilding.
 */
#include "src/contacts/qm_contact_sections.h"

#include <algorithm>

#include "platform/ui/table_view.h"
#include "src/util/py_pinyin.h"

namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

bool contains(const std::optional<std::string>& field, const std::string& text) {
  // An absent field never matches.
  return field && field->find(text) != std::string::npos;
}

}  // namespace

bool QMContactSections::isLetter(const std::string& firstLetter) {
  return !firstLetter.empty() && firstLetter[0] >= 'A' && firstLetter[0] <= 'Z';
}

QMContactSections::QMContactSections(std::vector<Contact> contacts, bool withNew)
    : contacts_(std::move(contacts)), withNew_(withNew) {
  for (const auto& contact : contacts_) {
    const std::string letter = contact->firstLetter().value_or("");
    if (isLetter(letter)) {
      // A letter's title is added with its first contact, and the map's vector keeps address-book
      // order within it.
      if (!sections_.count(letter)) titles_.push_back(letter);
      sections_[letter].push_back(contact);
    } else {
      sections_[kOtherTitle].push_back(contact);
    }
  }
  std::sort(titles_.begin(), titles_.end());
  // operator[] creates an empty "#" group, so contactsInSection finds it even when no contact
  // falls there.
  sections_[kOtherTitle];
  // An empty book leaves titles_ empty, so numberOfSections answers 1 and that section has no
  // rows.
  if (titles_.empty() && sections_[kOtherTitle].empty()) return;
  titles_.insert(titles_.begin(), ui::UITableViewIndexSearch);
  // Example: letters B, A with withNew gives [search, 新, A, B, #], so sections 0 to 3 are 新, A, B
  // and #, and numberOfSections returns 4.
  if (withNew_) titles_.insert(titles_.begin() + 1, kNewTitle);
  titles_.push_back(kOtherTitle);
}

int64_t QMContactSections::numberOfSections() const {
  return titles_.empty() ? 1 : static_cast<int64_t>(titles_.size()) - 1;
}

std::optional<std::string> QMContactSections::headerTitle(int64_t section) const {
  if (section < 0 || section + 1 >= static_cast<int64_t>(titles_.size())) return std::nullopt;
  const std::string& title = titles_[static_cast<size_t>(section + 1)];
  if (title == kNewTitle) return std::nullopt;
  return title;
}

const std::vector<QMContactSections::Contact>& QMContactSections::contactsInSection(int64_t section) const {
  static const std::vector<Contact> none;
  if (section < 0 || section + 1 >= static_cast<int64_t>(titles_.size())) return none;
  const auto found = sections_.find(titles_[static_cast<size_t>(section + 1)]);
  return found == sections_.end() ? none : found->second;
}

QMContactSections::Contact QMContactSections::contactAt(int64_t section, int64_t row) const {
  const auto& rows = contactsInSection(section);
  if (row < 0 || row >= static_cast<int64_t>(rows.size())) return nullptr;
  return rows[static_cast<size_t>(row)];
}

std::optional<int64_t> QMContactSections::sectionForIndexTitle(int64_t index) const {
  // Index 0 is the search symbol and has no section; index 2 gives section 1.
  if (index <= 0 || index >= static_cast<int64_t>(titles_.size())) return std::nullopt;
  return index - 1;
}

std::vector<QMContactSections::Contact> QMContactSections::search(const std::string& text) const {
  std::vector<Contact> found;
  const std::string folded = lowered(text);
  for (const auto& contact : contacts_) {
    // Only the name is case-folded; phonetic and number compare with the text as typed, so "ab"
    // matches the name "AB" but not the phonetic "AB".
    if (contains(contact->name() ? std::optional(lowered(*contact->name())) : std::nullopt, folded) ||
        contains(contact->phonetic(), text) || contains(contact->phone(), text))
      found.push_back(contact);
  }
  return found;
}

QMContactSections::Contact QMContactSections::typedContact(const std::string& phone) {
  auto contact = std::make_shared<QMContactInfo>();
  contact->setName(phone);
  contact->setPhone(phone);
  contact->setPhonetic(PYPinyin::stringConvert(phone));
  contact->setFirstLetter(std::string(kNewTitle));
  return contact;
}

void QMContactSections::addTyped(const Contact& contact) {
  contacts_.push_back(contact);
  sections_[kNewTitle].push_back(contact);
  // Titles are empty only when built from an empty book; then the index becomes [search, 新],
  // making "新" section 0. Otherwise the index is left as built.
  if (titles_.empty()) {
    titles_.push_back(ui::UITableViewIndexSearch);
    titles_.push_back(kNewTitle);
  }
}
