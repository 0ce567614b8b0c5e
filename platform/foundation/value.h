// ns::Value: the dynamic value of the system (JSON, property lists, archives, notification
// payloads, dictionaries handed between components).
//
// A Value is one of: nil (absent), null (an explicit null), boolean, signed or unsigned 64-bit
// integer, double, UTF-8 string, data, date, array, dictionary or object. The kind of a number is
// kept: true is not 1, 1 is not 1.0, and UINT64_MAX stays unsigned, because encoders and the SQL
// binder branch on it.
//
// Values have value semantics: copying an array or dictionary copies its elements (objects are
// shared, as they have identity). Dictionaries keep insertion order; setting a key that is present
// replaces its value in place. A Value is not synchronised: share one between threads only
// read-only.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/date.h"

namespace ns {

class Object;
class Value;
class Dictionary;

using Array = std::vector<Value>;

// Marker of the explicit null value.
struct Null {
  friend bool operator==(Null, Null) { return true; }
};

class Value {
 public:
  enum class Kind { Nil, Null, Bool, Int, UInt, Double, String, Data, Date, Array, Dictionary, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(Null) : v_(Null{}) {}
  template <typename T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
  Value(T b) : v_(b) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                             std::is_signed_v<T>, int> = 0>
  Value(T i) : v_(static_cast<int64_t>(i)) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                             std::is_unsigned_v<T>, int> = 0>
  Value(T u) : v_(static_cast<uint64_t>(u)) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Data d) : v_(std::move(d)) {}
  Value(Date d) : v_(d) {}
  Value(Array a) : v_(std::make_unique<Array>(std::move(a))) {}
  Value(Dictionary d);
  Value(std::shared_ptr<Object> o);
  template <typename T, std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>, int> = 0>
  Value(std::shared_ptr<T> o) : Value(std::static_pointer_cast<Object>(std::move(o))) {}

  Value(const Value& other);
  Value(Value&& other) noexcept = default;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept = default;
  ~Value();

  static Value null() { return Value(Null{}); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNil() const { return kind() == Kind::Nil; }
  bool isNull() const { return kind() == Kind::Null; }
  // nil or null: nothing usable.
  bool isNothing() const { return isNil() || isNull(); }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isInt() const { return kind() == Kind::Int; }
  bool isUInt() const { return kind() == Kind::UInt; }
  bool isInteger() const { return isInt() || isUInt(); }
  bool isDouble() const { return kind() == Kind::Double; }
  // Any number, booleans included (a boolean is a number on the platform).
  bool isNumber() const { return isBool() || isInteger() || isDouble(); }
  bool isString() const { return kind() == Kind::String; }
  bool isData() const { return kind() == Kind::Data; }
  bool isDate() const { return kind() == Kind::Date; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isDictionary() const { return kind() == Kind::Dictionary; }
  bool isObject() const { return kind() == Kind::Object; }

  // Typed access: nullptr when the value is of another kind. Not on a temporary Value (such as
  // the copy that operator[] and at() return): the pointer would outlive what it points into.
  const bool* asBool() const& { return std::get_if<bool>(&v_); }
  const bool* asBool() const&& = delete;
  const int64_t* asInt() const& { return std::get_if<int64_t>(&v_); }
  const int64_t* asInt() const&& = delete;
  const uint64_t* asUInt() const& { return std::get_if<uint64_t>(&v_); }
  const uint64_t* asUInt() const&& = delete;
  const double* asDouble() const& { return std::get_if<double>(&v_); }
  const double* asDouble() const&& = delete;
  const std::string* asString() const& { return std::get_if<std::string>(&v_); }
  const std::string* asString() const&& = delete;
  const Data* asData() const& { return std::get_if<Data>(&v_); }
  const Data* asData() const&& = delete;
  const Date* asDate() const& { return std::get_if<Date>(&v_); }
  const Date* asDate() const&& = delete;
  const Array* asArray() const&;
  Array* asArray() &;
  const Array* asArray() const&& = delete;
  const Dictionary* asDictionary() const&;
  Dictionary* asDictionary() &;
  const Dictionary* asDictionary() const&& = delete;
  const std::shared_ptr<Object>* asObject() const { return std::get_if<std::shared_ptr<Object>>(&v_); }
  template <typename T>
  std::shared_ptr<T> objectAs() const {
    auto* o = asObject();
    return o ? std::dynamic_pointer_cast<T>(*o) : nullptr;
  }

  // Number conversions in the platform's manner: any number converts (booleans as 0/1, doubles
  // truncated toward zero and clamped); non-numbers give 0.
  bool boolValue() const;
  int64_t int64Value() const;
  uint64_t uint64Value() const;
  int32_t int32Value() const { return static_cast<int32_t>(int64Value()); }
  double doubleValue() const;

  // The string, or "" when the value is not a string.
  const std::string& stringValue() const;

  // Convenience lookups for dictionaries and arrays; nil when absent or of another kind.
  // References into this value (a shared nil when absent), so typed access on them is safe.
  const Value& operator[](const Value& key) const&;
  const Value& at(size_t index) const&;
  // On a temporary, a copy of the element.
  Value operator[](const Value& key) && { return Value(static_cast<const Value&>(*this)[key]); }
  Value at(size_t index) && { return Value(static_cast<const Value&>(*this).at(index)); }
  // Number of elements of an array or entries of a dictionary; 0 otherwise.
  size_t count() const;

  // Deep equality. Numbers of the integer kinds compare by value (signed 5 equals unsigned 5);
  // booleans, integers and doubles are otherwise distinct kinds. Objects compare by isEqual.
  friend bool operator==(const Value& a, const Value& b);
  size_t hash() const;

  // A readable rendering for logs and tests, in the old property-list text style:
  // {key = value; ...}, (a, b), "string", <0a0b>, numbers plain, nil as (nil), null as <null>.
  std::string description() const;

 private:
  using Storage = std::variant<std::monostate, Null, bool, int64_t, uint64_t, double, std::string, Data, Date,
                               std::unique_ptr<Array>, std::unique_ptr<Dictionary>, std::shared_ptr<Object>>;
  Storage v_;
};

// An insertion-ordered map from Value to Value. Lookups are hashed; iteration follows the order in
// which keys were first set.
class Dictionary {
 public:
  using Entry = std::pair<Value, Value>;

  Dictionary() = default;
  Dictionary(std::initializer_list<Entry> entries);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The value for key, or nullptr when absent.
  const Value* find(const Value& key) const;
  Value* find(const Value& key);
  bool contains(const Value& key) const { return find(key) != nullptr; }
  // The value for key, or nil when absent.
  Value get(const Value& key) const;

  // Sets key to value. A key already present keeps its place in the order.
  void set(Value key, Value value);
  // Removes key; the order of the others is kept. Returns whether it was present.
  bool remove(const Value& key);
  void clear();

  std::vector<Value> keys() const;
  std::vector<Value> values() const;

  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

  friend bool operator==(const Dictionary& a, const Dictionary& b);

 private:
  void rebuildIndex();
  size_t indexOf(const Value& key) const;  // entries_.size() when absent

  std::vector<Entry> entries_;
  std::unordered_multimap<size_t, size_t> index_;  // hash of key -> position in entries_
};

// The kind's name ("nil", "int", "dictionary", ...), for messages.
const char* kindName(Value::Kind kind);

}  // namespace ns

template <>
struct std::hash<ns::Value> {
  size_t operator()(const ns::Value& v) const { return v.hash(); }
};
