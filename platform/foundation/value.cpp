/*
 * Implements Dictionary, an insertion-ordered list of key/value entries, and Value, a tagged union
 * of property-list kinds. A Dictionary's entries may live in spare room at the end of its own
 * allocation (newInBlock, not owned) or in a heap buffer it owns. Lookups scan linearly until the
 * size reaches kIndexedFrom; from then on an open-addressing index of entry positions is kept.
 * Values share strings, data and objects through reference-counted boxes, while arrays and
 * dictionaries are copied deeply. Equality and hashing agree across kinds: equal Int and UInt
 * values compare and hash alike, as the dictionary index requires.
 */
#include "platform/foundation/value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/foundation/object.h"

namespace ns {

// ---- Dictionary ----

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
  reserve(entries.size());
  // A key repeated in the list keeps its first position and takes its last value, because set
  // replaces the value in place.
  for (const auto& e : entries) set(e.first, e.second);
}

// Starts empty; copyEntriesOf gets a buffer whenever other has more entries than this one has room
// for.
Dictionary::Dictionary(const Dictionary& other) { copyEntriesOf(other); }

Dictionary::Dictionary(Dictionary&& other) noexcept { takeEntriesOf(other); }

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this != &other) {
    // Copying into a temporary first leaves this dictionary untouched if an entry copy throws.
    Dictionary copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
  if (this != &other) {
    // Taken before this one's entries go: other may live inside one of them.
    Dictionary taken(std::move(other));
    dropEntries();
    takeEntriesOf(taken);
  }
  return *this;
}

Dictionary::~Dictionary() { dropEntries(); }

// One allocation holds the Dictionary followed by room for `room` entries. For example, room 3
// allocates sizeof(Dictionary) + 3 * sizeof(Entry) bytes. The static_assert keeps the first entry
// aligned. The room is never owned (ownsEntries_ stays false), so only deleteInBlock frees it.
Dictionary* Dictionary::newInBlock(size_t room) {
  static_assert(sizeof(Dictionary) % alignof(Entry) == 0);
  void* block = ::operator new(sizeof(Dictionary) + room * sizeof(Entry));
  auto* dictionary = new (block) Dictionary;
  if (room > 0) {
    dictionary->entries_ = reinterpret_cast<Entry*>(static_cast<char*>(block) + sizeof(Dictionary));
    dictionary->capacity_ = static_cast<uint32_t>(room);
  }
  return dictionary;
}

void Dictionary::deleteInBlock(Dictionary* dictionary) {
  // Runs the destructor, which destroys the entries but does not free the room, and then frees the
  // whole block.
  dictionary->~Dictionary();
  ::operator delete(static_cast<void*>(dictionary));
}

// Always moves into a fresh heap buffer. Block room is abandoned rather than freed, since it is
// part of the Dictionary's own allocation.
void Dictionary::moveTo(size_t capacity) {
  auto* moved = static_cast<Entry*>(::operator new(capacity * sizeof(Entry)));
  // Values move without throwing.
  std::uninitialized_move(entries_, entries_ + size_, moved);
  std::destroy(entries_, entries_ + size_);
  if (ownsEntries_) ::operator delete(static_cast<void*>(entries_));
  entries_ = moved;
  capacity_ = static_cast<uint32_t>(capacity);
  ownsEntries_ = true;
}

void Dictionary::dropEntries() {
  std::destroy(entries_, entries_ + size_);
  size_ = 0;
  // When the entries sit in block room, the pointer and capacity are kept so that the room can be
  // filled again.
  if (ownsEntries_) {
    ::operator delete(static_cast<void*>(entries_));
    entries_ = nullptr;
    capacity_ = 0;
    ownsEntries_ = false;
  }
  index_.reset();
  indexSlots_ = 0;
}

