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
//
// A Value is 16 bytes. Strings, data and objects, which a Value never changes, live in a
// reference-counted block that copies share (the count is atomic, so copies may go to other
// threads); arrays and dictionaries are owned and copied deeply.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

namespace detail {
// The block that string, data and object values share.
template <typename T>
struct SharedBox {
  std::atomic<uint32_t> refs;
  T value;
};
// The count of a block that is never freed: copies and their ends leave it alone.
inline constexpr uint32_t kLastingRefs = UINT32_MAX;
}  // namespace detail

class Value {
 public:
  enum class Kind { Nil, Null, Bool, Int, UInt, Double, String, Data, Date, Array, Dictionary, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(Null) : kind_(Kind::Null) {}
  template <typename T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
  Value(T b) : kind_(Kind::Bool) { u_.b = b; }
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                             std::is_signed_v<T>, int> = 0>
  Value(T i) : kind_(Kind::Int) { u_.i = static_cast<int64_t>(i); }
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                             std::is_unsigned_v<T>, int> = 0>
  Value(T u) : kind_(Kind::UInt) { u_.u = static_cast<uint64_t>(u); }
  Value(double d) : kind_(Kind::Double) { u_.d = d; }
  Value(float f) : kind_(Kind::Double) { u_.d = static_cast<double>(f); }
  Value(const char* s) : kind_(Kind::String) { u_.p = share<std::string>(s); }
  Value(std::string s) : kind_(Kind::String) { u_.p = share<std::string>(std::move(s)); }
  Value(std::string_view s) : kind_(Kind::String) { u_.p = share<std::string>(s); }
  Value(Data d) : kind_(Kind::Data) { u_.p = share<Data>(std::move(d)); }
  Value(Date d) : kind_(Kind::Date) { u_.date = d; }
  Value(Array a);
  Value(Dictionary d);
  // An empty dictionary with room for n entries in its own block: a decoder that knows the size
  // of a dictionary before making it fills it with no allocation but the one.
  static Value dictionaryWithRoom(size_t n);
  Value(std::shared_ptr<Object> o);
  template <typename T, std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>, int> = 0>
  Value(std::shared_ptr<T> o) : Value(std::static_pointer_cast<Object>(std::move(o))) {}

  Value(const Value& other);
  Value(Value&& other) noexcept : kind_(other.kind_), u_(other.u_) { other.kind_ = Kind::Nil; }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      // Taken before the old payload goes: other may live inside it.
      const Kind kind = other.kind_;
      const Payload payload = other.u_;
      other.kind_ = Kind::Nil;
      release();
      kind_ = kind;
      u_ = payload;
    }
    return *this;
  }
  ~Value() { release(); }

  static Value null() { return Value(Null{}); }

  // A string whose block is never freed, so that copying it and letting copies go touch nothing
  // shared: for the texts of a bounded table kept for the process's life (the keys decoders meet
  // again and again). Each call makes a block that stays until the process ends.
  static Value lastingString(std::string_view s) {
    Value v;
    v.kind_ = Kind::String;
    v.u_.p = new detail::SharedBox<std::string>{{detail::kLastingRefs}, std::string(s)};
    return v;
  }

  // A copy made by the one thread that can reach this value's block: a decoder handing one string
  // to many places of a tree it is still building. The count rises without an atomic
  // read-modify-write; once the tree is handed on, its copies count as any others.
  Value unpublishedCopy() const {
    if (kind_ != Kind::String) return Value(*this);
    auto& refs = static_cast<detail::SharedBox<std::string>*>(u_.p)->refs;
    const uint32_t count = refs.load(std::memory_order_relaxed);
    if (count != detail::kLastingRefs) refs.store(count + 1, std::memory_order_relaxed);
    Value copy;
    copy.kind_ = kind_;
    copy.u_ = u_;
    return copy;
  }

  Kind kind() const { return kind_; }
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
  const bool* asBool() const& { return kind_ == Kind::Bool ? &u_.b : nullptr; }
  const bool* asBool() const&& = delete;
  const int64_t* asInt() const& { return kind_ == Kind::Int ? &u_.i : nullptr; }
  const int64_t* asInt() const&& = delete;
  const uint64_t* asUInt() const& { return kind_ == Kind::UInt ? &u_.u : nullptr; }
  const uint64_t* asUInt() const&& = delete;
  const double* asDouble() const& { return kind_ == Kind::Double ? &u_.d : nullptr; }
  const double* asDouble() const&& = delete;
  const std::string* asString() const& { return kind_ == Kind::String ? &shared<std::string>() : nullptr; }
  const std::string* asString() const&& = delete;
  const Data* asData() const& { return kind_ == Kind::Data ? &shared<Data>() : nullptr; }
  const Data* asData() const&& = delete;
  const Date* asDate() const& { return kind_ == Kind::Date ? &u_.date : nullptr; }
  const Date* asDate() const&& = delete;
  const Array* asArray() const&;
  Array* asArray() &;
  const Array* asArray() const&& = delete;
  const Dictionary* asDictionary() const&;
  Dictionary* asDictionary() &;
  const Dictionary* asDictionary() const&& = delete;
  const std::shared_ptr<Object>* asObject() const {
    return kind_ == Kind::Object ? &shared<std::shared_ptr<Object>>() : nullptr;
  }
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
  friend class Dictionary;
  // Every payload fits in eight bytes: plain ones inline, the rest behind a pointer (a shared
  // block for strings, data and objects, an owned array or dictionary).
  union Payload {
    bool b;
    int64_t i;
    uint64_t u;
    double d;
    Date date;
    void* p;
  };

  template <typename T, typename... Args>
  static void* share(Args&&... args) {
    return new detail::SharedBox<T>{{1}, T(std::forward<Args>(args)...)};
  }
  template <typename T>
  const T& shared() const {
    return static_cast<const detail::SharedBox<T>*>(u_.p)->value;
  }
  // Drops the payload; the kind is left as it was.
  void release() {
    if (kind_ >= Kind::String && kind_ != Kind::Date) releasePointer();
  }
  void releasePointer();
  // Equal keys are often one shared string (decoders share their keys): no need to compare text.
  bool sharesStringWith(const Value& other) const {
    return kind_ == Kind::String && other.kind_ == Kind::String && u_.p == other.u_.p;
  }

  Kind kind_ = Kind::Nil;
  Payload u_{.u = 0};
};

