/*
 * Decodes a tagged binary format from a byte buffer held by pointer, reading each field as a head
 * followed by a payload. A head's first byte carries the tag in its high four bits and the type in
 * its low four. A high nibble of 15 moves the tag into the next byte, so 0x23 is tag 2 of type 3
 * and 0xF3 0x14 is tag 20 of type 3. Typed readers call field to match a head for the wanted tag,
 * then take to step over payload bytes. Struct, list and map readers recurse through readAnything
 * under a nesting limit kept by enter. Errors go through fail, which sets a failed flag that makes
 * later reads return empty or zero.
 */
#include <climits>
#include <cstring>

#include "platform/foundation/log.h"
#include "platform/foundation/utf16.h"
#include "src/mrpkit/mrp_object.h"
#include "src/mrpkit/mrp_stream.h"

namespace {

// Assembles n bytes with the first byte least significant: bytes 01 02 give 0x0201. Here only the
// float and double readers use it; integers go through mrpBigEndian.
uint64_t littleEndian(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

MrpInputStream::MrpInputStream(const uint8_t* buffer, size_t length) {
  buffer_ = buffer;
  // Positions are int32_t, so a longer buffer fails the stream at once.
  if (length > static_cast<size_t>(INT32_MAX)) {
    fail("mrp input past 2147483647 bytes");
    return;
  }
  size_ = static_cast<int32_t>(length);
}

std::optional<ns::Data> MrpInputStream::data() const {
  // Copies the whole buffer, not only what remains after the cursor. The copy is empty when there
  // is no buffer or it has no bytes.
  if (!buffer_ || size_ == 0) return ns::Data();
  return ns::Data(buffer_, buffer_ + size_);
}

void MrpInputStream::fail(const std::string& line) {
  // Only the first failure is logged, and failed_ is never cleared here, so later messages are
  // dropped.
  if (!failed_) ns::log(line);
  failed_ = true;
}

bool MrpInputStream::peakHead() {
  // Reads the head at the cursor without moving it. Returns false, without failing, when the data
  // is already finished or the stream has already failed.
  if (failed_ || cursor_ >= size_) return false;
  const uint8_t first = buffer_[cursor_];
  int tag = first >> 4;
  if (tag == 15) {
    if (cursor_ + 1 >= size_) {
      // A two-byte head cut after its first byte: the data is malformed, not merely finished.
      fail("peakHead error in peakHead: head runs past the end");
      return false;
    }
    tag = buffer_[cursor_ + 1];
  }
  headType_ = first & 0x0F;
  headTag_ = tag;
  return true;
}

bool MrpInputStream::readHead() {
  if (!peakHead()) {
    if (!failed_) fail("readHead error in readHead," + std::to_string(__LINE__));
    return false;
  }
  // Steps over one or two bytes by the same tag-15 test peakHead used, so headTag_ and headType_
  // describe the head just passed.
  cursor_ += (buffer_[cursor_] >> 4) == 15 ? 2 : 1;
  return true;
}

bool MrpInputStream::take(int64_t n, const char* op) {
  if (failed_) return false;
  // A negative count, or one beyond remaining(), fails the stream rather than clamping, and the
  // cursor stays put.
  if (n < 0 || n > remaining()) return takePastTheEnd(op);
  cursor_ += static_cast<int32_t>(n);
  return true;
}

bool MrpInputStream::takePastTheEnd(const char* op) {
  fail(std::string("_curor(") + std::to_string(cursor_) + ") > _streamSize (" + std::to_string(size_) +
       "), mrp parse happen error " + op);
  return false;
}

bool MrpInputStream::enter(const char* op) {
  if (failed_) return false;
  // depth_ counts open structs, lists and maps. Each successful enter needs a matching leave, and
  // a refused one undoes its increment so the count stays balanced.
  if (++depth_ > kMrpMaxNesting) {
    --depth_;
    fail(std::string("mrp data nested too deep in ") + op);
    return false;
  }
  return true;
}

int8_t MrpInputStream::readInt1() {
  // A type mismatch fails the stream. The take below then returns false because of that, so the
  // result is 0.
  if (headType_ != TBE_TYPE_INT1) fail("readInt1: head is not INT1");
  const int32_t at = cursor_;
  return take(1, "readInt1") ? static_cast<int8_t>(buffer_[at]) : 0;
}

int16_t MrpInputStream::readInt2() {
  if (headType_ != TBE_TYPE_INT2) fail("readInt2: head is not INT2");
  const int32_t at = cursor_;
  return take(2, "readInt2") ? static_cast<int16_t>(mrpBigEndian(buffer_ + at, 2)) : 0;
}

int32_t MrpInputStream::readInt4() {
  if (headType_ != TBE_TYPE_INT4) fail("readInt4: head is not INT4");
  const int32_t at = cursor_;
  return take(4, "readInt4") ? static_cast<int32_t>(mrpBigEndian(buffer_ + at, 4)) : 0;
}

int64_t MrpInputStream::readInt8() {
  if (headType_ != TBE_TYPE_INT8) fail("readInt8: head is not INT8");
  const int32_t at = cursor_;
  return take(8, "readInt8") ? mrpBigEndian(buffer_ + at, 8) : 0;
}

float MrpInputStream::readFloat() {
  if (headType_ != TBE_TYPE_FLOAT) fail("readFloat: head is not FLOAT");
  const int32_t at = cursor_;
  if (!take(4, "readFloat")) return 0;
  const uint32_t bits = static_cast<uint32_t>(littleEndian(buffer_ + at, 4));
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

double MrpInputStream::readDouble() {
  if (headType_ != TBE_TYPE_DOUBLE) fail("readDouble: head is not DOUBLE");
  const int32_t at = cursor_;
  if (!take(8, "readDouble")) return 0;
  const uint64_t bits = littleEndian(buffer_ + at, 8);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

int64_t MrpInputStream::readInt(int tag) {
  // TBE_TYPE_ZERO carries no payload and reads as 0, so a zero can be stored as its head alone.
  if (!readHead()) return 0;
  if (headTag_ != tag) {
    fail("readInt: tag " + std::to_string(headTag_) + " where " + std::to_string(tag) + " is wanted");
    return 0;
  }
  switch (headType_) {
    case TBE_TYPE_INT1: return readInt1();
    case TBE_TYPE_INT2: return readInt2();
    case TBE_TYPE_INT4: return readInt4();
    case TBE_TYPE_INT8: return readInt8();
    case TBE_TYPE_ZERO: return 0;
    default:
      fail("readInt: type " + std::to_string(headType_) + " is not an integer");
      return 0;
  }
}

float MrpInputStream::readFloat(int tag) {
  if (!readHead()) return 0;
  if (headTag_ != tag) {
    fail("readFloat: tag " + std::to_string(headTag_) + " where " + std::to_string(tag) + " is wanted");
    return 0;
  }
  return readFloat();
}

double MrpInputStream::readDouble(int tag) {
  if (!readHead()) return 0;
  if (headTag_ != tag) {
    fail("readDouble: tag " + std::to_string(headTag_) + " where " + std::to_string(tag) + " is wanted");
    return 0;
  }
  return readDouble();
}

bool MrpInputStream::field(int tag, bool required, const char* op) {
  if (failed_) return false;
  // Most heads are one byte and the field asked for: settled here.
  if (cursor_ < size_ && (buffer_[cursor_] >> 4) != 15) {
    const uint8_t head = buffer_[cursor_];
    headType_ = head & 0x0F;
    headTag_ = head >> 4;
    // An end head with the wanted tag is left for otherField, which rejects it. headType_ and
    // headTag_ are set even when this path gives up.
    if (headTag_ == tag && headType_ != TBE_TYPE_STRUCT_E) {
      ++cursor_;
      return true;
    }
  }
  return otherField(tag, required, op);
}

bool MrpInputStream::otherField(int tag, bool required, const char* op) {
  // peakHead returns false without failing at the end of the data. An optional field is then
  // simply absent, while a required one fails the stream.
  if (!peakHead()) {
    if (failed_) return false;
    ns::logf("peakHead error in %s", op);
    if (required) fail(std::string("readpeak error in ") + op + "," + std::to_string(__LINE__));
    return false;
  }
  // An end head closes the struct: it is never a field, whatever its tag.
  if (headTag_ != tag || headType_ == TBE_TYPE_STRUCT_E) {
    // On a mismatch the cursor stays on the head, so a later read for that head's tag can still
    // take it.
    if (required) fail(std::string("required field ") + std::to_string(tag) + " missing in " + op);
    return false;
  }
  // The head is known whole by now: step past it.
  cursor_ += (buffer_[cursor_] >> 4) == 15 ? 2 : 1;
  return true;
}

bool MrpInputStream::readNumberField(int tag, bool required, MrpNumber& number) {
  if (!field(tag, required, "readNumber")) return false;
  const int32_t at = cursor_;
  // Integers straight from the payload: the head's type is known to match.
  auto integer = [&](int size, const char* op) {
    // When take fails, number.integer keeps its prior value, but the false return below reports
    // the failure.
    if (take(size, op)) number.integer = mrpBigEndian(buffer_ + at, size);
  };
  switch (headType_) {
    case TBE_TYPE_INT1: integer(1, "readInt1"); break;
    case TBE_TYPE_INT2: integer(2, "readInt2"); break;
    case TBE_TYPE_INT4: integer(4, "readInt4"); break;
    case TBE_TYPE_INT8: integer(8, "readInt8"); break;
    case TBE_TYPE_FLOAT:
      number.isDouble = true;
      number.real = readFloat();
      break;
    case TBE_TYPE_DOUBLE:
      number.isDouble = true;
      number.real = readDouble();
      break;
    case TBE_TYPE_ZERO: number.integer = 0; break;
    default: fail("readNumber: type " + std::to_string(headType_) + " is not a number"); break;
  }
  return !failed_;
}

ns::Value MrpInputStream::readNumber(int tag, bool required) {
  MrpNumber number;
  if (!readNumber(tag, required, number)) return {};
  // Gives nil on absence or failure. Otherwise it gives a double for float and double heads and an
  // integer for every other number type.
  return number.isDouble ? ns::Value(number.real) : ns::Value(number.integer);
}

std::optional<std::string_view> MrpInputStream::readText(int tag, bool required) {
  if (!field(tag, required, "readString")) return std::nullopt;
  int64_t length;
  const int32_t at = cursor_;
  // STRING1 carries a one-byte length, 0 to 255. STRING4 carries a four-byte length, and a
  // negative value is refused before any text bytes are taken.
  if (headType_ == TBE_TYPE_STRING1) {
    if (!take(1, "readString")) return std::nullopt;
    length = buffer_[at];
  } else if (headType_ == TBE_TYPE_STRING4) {
    if (!take(4, "readString")) return std::nullopt;
    length = mrpBigEndian(buffer_ + at, 4);
    if (length < 0) {
      fail("readString: negative length");
      return std::nullopt;
    }
  } else {
    fail("readString: type " + std::to_string(headType_) + " is not a string");
    return std::nullopt;
  }
  const int32_t start = cursor_;
  if (!take(length, "readString")) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(buffer_ + start), static_cast<size_t>(length));
  // Text that is not valid UTF-8 gives nothing without failing the stream. The cursor has already
  // moved past it, so the next field still reads.
  if (!ns::utf16::isValidUtf8(text)) return std::nullopt;
  return text;
}

ns::Value MrpInputStream::readString(int tag, bool required) {
  std::optional<std::string_view> text = readText(tag, required);
  return text ? ns::Value(*text) : ns::Value();
}

// The element head (tag 0, INT1), the length at tag 0 and the bytes; the cursor moves past them
// and start is where they begin.
bool MrpInputStream::skipBytesPayload(const char* op, int32_t& start) {
  if (!readHead()) return false;
  if (headTag_ != 0 || headType_ != TBE_TYPE_INT1) {
    fail(std::string(op) + ": bytes without their element head");
    return false;
  }
  // The length is itself an integer field at tag 0, so it may use any integer width, or ZERO for
  // no bytes.
  const int64_t length = readInt(0);
  if (failed_) return false;
  if (length < 0) {
    fail(std::string(op) + ": negative length");
    return false;
  }
  start = cursor_;
  return take(length, op);
}

std::optional<std::span<const uint8_t>> MrpInputStream::readBytes(int tag, bool required) {
  if (!field(tag, required, "readData")) return std::nullopt;
  if (headType_ != TBE_TYPE_SIMPLE_LIST) {
    fail("readData: type " + std::to_string(headType_) + " is not bytes");
    return std::nullopt;
  }
  int32_t start = 0;
  if (!skipBytesPayload("readData", start)) return std::nullopt;
  // The span covers exactly the payload, from start to the cursor, and points into the buffer.
  return std::span<const uint8_t>(buffer_ + start, static_cast<size_t>(cursor_ - start));
}

ns::Value MrpInputStream::readData(int tag, bool required) {
  std::optional<std::span<const uint8_t>> bytes = readBytes(tag, required);
  return bytes ? ns::Value(ns::Data(bytes->begin(), bytes->end())) : ns::Value();
}

std::shared_ptr<MrpObject> MrpInputStream::readObject(int tag, bool required, const ns::Class& cls) {
  // A class outside the MrpObject hierarchy yields nullptr without failing the stream or moving
  // the cursor.
  if (failed_ || !cls.isSubclassOf(MrpObject::staticClass())) return nullptr;
  if (!field(tag, required, "readObject")) return nullptr;
  if (headType_ != TBE_TYPE_STRUCT_S) {
    fail("_headType != TBE_TYPE_STRUCT_S, mrp parse return nil");
    return nullptr;
  }
  auto object = mrpCast<MrpObject>(cls.create());
  if (!object) {
    fail("readObject: class " + cls.name() + " cannot be made");
    return nullptr;
  }
  return readStructBody(*object) ? object : nullptr;
}

bool MrpInputStream::readObjectInto(int tag, bool required, MrpObject& object) {
  if (!field(tag, required, "readObject")) return false;
  if (headType_ != TBE_TYPE_STRUCT_S) {
    fail("_headType != TBE_TYPE_STRUCT_S, mrp parse return nil");
    return false;
  }
  return readStructBody(object);
}

bool MrpInputStream::readStructBody(MrpObject& object) {
  // enter runs before unpackFresh so that nested structs count against the nesting limit.
  // skipToStructEnd then consumes whatever unpackFresh left unread, together with the end head,
  // and leaves the cursor after the struct.
  if (!enter("readObject")) return false;
  object.unpackFresh(*this);
  skipToStructEnd();
  leave();
  return !failed_;
}

bool MrpInputStream::skipToStructEnd() {
  // Mostly the struct's fields were all known and its end head is next, in one byte.
  if (!failed_ && cursor_ < size_ && (buffer_[cursor_] & 0x0F) == TBE_TYPE_STRUCT_E && (buffer_[cursor_] >> 4) != 15) {
    headType_ = TBE_TYPE_STRUCT_E;
    headTag_ = buffer_[cursor_++] >> 4;
    return true;
  }
  // Walks every head and steps over payloads by type, counting struct starts and ends. depth
  // starts at 1 for the struct being closed, so a nested start raises it to 2 and two end heads
  // are then needed to finish.
  int depth = 1;
  int32_t start = 0;
  while (depth > 0) {
    if (failed_) return false;
    if (!peakHead()) {
      if (!failed_) fail("readHead error in skipToStructEnd," + std::to_string(__LINE__));
      return false;
    }
    readHead();
    switch (headType_) {
      case TBE_TYPE_INT1: take(1, "skipToStructEnd"); break;
      case TBE_TYPE_INT2: take(2, "skipToStructEnd"); break;
      case TBE_TYPE_INT4:
      case TBE_TYPE_FLOAT: take(4, "skipToStructEnd"); break;
      case TBE_TYPE_INT8:
      case TBE_TYPE_DOUBLE: take(8, "skipToStructEnd"); break;
      case TBE_TYPE_STRING1: {
        const int32_t at = cursor_;
        if (take(1, "skipToStructEnd")) take(buffer_[at], "skipToStructEnd");
        break;
      }
      case TBE_TYPE_STRING4: {
        const int32_t at = cursor_;
        if (take(4, "skipToStructEnd")) take(mrpBigEndian(buffer_ + at, 4), "skipToStructEnd");
        break;
      }
      case TBE_TYPE_MAP:
      case TBE_TYPE_LIST: (void)readInt(0); break;  // the entries follow as ordinary heads
      case TBE_TYPE_STRUCT_S: ++depth; break;
      case TBE_TYPE_STRUCT_E: --depth; break;
      case TBE_TYPE_ZERO: break;
      case TBE_TYPE_SIMPLE_LIST: skipBytesPayload("skipToStructEnd", start); break;
      default: fail("skipToStructEnd: type " + std::to_string(headType_) + " is not defined"); break;
    }
  }
  return !failed_;
}

bool MrpInputStream::readListHead(int tag, bool required, int64_t& count) {
  if (!field(tag, required, "readArray")) return false;
  if (headType_ != TBE_TYPE_LIST) {
    fail("readArray: type " + std::to_string(headType_) + " is not a list");
    return false;
  }
  if (!enter("readArray")) return false;
  // Entering before the count is read means any failure from here must call leave, as the branch
  // below does. On success depth stays raised and the matching leave falls to the caller.
  count = readInt(0);
  // Every element takes at least one byte, so a count beyond what remains cannot be honest.
  if (!failed_ && count > remaining()) fail("readArray: count " + std::to_string(count) + " beyond the data");
  if (failed_) {
    leave();
    return false;
  }
  return true;
}

void MrpInputStream::failElement(int64_t index) {
  fail("readArray: element " + std::to_string(index) + " yields nothing");
}

ns::Value MrpInputStream::readArray(int tag, bool required, const MrpDescriptor& element) {
  ns::Array array;
  // Each element is read at tag 0 by its descriptor, and a nil element makes the callback return
  // false. The array is returned only when readList reports success.
  const bool read = readList(tag, required, [&](int64_t, int64_t) {
    ns::Value value = readAnything(0, true, element);
    if (value.isNil()) return false;
    array.push_back(std::move(value));
    return true;
  });
  return read ? ns::Value(std::move(array)) : ns::Value();
}

ns::Value MrpInputStream::readDictionary(int tag, bool required, const MrpPair& pair) {
  if (!field(tag, required, "readDictionary")) return {};
  if (headType_ != TBE_TYPE_MAP) {
    fail("readDictionary: type " + std::to_string(headType_) + " is not a map");
    return {};
  }
  if (!enter("readDictionary")) return {};
  const int64_t count = readInt(0);
  ns::Dictionary dictionary;
  // An oversized count fails here, but control still reaches leave below, which keeps depth
  // balanced.
  if (count > remaining()) fail("readDictionary: count " + std::to_string(count) + " beyond the data");
  for (int64_t i = 0; i < count && !failed_; ++i) {
    // Each entry is a key at tag 0 then a value at tag 1. A nil key skips the value read and fails
    // the entry.
    ns::Value key = readAnything(0, true, pair.key());
    ns::Value value = key.isNil() ? ns::Value() : readAnything(1, true, pair.value());
    if (value.isNil()) {
      fail("readDictionary: entry " + std::to_string(i) + " yields nothing");
      break;
    }
    dictionary.set(std::move(key), std::move(value));
  }
  leave();
  // Any failure, including one inside a nested value, discards the whole dictionary.
  return failed_ ? ns::Value() : ns::Value(std::move(dictionary));
}

ns::Value MrpInputStream::readAnything(int tag, bool required, const MrpDescriptor& description) {
  if (failed_) return {};
  // Pairs that are maps go to readDictionary and all other pairs to readArray with the pair's
  // value descriptor. OtherClass and None decode nothing and return nil without failing.
  switch (description.kind()) {
    case MrpDescriptor::Kind::Pair: {
      const MrpPair& pair = *description.pair();
      return pair.isMap() ? readDictionary(tag, required, pair) : readArray(tag, required, pair.value());
    }
    case MrpDescriptor::Kind::Number: return readNumber(tag, required);
    case MrpDescriptor::Kind::String: return readString(tag, required);
    case MrpDescriptor::Kind::Data: return readData(tag, required);
    case MrpDescriptor::Kind::Struct: {
      auto object = readObject(tag, required, *description.structClass());
      return object ? ns::Value(object) : ns::Value();
    }
    case MrpDescriptor::Kind::OtherClass:
    case MrpDescriptor::Kind::None: return {};
  }
  return {};
}