// Other's entries, this being empty: its buffer when it owns one, else (its entries are the room
// in its block) moved into this one's room or a buffer of this one's own.
void Dictionary::takeEntriesOf(Dictionary& other) {
  // An owned buffer is simply taken over. Entries in the other dictionary's block room are moved
  // instead, into this one's room when they fit, or else into a buffer of exactly other.size_
  // entries.
  if (other.ownsEntries_ || other.size_ > capacity_) {
    if (ownsEntries_) ::operator delete(static_cast<void*>(entries_));
    if (other.ownsEntries_) {
      entries_ = std::exchange(other.entries_, nullptr);
      capacity_ = std::exchange(other.capacity_, 0);
      ownsEntries_ = true;
      other.ownsEntries_ = false;
      size_ = std::exchange(other.size_, 0);
      index_ = std::move(other.index_);
      indexSlots_ = std::exchange(other.indexSlots_, 0);
      return;
    }
    entries_ = static_cast<Entry*>(::operator new(other.size_ * sizeof(Entry)));
    capacity_ = other.size_;
    ownsEntries_ = true;
  }
  // The other dictionary keeps its room with size 0. Order is preserved, so the moved index still
  // points at the right positions.
  std::uninitialized_move(other.entries_, other.entries_ + other.size_, entries_);
  std::destroy(other.entries_, other.entries_ + other.size_);
  size_ = std::exchange(other.size_, 0);
  index_ = std::move(other.index_);
  indexSlots_ = std::exchange(other.indexSlots_, 0);
}

// Copies other's entries into this empty dictionary's room, or a buffer of its own.
void Dictionary::copyEntriesOf(const Dictionary& other) {
  if (other.size_ > capacity_) moveTo(other.size_);
  size_t made = 0;
  try {
    for (; made < other.size_; ++made) new (entries_ + made) Entry(other.entries_[made]);
  } catch (...) {
    // size_ is still 0 here, so dropEntries only frees a buffer that moveTo may have made.
    std::destroy(entries_, entries_ + made);
    dropEntries();
    throw;
  }
  size_ = other.size_;
  if (other.index_) {
    index_ = std::make_unique_for_overwrite<uint32_t[]>(other.indexSlots_);
    // Entry positions match other's, so the index is copied slot for slot instead of being
    // rebuilt.
    std::copy(other.index_.get(), other.index_.get() + other.indexSlots_, index_.get());
    indexSlots_ = other.indexSlots_;
  }
}

// Keys of one dictionary often share their length: the first bytes usually tell them apart
// without a call to memcmp.
static bool sameText(const std::string& a, const std::string& b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  // Shorter keys go straight to memcmp.
  if (n >= 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data(), 8);
    std::memcpy(&y, b.data(), 8);
    if (x != y) return false;
  }
  return std::memcmp(a.data(), b.data(), n) == 0;
}

// Returns size_, not a special marker, when the key is absent.
size_t Dictionary::indexOf(const Value& key) const {
  const size_t n = size_;
  if (!index_) {
    if (const std::string* text = key.asString()) {
      // Keys are nearly always strings: compared without the general equality.
      for (size_t i = 0; i < n; ++i) {
        const std::string* other = entries_[i].first.asString();
        // Comparing pointers first catches keys that share one string box without comparing their
        // text.
        if (other && (other == text || sameText(*other, *text))) return i;
      }
      return n;
    }
    for (size_t i = 0; i < n; ++i) {
      if (entries_[i].first == key) return i;
    }
    return n;
  }
  const size_t mask = indexSlots_ - 1;
  // Linear probing from hash & mask. Slot 0 means empty, since positions are stored plus one. The
  // index is kept at most half full, so the loop reaches an empty slot. Relies on hash() agreeing
  // with ==.
  for (size_t slot = key.hash() & mask;; slot = (slot + 1) & mask) {
    const uint32_t at = index_[slot];
    if (at == 0) return n;
    if (entries_[at - 1].first == key) return at - 1;
  }
}

// The pointer stays valid until a set that adds a key or a remove.
const Value* Dictionary::find(const Value& key) const {
  size_t i = indexOf(key);
  return i < size_ ? &entries_[i].second : nullptr;
}

Value* Dictionary::find(const Value& key) {
  size_t i = indexOf(key);
  return i < size_ ? &entries_[i].second : nullptr;
}

Value Dictionary::get(const Value& key) const {
  const Value* v = find(key);
  return v ? *v : Value();
}

void Dictionary::set(Value key, Value value) {
  size_t i = indexOf(key);
  if (i < size_) {
    entries_[i].second = std::move(value);
    return;
  }
  // Capacity grows 0→4→8→16, doubling each time; growing also moves entries out of block room.
  if (size_ == capacity_) moveTo(std::max<size_t>(4, 2 * size_t{capacity_}));
  new (entries_ + size_) Entry(std::move(key), std::move(value));
  const size_t n = ++size_;
  if (n < kIndexedFrom) return;
  // Kept at most half full, so probes stay short.
  if (indexSlots_ < 2 * n) {
    rebuildIndex();
  } else {
    indexEntry(n - 1, entries_[n - 1].first.hash());
  }
}

