// QMContactSections: the address book as the two contact choosers list it: letter sections "A"
// to "Z" (the letters that occur, sorted; each keeps the address-book order of its contacts),
// then "#" for every contact whose index letter is no Latin capital, behind a section index that
// starts with the search symbol. The invitation chooser also has "新", the section of numbers
// typed by hand, first after the search symbol; its section has no header title.
//
// A book without any letter still lists its contacts under "#" (and the chooser shows "新"),
// with the search symbol in the index, rather than building the "#" group and showing it nowhere.
// Contacts are compared by identity, so one number listed twice is two rows.
//
// A value; main thread only, like the screens that hold it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/bean/qm_contact_info.h"

class QMContactSections {
 public:
  using Contact = std::shared_ptr<QMContactInfo>;
  static constexpr const char* kOtherTitle = "#";
  static constexpr const char* kNewTitle = "新";

  QMContactSections() = default;
  // contacts in address-book order; withNew: the invitation chooser's sections.
  QMContactSections(std::vector<Contact> contacts, bool withNew);

  // Every contact listed, numbers typed by hand last (contactsArray).
  const std::vector<Contact>& contacts() const { return contacts_; }
  // The section index (firstLetterArray).
  const std::vector<std::string>& indexTitles() const { return titles_; }

  // The table's answers: a section s shows the title at index s + 1; one empty section when
  // there is no index.
  int64_t numberOfSections() const;
  std::optional<std::string> headerTitle(int64_t section) const;
  const std::vector<Contact>& contactsInSection(int64_t section) const;
  Contact contactAt(int64_t section, int64_t row) const;
  // A tap on the index entry: the section it shows, or none for the search symbol.
  std::optional<int64_t> sectionForIndexTitle(int64_t index) const;

  // Contacts whose name contains text ignoring case, else whose phonetic contains it exactly,
  // else whose number contains it; in list order.
  std::vector<Contact> search(const std::string& text) const;

  // A number typed by hand (name and number the typed text, index letter "新"), listed in "新".
  static Contact typedContact(const std::string& phone);
  void addTyped(const Contact& contact);

  // The index letter counts as a letter section when its first character is "A" to "Z".
  static bool isLetter(const std::string& firstLetter);

 private:
  std::vector<Contact> contacts_;
  std::vector<std::string> titles_;
  std::map<std::string, std::vector<Contact>> sections_;
  bool withNew_ = false;
};
