// The binary property-list format: "bplist00", the objects, a table of their offsets and a
// 32-byte trailer (offset size, reference size, object count, top object, table offset). Objects
// start with a marker byte whose high nibble is the kind and low nibble a size or count.
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/foundation/property_list_internal.h"
#include "platform/foundation/utf16.h"

namespace ns::plist_detail {

namespace {

// The header is the eight bytes "bplist00".
constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

// The high nibble names the kind; for most kinds the low nibble is a size or count, while kDate
// fixes its low nibble at 3, an eight-byte real.
enum Marker : uint8_t {
  kNull = 0x00,  // defined by the format, refused as a value
  kFalse = 0x08,
  kTrue = 0x09,
  kInt = 0x10,
  kReal = 0x20,
  kDate = 0x33,
  kData = 0x40,
  kAscii = 0x50,
  kUtf16 = 0x60,
  kUid = 0x80,
  kArray = 0xA0,
  kOrderedSet = 0xB0,
  kSet = 0xC0,
  kDict = 0xD0,
};

// ---- Writing ----

int bytesFor(uint64_t v) {
  // Smallest of 1, 2, 4 or 8 bytes that holds v: 255 takes 1, 256 takes 2, 70000 takes 4.
  if (v <= 0xFF) return 1;
  if (v <= 0xFFFF) return 2;
  if (v <= 0xFFFFFFFFu) return 4;
  return 8;
}

// Most significant byte first; bits above size bytes are dropped.
void appendBE(Data& out, uint64_t v, int size) {
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The marker's low nibble is the base-two logarithm of the byte count. Example: 300 takes 2 bytes
// and is written 0x11 0x01 0x2C. Values above INT64_MAX get marker 0x14 with a zero high word,
// which readInt turns back into an unsigned value.
void appendUnsigned(Data& out, uint64_t v) {
  int size = bytesFor(v);
  if (size == 8 && v > static_cast<uint64_t>(INT64_MAX)) {
    // Eight-byte integers are signed; larger unsigned values take sixteen bytes.
    out.push_back(kInt | 4);
    appendBE(out, 0, 8);
    appendBE(out, v, 8);
    return;
  }
  out.push_back(static_cast<uint8_t>(kInt | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
  appendBE(out, v, size);
}

// Counts 0 to 14 fit in the low nibble; 15 and up set the nibble to 0xF and follow it with an
// integer object. Count 20 becomes marker|0x0F, 0x10, 0x14.
void appendHead(Data& out, uint8_t marker, uint64_t count) {
  if (count < 15) {
    out.push_back(static_cast<uint8_t>(marker | count));
  } else {
    out.push_back(static_cast<uint8_t>(marker | 0x0F));
    appendUnsigned(out, count);
  }
}

void appendDouble(Data& out, uint8_t marker, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  out.push_back(marker);
  appendBE(out, bits, 8);
}

// The map is keyed by pointer but hashed and compared by the pointed-to value, so equal scalars at
// different places in the tree share one entry. The pointers point into the tree being written,
// which outlives the writer.
struct ValuePtrHash {
  size_t operator()(const Value* v) const { return v->hash(); }
};
struct ValuePtrEqual {
  bool operator()(const Value* a, const Value* b) const { return *a == *b; }
};

// Works in two passes: add() flattens the tree into objects_ in preorder, recording each
// container's child indices in refs_, and write() then emits the objects, the offset table and the
// trailer.
class BinaryWriter {
 public:
  BinaryWriter(const PropertyListLimits& limits, std::string& failure) : limits_(limits), failure_(failure) {}

  // add() failing leaves failure_ set by fail(); on success at least one object exists, so count -
  // 1 below cannot wrap.
  std::optional<Data> write(const Value& root) {
    if (!add(root, 0)) return std::nullopt;
    const uint64_t count = objects_.size();
    // References name object indices, so the largest index decides their width: 300 objects make
    // index 299 the largest, taking 2 bytes.
    refSize_ = bytesFor(count - 1);
    Data out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint64_t> offsets(count);
    for (uint64_t i = 0; i < count; ++i) {
      offsets[i] = out.size();
      writeObject(out, i);
    }
    const uint64_t tableOffset = out.size();
    // Every object offset is below tableOffset, so this width holds all of them.
    const int offsetSize = bytesFor(tableOffset);
    for (uint64_t o : offsets) appendBE(out, o, offsetSize);
    // The trailer is 32 bytes: six zeros, the two sizes, then count, top index and table offset as
    // eight bytes each.
    out.insert(out.end(), 6, 0);
    out.push_back(static_cast<uint8_t>(offsetSize));
    out.push_back(static_cast<uint8_t>(refSize_));
    appendBE(out, count, 8);
    appendBE(out, 0, 8);  // the top object is written first
    appendBE(out, tableOffset, 8);
    return out;
  }

 private:
  bool fail(std::string why) {
    failure_ = std::move(why);
    return false;
  }

  // Scalars equal in value are written once; reals and dates by bit pattern, so -0.0 keeps its sign.
  bool dedupe(const Value& v, uint64_t& index) {
    if (v.isDouble() || v.isDate()) {
      double d = v.isDouble() ? *v.asDouble() : v.asDate()->timeIntervalSinceReferenceDate();
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      auto& table = v.isDouble() ? reals_ : dates_;
      auto [it, fresh] = table.emplace(bits, objects_.size());
      index = it->second;
      return !fresh;
    }
    auto [it, fresh] = scalars_.emplace(&v, objects_.size());
    index = it->second;
    return !fresh;
  }

  // Containers are never deduplicated: each occurrence gets its own object. depth is that of the
  // parent, so the root container is checked as depth 1; scalars do not count toward the depth.
  bool add(const Value& v, size_t depth) {
    using K = Value::Kind;
    switch (v.kind()) {
      case K::Nil: return fail("nil is not a property-list value");
      case K::Null: return fail("null is not a property-list value");
      case K::Object:
        if (!v.objectAs<UID>()) return fail("an object of class " + (*v.asObject())->className() +
                                            " is not a property-list value");
        [[fallthrough]];
      case K::Bool:
      case K::Int:
      case K::UInt:
      case K::Double:
      case K::String:
      case K::Data:
      case K::Date: {
        // Dates are checked through secondsSince1970.
        if (v.isDate() && !std::isfinite(v.asDate()->secondsSince1970)) return fail("a date that is not finite");
        uint64_t index;
        // The refs_ placeholder keeps refs_ aligned index for index with objects_.
        if (!dedupe(v, index)) {
          objects_.push_back(&v);
          refs_.emplace_back();
        }
        last_ = index;
        return true;
      }
      case K::Array:
      case K::Dictionary: break;
    }
    if (depth + 1 > limits_.maxDepth) return fail("property list nests deeper than the limit");
    // The container's index is taken before its children are added, so a parent always precedes
    // its children and the root stays at index 0, the top object written in the trailer.
    const uint64_t index = objects_.size();
    objects_.push_back(&v);
    refs_.emplace_back();
    std::vector<uint64_t> refs;
    if (const Array* a = v.asArray()) {
      refs.reserve(a->size());
      for (const Value& e : *a) {
        if (!add(e, depth + 1)) return false;
        refs.push_back(last_);
      }
    } else {
      const Dictionary& d = *v.asDictionary();
      // Keys fill the first half and values the second, as the format lays out a dictionary: for
      // two entries, [k0, k1, v0, v1].
      refs.resize(d.size() * 2);
      size_t i = 0;
      for (const auto& [key, value] : d) {
        if (!key.isString()) return fail("dictionary keys of a property list are strings");
        if (!add(key, depth + 1)) return false;
        // last_ carries the index of the object add() just added or found, whether new or
        // deduplicated.
        refs[i] = last_;
        if (!add(value, depth + 1)) return false;
        refs[d.size() + i] = last_;
        ++i;
      }
    }
    refs_[index] = std::move(refs);
    last_ = index;
    return true;
  }

  void writeObject(Data& out, uint64_t i) {
    const Value& v = *objects_[i];
    using K = Value::Kind;
    switch (v.kind()) {
      case K::Bool: out.push_back(*v.asBool() ? kTrue : kFalse); break;
      case K::Int: {
        int64_t n = *v.asInt();
        // Non-negative integers take the smallest width; negative ones are always eight-byte two's
        // complement with marker 0x13.
        if (n >= 0) {
          appendUnsigned(out, static_cast<uint64_t>(n));
        } else {
          out.push_back(kInt | 3);
          appendBE(out, static_cast<uint64_t>(n), 8);
        }
        break;
      }
      case K::UInt: appendUnsigned(out, *v.asUInt()); break;
      case K::Double: appendDouble(out, kReal | 3, *v.asDouble()); break;
      case K::Date: appendDouble(out, kDate, v.asDate()->timeIntervalSinceReferenceDate()); break;
      case K::Data:
        appendHead(out, kData, v.asData()->size());
        out.insert(out.end(), v.asData()->begin(), v.asData()->end());
        break;
      case K::String: writeString(out, *v.asString()); break;
      case K::Object: {
        uint64_t uid = v.objectAs<UID>()->value();
        int size = bytesFor(uid);
        // The low nibble is the byte count minus one, so widths 1, 2, 4 and 8 give 0, 1, 3 and 7;
        // the reader takes the count as low nibble plus one.
        out.push_back(static_cast<uint8_t>(kUid | (size - 1)));
        appendBE(out, uid, size);
        break;
      }
      case K::Array:
      case K::Dictionary: {
        const auto& refs = refs_[i];
        // A dictionary's count is its number of pairs, half its references.
        appendHead(out, v.isArray() ? kArray : kDict, v.isArray() ? refs.size() : refs.size() / 2);
        for (uint64_t r : refs) appendBE(out, r, refSize_);
        break;
      }
      case K::Nil:
      case K::Null: break;  // refused by add()
    }
  }

  // All-ASCII strings are written one byte a character. Otherwise the count is of UTF-16 code
  // units, each written big-endian in two bytes: "é" is one unit, two bytes.
  static void writeString(Data& out, const std::string& s) {
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    if (ascii) {
      appendHead(out, kAscii, s.size());
      out.insert(out.end(), s.begin(), s.end());
      return;
    }
    std::u16string units = utf16::fromUtf8(s);
    appendHead(out, kUtf16, units.size());
    for (char16_t u : units) appendBE(out, u, 2);
  }

  const PropertyListLimits& limits_;
  std::string& failure_;
  // Pointers into the tree being written, in preorder.
  std::vector<const Value*> objects_;
  // Child indices for each container; empty for scalars.
  std::vector<std::vector<uint64_t>> refs_;
  std::unordered_map<const Value*, uint64_t, ValuePtrHash, ValuePtrEqual> scalars_;
  std::unordered_map<uint64_t, uint64_t> reals_, dates_;
  // Index of the object most recently added or found by add().
  uint64_t last_ = 0;
  int refSize_ = 1;
};

// ---- Reading ----

class BinaryReader {
 public:
  // The budget is derived from the input size, so small inputs get a small budget.
  BinaryReader(const Data& data, const PropertyListLimits& limits, std::string& failure)
      : d_(data.data()), n_(data.size()), limits_(limits), budget_(limits.decodedBudget(data.size())),
        failure_(failure) {}

  // readTrailer has already bounded count_ by the offset table's length, so busy_ grows at most
  // with the input's size.
  Value read() {
    if (!readTrailer()) return Value();
    busy_.assign(count_, 0);
    Value out = readObject(top_, 0);
    if (failed_) return Value();
    return out;
  }

 private:
  // Only the first reason is kept, and failed_ stays set, so every recursive call returns at once
  // and the read unwinds.
  bool bad(std::string why) {
    if (!failed_) failure_ = std::move(why);
    failed_ = true;
    return false;
  }
  Value fail(std::string why) {
    bad(std::move(why));
    return Value();
  }

  // No bounds check here; every caller first checks the bytes with room() or the trailer checks.
  uint64_t be(size_t pos, size_t size) const {
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) v = (v << 8) | d_[pos + i];
    return v;
  }

  bool readTrailer() {
    // The minimum length is the header, the trailer, one object byte and one offset byte.
    if (n_ < kHeaderSize + kTrailerSize + 2) return bad("binary property list is too short");
    if (std::memcmp(d_, "bplist00", kHeaderSize) != 0) return bad("unknown binary property-list version");
    const size_t t = n_ - kTrailerSize;
    offsetSize_ = d_[t + 6];
    refSize_ = d_[t + 7];
    count_ = be(t + 8, 8);
    top_ = be(t + 16, 8);
    tableOffset_ = be(t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) {
      return bad("bad offset or reference size in trailer");
    }
    // Objects lie between the header and the offset table, which ends at the trailer.
    if (tableOffset_ < kHeaderSize + 1 || tableOffset_ > t) return bad("offset table out of range");
    // The count times the offset size must fit between the table and the trailer; with 10 bytes
    // and offsets of 2, at most 5 objects. This also keeps index * offsetSize_ in offsetOf from
    // overflowing.
    if (count_ == 0 || count_ > (t - tableOffset_) / offsetSize_) return bad("bad object count");
    if (top_ >= count_) return bad("top object out of range");
    return true;
  }

  // index below count_ keeps the table read inside the table; the offset must land in the object
  // area between the header and the table.
  bool offsetOf(uint64_t index, size_t& pos) {
    if (index >= count_) return bad("object reference out of range");
    uint64_t off = be(tableOffset_ + index * offsetSize_, offsetSize_);
    if (off < kHeaderSize || off >= tableOffset_) return bad("object offset out of range");
    pos = static_cast<size_t>(off);
    return true;
  }

  // Bytes available from pos to the end of the object area.
  size_t room(size_t pos) const { return pos < tableOffset_ ? static_cast<size_t>(tableOffset_) - pos : 0; }

  // The count of a marker whose low nibble is 0xF is the integer object that follows it.
  bool readCount(uint8_t marker, size_t& pos, uint64_t& count) {
    count = marker & 0x0F;
    if (count != 0x0F) return true;
    if (room(pos) < 1) return bad("truncated count");
    uint8_t m = d_[pos++];
    if ((m & 0xF0) != kInt || (m & 0x0F) > 3) return bad("bad count");
    size_t size = size_t{1} << (m & 0x0F);
    if (room(pos) < size) return bad("truncated count");
    count = be(pos, size);
    pos += size;
    return true;
  }

  // Each value costs kValueCost plus the given bytes from the budget; once the budget runs out,
  // the read fails.
  bool charge(size_t bytes) {
    if (budget_.take(kValueCost) && budget_.take(bytes)) return true;
    return bad("property list expands beyond the decoded-size limit");
  }

  Value readObject(uint64_t index, size_t depth) {
    size_t pos;
    if (failed_ || !offsetOf(index, pos)) return Value();
    const uint8_t marker = d_[pos++];
    const uint8_t low = marker & 0x0F;
    // The charge is made on every visit, so an object referenced many times is paid for each time
    // it is copied into the tree; that is what bounds the expansion of shared objects.
    if (!charge(0)) return Value();
    switch (marker & 0xF0) {
      case 0x00:
        // Null has a marker in the format but is no property-list value, as the writer agrees.
        if (marker == kFalse || marker == kTrue) return Value(marker == kTrue);
        return fail(marker == kNull ? "null is not a property-list value" : "unknown marker");
      case kInt: return readInt(pos, low);
      case kReal: {
        // Low nibble 2 means a 4-byte float, widened to double; 3 means 8 bytes.
        if (low != 2 && low != 3) return fail("bad real size");
        size_t size = size_t{1} << low;
        if (room(pos) < size) return fail("truncated real");
        if (size == 4) {
          uint32_t bits = static_cast<uint32_t>(be(pos, 4));
          float f;
          std::memcpy(&f, &bits, sizeof f);
          return Value(static_cast<double>(f));
        }
        return Value(realAt(pos));
      }
      case 0x30:
        // A date must be exactly 0x33, an eight-byte real.
        if (marker != kDate) return fail("bad date size");
        if (room(pos) < 8) return fail("truncated date");
        if (!std::isfinite(realAt(pos))) return fail("date is not finite");
        return Value(Date::fromReferenceDate(realAt(pos)));
      case kData: {
        uint64_t count;
        if (!readCount(marker, pos, count)) return Value();
        if (count > room(pos)) return fail("truncated data");
        if (!charge(count)) return Value();
        return Value(Data(d_ + pos, d_ + pos + count));
      }
      case kAscii: {
        uint64_t count;
        if (!readCount(marker, pos, count)) return Value();
        if (count > room(pos)) return fail("truncated string");
        // Comparing count with room(pos) first keeps this product from overflowing.
        if (!charge(count * 2)) return Value();
        for (size_t i = 0; i < count; ++i)
          if (d_[pos + i] > 0x7F) return fail("ASCII string holds a byte above 0x7F");
        return Value(std::string(reinterpret_cast<const char*>(d_ + pos), count));
      }
      case kUtf16: {
        uint64_t count;
        if (!readCount(marker, pos, count)) return Value();
        // Dividing the room by 2 rather than doubling the count avoids overflow. One UTF-16 unit
        // becomes at most three UTF-8 bytes, which the charge covers.
        if (count > room(pos) / 2) return fail("truncated string");
        if (!charge(count * 3)) return Value();
        std::u16string units(count, u'\0');
        for (size_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(be(pos + 2 * i, 2));
        return Value(utf16::toUtf8(units));
      }
      case kUid: {
        // The width is the low nibble plus one, 1 to 16 bytes; widths above 8 do not fit a
        // uint64_t and are refused.
        size_t size = size_t{low} + 1;
        if (size > 8) return fail("UID too large");
        if (room(pos) < size) return fail("truncated UID");
        return UID::make(be(pos, size));
      }
      case kArray:
      // Ordered sets and sets are read as arrays, since only kDict becomes a dictionary.
      case kOrderedSet:
      case kSet:
      case kDict: return readCollection(index, marker, pos, depth);
      default: return fail("unknown marker");
    }
  }

  double realAt(size_t pos) const {
    uint64_t bits = be(pos, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

  // Widths 1, 2 and 4 are unsigned (0xFF reads as 255), 8 is signed two's complement. For 16 bytes
  // a zero high word gives an unsigned value when above INT64_MAX and an Int otherwise; an
  // all-ones high word with the low word's top bit set gives a negative Int, so all ones reads as
  // -1; everything else is out of range.
  Value readInt(size_t pos, uint8_t low) {
    if (low > 4) return fail("bad integer size");
    size_t size = size_t{1} << low;
    if (room(pos) < size) return fail("truncated integer");
    if (size < 8) return Value(static_cast<int64_t>(be(pos, size)));
    if (size == 8) return Value(static_cast<int64_t>(be(pos, 8)));
    uint64_t high = be(pos, 8), lowWord = be(pos + 8, 8);
    if (high == 0) {
      return lowWord > static_cast<uint64_t>(INT64_MAX) ? Value(lowWord) : Value(static_cast<int64_t>(lowWord));
    }
    if (high == ~uint64_t{0} && (lowWord >> 63)) return Value(static_cast<int64_t>(lowWord));
    return fail("integer out of range");
  }

  Value readCollection(uint64_t index, uint8_t marker, size_t pos, size_t depth) {
    if (depth + 1 > limits_.maxDepth) return fail("property list nests deeper than the limit");
    // busy_ marks the containers on the current path, so an object reached again through its own
    // descendants fails; because it is cleared on return, the same object may still be shared by
    // siblings.
    if (busy_[index]) return fail("property list refers to itself");
    uint64_t count;
    if (!readCount(marker, pos, count)) return Value();
    const bool dict = (marker & 0xF0) == kDict;
    const uint64_t refs = room(pos) / refSize_;
    // Each reference must fit before the offset table, and a dictionary needs two per entry; this
    // also bounds a.reserve(count) by the input's length.
    if (count > (dict ? refs / 2 : refs)) return fail("truncated collection");
    busy_[index] = 1;
    Value out;
    if (dict) {
      Dictionary d;
      for (uint64_t i = 0; i < count && !failed_; ++i) {
        // Key references fill the first count slots and value references the next count, so for
        // two entries the slots are k0, k1, v0, v1.
        Value key = readObject(be(pos + i * refSize_, refSize_), depth + 1);
        if (failed_) break;
        if (!key.isString()) {
          fail("dictionary key is not a string");
          break;
        }
        Value value = readObject(be(pos + (count + i) * refSize_, refSize_), depth + 1);
        d.set(std::move(key), std::move(value));
      }
      out = std::move(d);
    } else {
      Array a;
      a.reserve(count);
      // The loop stops at the first failure, leaving later references unread.
      for (uint64_t i = 0; i < count && !failed_; ++i) {
        a.push_back(readObject(be(pos + i * refSize_, refSize_), depth + 1));
      }
      out = std::move(a);
    }
    busy_[index] = 0;
    if (failed_) return Value();
    return out;
  }

  const uint8_t* d_;
  size_t n_;
  const PropertyListLimits& limits_;
  Budget budget_;
  std::string& failure_;
  bool failed_ = false;
  size_t offsetSize_ = 0, refSize_ = 0;
  uint64_t count_ = 0, top_ = 0, tableOffset_ = 0;
  // One byte per object, set while that object's collection is being read.
  std::vector<uint8_t> busy_;  // objects being read: a reference back to one is a cycle
};

}  // namespace

// Each call builds its own reader, so calls share no state.
Value readBinary(const Data& data, const PropertyListLimits& limits, std::string& failure) {
  return BinaryReader(data, limits, failure).read();
}

std::optional<Data> writeBinary(const Value& plist, const PropertyListLimits& limits, std::string& failure) {
  return BinaryWriter(limits, failure).write(plist);
}

}  // namespace ns::plist_detail