// Appends without looking keys up, so the caller supplies keys that are absent and distinct from
// one another. The source entries are left moved-from, for their owner to destroy.
void Dictionary::appendDistinct(Entry* first, Entry* last) {
  const auto count = static_cast<size_t>(last - first);
  if (size_ + count > capacity_) moveTo(std::max(size_ + count, 2 * size_t{capacity_}));
  std::uninitialized_move(first, last, entries_ + size_);
  size_ += static_cast<uint32_t>(count);
  if (size_ >= kIndexedFrom) rebuildIndex();
}

bool Dictionary::remove(const Value& key) {
  size_t i = indexOf(key);
  if (i == size_) return false;
  // Later entries shift down to keep insertion order. That changes their positions, which is why
  // the whole index is rebuilt.
  std::move(entries_ + i + 1, entries_ + size_, entries_ + i);
  std::destroy_at(entries_ + size_ - 1);
  --size_;
  rebuildIndex();
  return true;
}

void Dictionary::clear() {
  // The buffer is kept for what is set next, as a vector keeps its capacity.
  std::destroy(entries_, entries_ + size_);
  size_ = 0;
  index_.reset();
  indexSlots_ = 0;
}

void Dictionary::indexEntry(size_t position, size_t hash) {
  const size_t mask = indexSlots_ - 1;
  size_t slot = hash & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  // Stores position + 1 so that 0 can mark an empty slot.
  index_[slot] = static_cast<uint32_t>(position + 1);
}

void Dictionary::rebuildIndex() {
  const size_t n = size_;
  if (n < kIndexedFrom) {
    index_.reset();
    indexSlots_ = 0;
    return;
  }
  size_t slots = 16;
  while (slots < 4 * n) slots *= 2;
  // The slot array is reused when its size does not change; it is cleared either way.
  if (slots != indexSlots_) {
    index_ = std::make_unique_for_overwrite<uint32_t[]>(slots);
    indexSlots_ = static_cast<uint32_t>(slots);
  }
  std::fill(index_.get(), index_.get() + slots, 0u);
  for (size_t i = 0; i < n; ++i) indexEntry(i, entries_[i].first.hash());
}

std::vector<Value> Dictionary::keys() const {
  std::vector<Value> out;
  out.reserve(size_);
  for (const auto& e : *this) out.push_back(e.first);
  return out;
}

std::vector<Value> Dictionary::values() const {
  std::vector<Value> out;
  out.reserve(size_);
  for (const auto& e : *this) out.push_back(e.second);
  return out;
}

// Order does not matter for equality, as on the platform.
bool operator==(const Dictionary& a, const Dictionary& b) {
  // Keys are unique within each dictionary, so equal sizes plus every key of a being found in b
  // with an equal value means both hold the same pairs.
  if (a.size() != b.size()) return false;
  for (const auto& e : a) {
    const Value* other = b.find(e.first);
    if (!other || !(*other == e.second)) return false;
  }
  return true;
}

// ---- Value ----

Value::Value(std::shared_ptr<Object> o) {
  // A null pointer leaves the value nil.
  if (o) {
    kind_ = Kind::Object;
    u_.p = share<std::shared_ptr<Object>>(std::move(o));
  }
}

Value::Value(Array a) : kind_(Kind::Array) { u_.p = new Array(std::move(a)); }

Value::Value(Dictionary d) : kind_(Kind::Dictionary) {
  // Starts with a block that has no room. Move assignment then either takes d's own buffer or
  // moves its entries into a buffer of exact size.
  Dictionary* block = Dictionary::newInBlock(0);
  *block = std::move(d);
  u_.p = block;
}

Value Value::dictionaryWithRoom(size_t n) {
  Value v;
  // Up to n entries then fit in the block itself with no further allocation.
  v.u_.p = Dictionary::newInBlock(n);
  v.kind_ = Kind::Dictionary;
  return v;
}

template <typename T>
static void retain(void* block) {
  auto& refs = static_cast<detail::SharedBox<T>*>(block)->refs;
  // Boxes marked kLastingRefs are never counted or freed. A relaxed increment is enough, because
  // the caller already holds a reference.
  if (refs.load(std::memory_order_relaxed) != detail::kLastingRefs) refs.fetch_add(1, std::memory_order_relaxed);
}

