// One address-book phone entry.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "src/bean/qm_property.h"

// QMContactInfo: name (last name then first name), phone (an 11-digit mobile number), phonetic
// (the name in upper-case Latin letters) and firstLetter (its index letter, "#" without one).
// Filled by the address-book reader and the contact pickers. A plain value holder; one thread at
// a time. Keyed archives hold the four texts under "phone", "name", "phonetic", "firstLetter".
class QMContactInfo : public ns::Object {
  NS_DECLARE_CLASS(QMContactInfo)
  QM_PROPERTY(std::optional<std::string>, name, setName)
  QM_PROPERTY(std::optional<std::string>, phone, setPhone)
  QM_PROPERTY(std::optional<std::string>, phonetic, setPhonetic)
  QM_PROPERTY(std::optional<std::string>, firstLetter, setFirstLetter)

 public:
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;
};
