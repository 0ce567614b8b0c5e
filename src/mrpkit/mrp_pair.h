// Descriptors of what a container holds, for the reader of tagged binary data.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/object.h"

class MrpPair;

// MrpDescriptor: what one value of a list or map is, so the reader knows how to decode it. Either
// nothing, a class named by its platform name ("NSNumber", "NSString", "NSData", or a struct
// class registered with ns::Class), or a nested pair (a list or a map).
//
// A value type, cheap to copy (the pair is shared and immutable). Struct classes are resolved in
// the class registry when the descriptor is made and again at first use if they were not
// registered yet. Thread-safe for concurrent readers.
class MrpDescriptor {
 public:
  enum class Kind { None, Number, String, Data, Struct, OtherClass, Pair };

  MrpDescriptor() = default;
  static MrpDescriptor ofClass(std::string className);
  static MrpDescriptor ofPair(std::shared_ptr<const MrpPair> pair);

  // Struct classes that were not registered when the descriptor was made are looked up again.
  Kind kind() const;
  bool isNone() const { return kind_ == Kind::None; }
  // The class name for class descriptors; "" otherwise.
  const std::string& className() const { return className_; }
  // The struct class, once registered; nullptr otherwise.
  const ns::Class* structClass() const;
  // The pair of a Pair descriptor; nullptr otherwise.
  const MrpPair* pair() const { return pair_.get(); }

  // The name the descriptor prints as: the class name, "MrpPair" or "(null)".
  std::string name() const;

 private:
  Kind kind_ = Kind::None;
  std::string className_;
  const ns::Class* structClass_ = nullptr;
  std::shared_ptr<const MrpPair> pair_;
};

// MrpPair: the descriptor of a container. A map has a key and a value descriptor; a list has no
// key and the element descriptor as value. Immutable once made; shared freely between threads.
class MrpPair : public ns::Object {
  NS_DECLARE_CLASS(MrpPair)
 public:
  MrpPair() = default;
  MrpPair(MrpDescriptor value, MrpDescriptor key) : key_(std::move(key)), value_(std::move(value)) {}

  static std::shared_ptr<const MrpPair> pairWithValue(MrpDescriptor value, MrpDescriptor key = {});

  const MrpDescriptor& key() const { return key_; }
  const MrpDescriptor& value() const { return value_; }
  bool isMap() const { return !key_.isNone(); }

  // "<key class, value class>".
  std::string description() const override;

  // The ext notation of field declarations: "O" + class name, "V" + element ext (a list),
  // "M" + two digits L + a key ext of exactly L characters + a value ext (a map). A malformed
  // text gives the none descriptor.
  static MrpDescriptor analyzeExtStr(std::string_view ext);
  // As analyzeExtStr, but a text longer than 127 characters gives the none descriptor.
  static MrpDescriptor pairFromExtStr(std::string_view ext);

 private:
  MrpDescriptor key_;
  MrpDescriptor value_;
};