// Copies the union bits and then repairs them by kind: arrays and dictionaries are copied deeply,
// strings, data and objects share their box with one more reference, and scalars need nothing
// more.
Value::Value(const Value& other) : kind_(other.kind_), u_(other.u_) {
  switch (kind_) {
    case Kind::Array: u_.p = new Array(*static_cast<const Array*>(other.u_.p)); break;
    case Kind::Dictionary: {
      const auto& source = *static_cast<const Dictionary*>(other.u_.p);
      // The block gets room for every source entry, so copyEntriesOf allocates nothing more.
      Dictionary* block = Dictionary::newInBlock(source.size());
      try {
        block->copyEntriesOf(source);
      } catch (...) {
        Dictionary::deleteInBlock(block);
        throw;
      }
      u_.p = block;
      break;
    }
    case Kind::String: retain<std::string>(u_.p); break;
    case Kind::Data: retain<Data>(u_.p); break;
    case Kind::Object: retain<std::shared_ptr<Object>>(u_.p); break;
    default: break;
  }
}

Value& Value::operator=(const Value& other) {
  if (this != &other) *this = Value(other);
  return *this;
}

template <typename T>
static void drop(void* block) {
  auto* box = static_cast<detail::SharedBox<T>*>(block);
  // A count of one is this value's own: nobody else holds the block to change it, so the last
  // holder needs no atomic read-modify-write (most strings of a decoded tree are held once).
  const uint32_t count = box->refs.load(std::memory_order_acquire);
  if (count == detail::kLastingRefs) return;
  // The acq_rel decrement makes every holder's earlier writes visible to whichever holder deletes
  // the box.
  if (count == 1 || box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box;
}

void Value::releasePointer() {
  switch (kind_) {
    case Kind::String: drop<std::string>(u_.p); break;
    case Kind::Data: drop<Data>(u_.p); break;
    case Kind::Object: drop<std::shared_ptr<Object>>(u_.p); break;
    case Kind::Array: delete static_cast<Array*>(u_.p); break;
    case Kind::Dictionary: Dictionary::deleteInBlock(static_cast<Dictionary*>(u_.p)); break;
    default: break;
  }
}

// The & qualifiers keep these pointers from being taken out of a temporary Value that would be
// destroyed at once.
const Array* Value::asArray() const& { return kind_ == Kind::Array ? static_cast<const Array*>(u_.p) : nullptr; }
Array* Value::asArray() & { return kind_ == Kind::Array ? static_cast<Array*>(u_.p) : nullptr; }
const Dictionary* Value::asDictionary() const& {
  return kind_ == Kind::Dictionary ? static_cast<const Dictionary*>(u_.p) : nullptr;
}
Dictionary* Value::asDictionary() & {
  return kind_ == Kind::Dictionary ? static_cast<Dictionary*>(u_.p) : nullptr;
}

// Numbers are true when nonzero, NaN included; strings and every other kind are false.
bool Value::boolValue() const {
  switch (kind()) {
    case Kind::Bool: return u_.b;
    case Kind::Int: return u_.i != 0;
    case Kind::UInt: return u_.u != 0;
    case Kind::Double: return u_.d != 0;
    default: return false;
  }
}

static int64_t clampToInt64(double d) {
  if (std::isnan(d)) return 0;
  // 9223372036854775807.0 rounds to 2^63 as a double, so every value from 2^63 up saturates. In
  // range, values truncate toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

int64_t Value::int64Value() const {
  switch (kind()) {
    case Kind::Bool: return u_.b ? 1 : 0;
    case Kind::Int: return u_.i;
    // Converts modulo 2^64, so UInt 2^64−1 reads as −1.
    case Kind::UInt: return static_cast<int64_t>(u_.u);
    case Kind::Double: return clampToInt64(u_.d);
    default: return 0;
  }
}

uint64_t Value::uint64Value() const {
  switch (kind()) {
    case Kind::Bool: return u_.b ? 1 : 0;
    case Kind::Int: return static_cast<uint64_t>(u_.i);
    case Kind::UInt: return u_.u;
    case Kind::Double: {
      double d = u_.d;
      // NaN, zero and -0.0 give 0; negative values are clamped as signed and then converted modulo
      // 2^64.
      if (std::isnan(d) || d <= 0) return d < 0 ? static_cast<uint64_t>(clampToInt64(d)) : 0;
      // This literal rounds to 2^64, so values from 2^64 up saturate.
      if (d >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
      return static_cast<uint64_t>(d);
    }
    default: return 0;
  }
}

double Value::doubleValue() const {
  switch (kind()) {
    case Kind::Bool: return u_.b ? 1 : 0;
    case Kind::Int: return static_cast<double>(u_.i);
    // Integers above 2^53 may round to the nearest representable double.
    case Kind::UInt: return static_cast<double>(u_.u);
    case Kind::Double: return u_.d;
    default: return 0;
  }
}

const std::string& Value::stringValue() const {
  // A static empty string, so the reference returned for a non-string stays valid.
  static const std::string empty;
  auto* s = asString();
  return s ? *s : empty;
}

static const Value& nilValue() {
  // Never destroyed, so references handed out by operator[] and at() remain valid during exit.
  static const Value* nil = new Value();
  return *nil;
}

const Value& Value::operator[](const Value& key) const& {
  auto* d = asDictionary();
  const Value* v = d ? d->find(key) : nullptr;
  return v ? *v : nilValue();
}

const Value& Value::at(size_t index) const& {
  auto* a = asArray();
  return a && index < a->size() ? (*a)[index] : nilValue();
}

size_t Value::count() const {
  if (auto* a = asArray()) return a->size();
  if (auto* d = asDictionary()) return d->size();
  return 0;
}

bool operator==(const Value& a, const Value& b) {
  using K = Value::Kind;
  K ka = a.kind(), kb = b.kind();
  if (ka != kb) {
    // Only Int against UInt compares across kinds: Int 5 equals UInt 5, but Int −1 never equals a
    // UInt. Bool true does not equal Int 1, and Double 1.0 does not equal Int 1.
    if (a.isInteger() && b.isInteger()) {
      const Value& s = ka == K::Int ? a : b;
      const Value& u = ka == K::Int ? b : a;
      int64_t sv = *s.asInt();
      return sv >= 0 && static_cast<uint64_t>(sv) == *u.asUInt();
    }
    return false;
  }
  switch (ka) {
    case K::Nil:
    case K::Null: return true;
    case K::Bool: return *a.asBool() == *b.asBool();
    case K::Int: return *a.asInt() == *b.asInt();
    case K::UInt: return *a.asUInt() == *b.asUInt();
    case K::Double: {
      double x = *a.asDouble(), y = *b.asDouble();
      // Two NaNs count as equal, so a NaN key can be found again.
      return x == y || (std::isnan(x) && std::isnan(y));
    }
    case K::String: return a.sharesStringWith(b) || *a.asString() == *b.asString();
    case K::Data: return *a.asData() == *b.asData();
    case K::Date: return *a.asDate() == *b.asDate();
    case K::Array: return *a.asArray() == *b.asArray();
    case K::Dictionary: return *a.asDictionary() == *b.asDictionary();
    case K::Object: {
      const auto& x = *a.asObject();
      const auto& y = *b.asObject();
      // The same object, or two objects that report themselves equal.
      return x == y || x->isEqual(*y);
    }
  }
  return false;
}

// Mixes v into seed with the golden-ratio constant and shifts, so equal parts in different places
// give different results.
static size_t mix(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

size_t Value::hash() const {
  size_t k = static_cast<size_t>(kind());
  switch (kind()) {
    case Kind::Nil:
    case Kind::Null: return k;
    case Kind::Bool: return mix(k, *asBool());
    // Signed and unsigned integers of one value are equal, so they hash alike.
    case Kind::Int: return mix(3, std::hash<uint64_t>()(static_cast<uint64_t>(*asInt())));
    case Kind::UInt: return mix(3, std::hash<uint64_t>()(*asUInt()));
    case Kind::Double: {
      double d = *asDouble();
      // Adding 0 turns -0.0 into 0.0, and all NaNs hash to the same value, matching equality.
      if (d == 0) d = 0;  // -0.0 equals 0.0
      return mix(k, std::isnan(d) ? 0 : std::hash<double>()(d));
    }
    case Kind::String: return mix(k, std::hash<std::string>()(*asString()));
    case Kind::Data:
      return mix(k, std::hash<std::string_view>()(
                        std::string_view(reinterpret_cast<const char*>(asData()->data()), asData()->size())));
    case Kind::Date: return mix(k, std::hash<double>()(asDate()->secondsSince1970));
    case Kind::Array: {
      size_t h = k;
      for (const auto& v : *asArray()) h = mix(h, v.hash());
      return h;
    }
    case Kind::Dictionary: {
      // Order-independent, matching equality.
      size_t h = k;
      // A sum of per-entry mixes does not depend on entry order.
      for (const auto& e : *asDictionary()) h += mix(e.first.hash(), e.second.hash());
      return h;
    }
    case Kind::Object: return mix(k, (*asObject())->hash());
  }
  return k;
}

static bool needsQuotes(const std::string& s) {
  // The empty string, or any character other than letters, digits, _ . $ / : and bytes from 0x80
  // up, needs quotes. "a.b" stays bare; "hello world" is quoted.
  if (s.empty()) return true;
  for (unsigned char c : s) {
    if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '/' || c == ':' || c >= 0x80)) return true;
  }
  return false;
}

static void appendQuoted(std::string& out, const std::string& s) {
  if (!needsQuotes(s)) {
    out += s;
    return;
  }
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '"';
}

static std::string formatDouble(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  // Prefer the shortest text that reads back the same.
  for (int p = 1; p <= 17; ++p) {
    char shorter[40];
    std::snprintf(shorter, sizeof shorter, "%.*g", p, d);
    if (std::strtod(shorter, nullptr) == d) return shorter;
  }
  return buf;
}

static void describe(const Value& v, std::string& out, int indent) {
  using K = Value::Kind;
  // Four spaces per nesting level. Arrays print as "( … )", dictionaries as "{ key = value; }",
  // data as lower-case hex in angle brackets, and dates as "@" followed by the seconds.
  std::string pad(static_cast<size_t>(indent) * 4, ' ');
  switch (v.kind()) {
    case K::Nil: out += "(nil)"; break;
    case K::Null: out += "<null>"; break;
    case K::Bool: out += *v.asBool() ? "true" : "false"; break;
    case K::Int: out += std::to_string(*v.asInt()); break;
    case K::UInt: out += std::to_string(*v.asUInt()); break;
    case K::Double: out += formatDouble(*v.asDouble()); break;
    case K::String: appendQuoted(out, *v.asString()); break;
    case K::Data: out += "<" + hexString(*v.asData()) + ">"; break;
    case K::Date: out += "@" + formatDouble(v.asDate()->secondsSince1970); break;
    case K::Array: {
      const Array& a = *v.asArray();
      if (a.empty()) {
        out += "()";
        break;
      }
      out += "(\n";
      for (size_t i = 0; i < a.size(); ++i) {
        out.append(pad).append("    ");
        describe(a[i], out, indent + 1);
        out += i + 1 < a.size() ? ",\n" : "\n";
      }
      out.append(pad).append(")");
      break;
    }
    case K::Dictionary: {
      const Dictionary& d = *v.asDictionary();
      if (d.empty()) {
        out += "{}";
        break;
      }
      out += "{\n";
      for (const auto& e : d) {
        out.append(pad).append("    ");
        describe(e.first, out, indent + 1);
        out += " = ";
        describe(e.second, out, indent + 1);
        out += ";\n";
      }
      out.append(pad).append("}");
      break;
    }
    case K::Object: out += (*v.asObject())->description(); break;
  }
}

std::string Value::description() const {
  std::string out;
  describe(*this, out, 0);
  return out;
}

const char* kindName(Value::Kind kind) {
  static const char* names[] = {"nil",    "null", "bool", "int",   "uint",       "double",
                                "string", "data", "date", "array", "dictionary", "object"};
  // Indexed by the enum's numeric value, so the names follow the kinds' declared order.
  return names[static_cast<int>(kind)];
}

std::string hexString(const Data& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    // Two lower-case hex digits per byte, high nibble first.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string platformClassName(const Value& value, std::string_view nilName) {
  switch (value.kind()) {
    case Value::Kind::Nil: return std::string(nilName);
    case Value::Kind::Null: return "NSNull";
    case Value::Kind::Bool:
    case Value::Kind::Int:
    case Value::Kind::UInt:
    case Value::Kind::Double: return "NSNumber";
    case Value::Kind::String: return "NSString";
    case Value::Kind::Data: return "NSData";
    case Value::Kind::Date: return "NSDate";
    case Value::Kind::Array: return "NSArray";
    case Value::Kind::Dictionary: return "NSDictionary";
    // Objects report their own class name; every other kind maps to a fixed platform class name.
    case Value::Kind::Object: return (*value.asObject())->className();
  }
  return std::string(nilName);
}

}  // namespace ns