// An insertion-ordered map from Value to Value. Iteration follows the order in which keys were
// first set. A small dictionary is searched in order; past kIndexedFrom entries lookups go through
// a hash index built then.
//
// A dictionary a Value holds lives in one block with room for its entries after it, so that a
// decoded dictionary costs one allocation; it takes a buffer of its own only when it outgrows that
// room.
class Dictionary {
 public:
  using Entry = std::pair<Value, Value>;

  Dictionary() = default;
  Dictionary(std::initializer_list<Entry> entries);
  Dictionary(const Dictionary& other);
  // Takes other's buffer; out of the dictionary a Value holds, whose entries sit in its block,
  // the entries move into a buffer of this one's own.
  Dictionary(Dictionary&& other) noexcept;
  Dictionary& operator=(const Dictionary& other);
  Dictionary& operator=(Dictionary&& other) noexcept;
  ~Dictionary();

  static constexpr size_t kIndexedFrom = 17;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Room for n entries without growing.
  void reserve(size_t n) {
    if (n > capacity_) moveTo(n);
  }

  // The value for key, or nullptr when absent.
  const Value* find(const Value& key) const;
  Value* find(const Value& key);
  bool contains(const Value& key) const { return find(key) != nullptr; }
  // The value for key, or nil when absent.
  Value get(const Value& key) const;

  // Sets key to value. A key already present keeps its place in the order.
  void set(Value key, Value value);
  // Appends the entries, moved from [first, last), as set() would, for a caller that knows their
  // keys to differ from each other and from every key present (a decoder that checked): no
  // lookup for each.
  void appendDistinct(Entry* first, Entry* last);
  void appendDistinct(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last) {
    appendDistinct(std::to_address(first), std::to_address(last));
  }
  // Removes key; the order of the others is kept. Returns whether it was present.
  bool remove(const Value& key);
  void clear();

  std::vector<Value> keys() const;
  std::vector<Value> values() const;

  const Entry* begin() const { return entries_; }
  const Entry* end() const { return entries_ + size_; }
  std::span<const Entry> entries() const { return {entries_, size_}; }

  friend bool operator==(const Dictionary& a, const Dictionary& b);

 private:
  friend class Value;
  // The blocks of the dictionaries Values hold: the dictionary, then room for `room` entries.
  static Dictionary* newInBlock(size_t room);
  static void deleteInBlock(Dictionary* dictionary);

  // Moves the entries to a buffer of this dictionary's own with room for `capacity`.
  void moveTo(size_t capacity);
  // Destroys the entries and gives back their buffer if it is this dictionary's own.
  void dropEntries();
  void takeEntriesOf(Dictionary& other);
  void copyEntriesOf(const Dictionary& other);

  void rebuildIndex();
  void indexEntry(size_t position, size_t hash);
  size_t indexOf(const Value& key) const;  // size() when absent

  Entry* entries_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  // Open addressing over a power-of-two table: position in entries_ + 1, 0 for a free slot. None
  // while the dictionary is small.
  std::unique_ptr<uint32_t[]> index_;
  uint32_t indexSlots_ = 0;
  // Whether entries_ was allocated for this dictionary alone (rather than being the room in its
  // block, or nothing).
  bool ownsEntries_ = false;
};

// The kind's name ("nil", "int", "dictionary", ...), for messages.
const char* kindName(Value::Kind kind);

// The platform class a value stands for, as the platform's messages name it ("NSNumber",
// "NSString", an object's class name...); `nilName` for nil, which each caller spells its own way.
std::string platformClassName(const Value& value, std::string_view nilName);

}  // namespace ns

template <>
struct std::hash<ns::Value> {
  size_t operator()(const ns::Value& v) const { return v.hash(); }
};
