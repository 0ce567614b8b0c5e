/*
 * Serialises values into a growing byte buffer in a tagged binary format, where each field starts
 * with a head byte that packs a tag and a type code, followed by its payload. The raw writers
 * (put, writeInt1 to writeInt8, writeBytes) append at cursor_ after preventBufferOverflow has
 * doubled the storage as needed. The typed writers add heads and pick the narrowest encoding. The
 * ns::Value writers check presence and kind, then dispatch through writeAnything, with enter and
 * leave bounding the nesting depth. A failure is sticky: failed_ stays set, later writes do
 * nothing and data() yields nothing.
 */
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/foundation/log.h"
#include "src/mrpkit/mrp_object.h"
#include "src/mrpkit/mrp_stream.h"

// snprintf cuts the text at 127 characters, so a long class name shortens the line rather than
// overrunning it.
std::string MrpStream::description() const {
  char line[128];
  std::snprintf(line, sizeof line, "<%s: size = %d, cursor = %d>", streamClassName(), size_, cursor_);
  return line;
}

MrpOutputStream::MrpOutputStream() : MrpOutputStream(4096) {}

// A size of zero or less still gets one byte, so the doubling in preventBufferOverflow always
// starts from a non-zero capacity.
MrpOutputStream::MrpOutputStream(int32_t bufferSize) {
  storage_.resize(bufferSize <= 0 ? 1 : static_cast<size_t>(bufferSize));
  buffer_ = storage_.data();
  size_ = static_cast<int32_t>(storage_.size());
}

// Adds 64 bytes of headroom to the hint, clamped so the sum cannot pass INT32_MAX. A negative hint
// such as -100 becomes -36 and then the one-byte minimum.
MrpOutputStream MrpOutputStream::streamWithCapability(int32_t n) {
  return MrpOutputStream(n > INT32_MAX - 64 ? INT32_MAX : n + 64);
}

// Only the bytes up to the cursor are copied; the spare capacity beyond it is left out.
std::optional<ns::Data> MrpOutputStream::data() const {
  if (failed_) return std::nullopt;
  return ns::Data(storage_.begin(), storage_.begin() + cursor_);
}

// Only the first failure is logged; later calls keep the flag set without repeating the message.
void MrpOutputStream::fail(const char* why) {
  if (!failed_) ns::logf("mrp encode failed: %s", why);
  failed_ = true;
}

// Doubles the capacity until k more bytes fit after the cursor. For example, size 4096, cursor
// 4000 and k 200 leave 96 free, so capacity becomes 8192. The sums are done in 64 bits so the
// comparison with INT32_MAX cannot itself overflow.
bool MrpOutputStream::preventBufferOverflow(int64_t k) {
  if (failed_) return false;
  if (int64_t{size_} - cursor_ >= k) return true;
  int64_t capacity = size_;
  while (capacity - cursor_ < k) {
    capacity *= 2;
    if (capacity > INT32_MAX) {
      fail("output past 2147483647 bytes");
      return false;
    }
  }
  // buffer_ is refreshed after the resize because the vector may have moved its data.
  storage_.resize(static_cast<size_t>(capacity));
  buffer_ = storage_.data();
  size_ = static_cast<int32_t>(capacity);
  return true;
}

void MrpOutputStream::put(const void* bytes, size_t size) {
  // Checked first so the later casts to int64_t and int32_t keep the exact size.
  if (size > static_cast<size_t>(INT32_MAX)) {
    fail("output past 2147483647 bytes");
    return;
  }
  if (!preventBufferOverflow(static_cast<int64_t>(size))) return;
  if (size) std::memcpy(storage_.data() + cursor_, bytes, size);
  cursor_ += static_cast<int32_t>(size);
}

// Tags below 15 share one byte with the type, so tag 3 with type 2 gives 0x32. Larger tags write
// 0xF0 with the type, then the tag on its own byte, so tag 20 gives 0xF0|type followed by 0x14.
// Tags above 255 keep only their low byte, and the type keeps its low four bits.
void MrpOutputStream::writeTag(int tag, int type) {
  const uint8_t t = static_cast<uint8_t>(tag & 0xFF);
  const uint8_t low = static_cast<uint8_t>(type & 0x0F);
  if (t < 15) {
    const uint8_t head = static_cast<uint8_t>(t << 4 | low);
    put(&head, 1);
  } else {
    const uint8_t head[2] = {static_cast<uint8_t>(0xF0 | low), t};
    put(head, 2);
  }
}

void MrpOutputStream::writeInt1(int8_t v) { put(&v, 1); }

// Integers are written big-endian, so -2 becomes 0xFF 0xFE.
void MrpOutputStream::writeInt2(int16_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  const uint8_t b[2] = {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
  put(b, 2);
}

void MrpOutputStream::writeInt4(int32_t v) {
  ns::logf("get dst %d", v);
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t b[4] = {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
                        static_cast<uint8_t>(u)};
  put(b, 4);
}

void MrpOutputStream::writeInt8(int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (56 - 8 * i));
  put(b, 8);
}

void MrpOutputStream::writeBytes(const void* bytes, size_t size) { put(bytes, size); }

// Overwrites four bytes already written, in big-endian order. An offset outside the written range,
// or a failed stream, leaves the buffer untouched without failing the stream.
void MrpOutputStream::patchInt4(int32_t offset, int32_t v) {
  if (failed_ || offset < 0 || int64_t{offset} + 4 > cursor_) return;
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) storage_[static_cast<size_t>(offset + i)] = static_cast<uint8_t>(u >> (24 - 8 * i));
}

// Picks the narrowest width whose signed range holds v. For example, 0 writes only the head, 100
// takes one byte, 300 two bytes, 70000 four bytes, and anything past 32 bits eight bytes.
void MrpOutputStream::writeInt(int64_t v, int tag) {
  if (v == 0) {
    writeTag(tag, TBE_TYPE_ZERO);
  } else if (v >= INT8_MIN && v <= INT8_MAX) {
    writeTag(tag, TBE_TYPE_INT1);
    writeInt1(static_cast<int8_t>(v));
  } else if (v >= INT16_MIN && v <= INT16_MAX) {
    writeTag(tag, TBE_TYPE_INT2);
    writeInt2(static_cast<int16_t>(v));
  } else if (v >= INT32_MIN && v <= INT32_MAX) {
    writeTag(tag, TBE_TYPE_INT4);
    writeInt4(static_cast<int32_t>(v));
  } else {
    writeTag(tag, TBE_TYPE_INT8);
    writeInt8(v);
  }
}

// The float's bit pattern is copied with memcpy and goes out low byte first, unlike the big-endian
// integer writers.
void MrpOutputStream::writeFloat(float v, int tag) {
  writeTag(tag, TBE_TYPE_FLOAT);
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
  put(b, 4);
}

void MrpOutputStream::writeDouble(double v, int tag) {
  writeTag(tag, TBE_TYPE_DOUBLE);
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
  put(b, 8);
}

// Lengths under 256 get a one-byte length after a STRING1 head; longer ones get a four-byte
// big-endian length after a STRING4 head. The INT32_MAX check keeps the cast to int32_t exact.
void MrpOutputStream::writeString(std::string_view s, int tag) {
  if (s.size() > static_cast<size_t>(INT32_MAX)) {
    fail("string past 2147483647 bytes");
    return;
  }
  if (s.size() < 256) {
    writeTag(tag, TBE_TYPE_STRING1);
    const uint8_t length = static_cast<uint8_t>(s.size());
    put(&length, 1);
  } else {
    writeTag(tag, TBE_TYPE_STRING4);
    writeInt4(static_cast<int32_t>(s.size()));
  }
  put(s.data(), s.size());
}

// Bytes are written as a simple list: the list head, an inner head with tag 0 and type INT1, the
// count as an integer under tag 0, then the raw bytes.
void MrpOutputStream::writeData(const ns::Data& d, int tag) {
  writeTag(tag, TBE_TYPE_SIMPLE_LIST);
  writeTag(0, TBE_TYPE_INT1);
  writeInt(static_cast<int64_t>(d.size()), 0);
  put(d.data(), d.size());
}

// depth_ is raised before the check and lowered again on refusal, so each true return must be
// matched by exactly one leave().
bool MrpOutputStream::enter() {
  if (failed_) return false;
  if (++depth_ > kMrpMaxNesting) {
    --depth_;
    fail("nesting too deep");
    return false;
  }
  return true;
}

// The body that pack writes sits between a start head under tag and an end head under tag 0.
void MrpOutputStream::writeObject(const MrpObject& object, int tag) {
  if (!enter()) return;
  writeTag(tag, TBE_TYPE_STRUCT_S);
  object.pack(*this);
  writeTag(0, TBE_TYPE_STRUCT_E);
  leave();
}

// Handles an absent value: done is set when there is nothing more to write.
bool MrpOutputStream::writeAbsent(const ns::Value& v, bool required, bool& done) {
  done = false;
  if (failed_) {
    done = true;
    return false;
  }
  if (!v.isNil()) return true;
  done = true;
  if (required) fail("required value absent");
  // A nil optional value returns true with nothing written, while a nil required value fails the
  // stream.
  return !failed_;
}

bool MrpOutputStream::writeNumber(const ns::Value& v, int tag, bool required) {
  bool done;
  // Returns early both when the stream had already failed and when the value was nil; the result
  // then only reports whether the stream is still good.
  if (!writeAbsent(v, required, done) || done) return !failed_;
  // Doubles are checked before the general number case, so they are never written as integers.
  if (v.isDouble()) {
    writeDouble(*v.asDouble(), tag);
  } else if (v.isNumber()) {
    writeInt(v.isUInt() ? static_cast<int64_t>(*v.asUInt()) : v.int64Value(), tag);
  } else {
    fail("not a number");
  }
  return !failed_;
}

bool MrpOutputStream::writeString(const ns::Value& v, int tag, bool required) {
  bool done;
  if (!writeAbsent(v, required, done) || done) return !failed_;
  if (const std::string* s = v.asString()) {
    writeString(std::string_view(*s), tag);
  } else {
    fail("not a string");
  }
  return !failed_;
}

bool MrpOutputStream::writeData(const ns::Value& v, int tag, bool required) {
  bool done;
  if (!writeAbsent(v, required, done) || done) return !failed_;
  if (const ns::Data* d = v.asData()) {
    writeData(*d, tag);
  } else {
    fail("not bytes");
  }
  return !failed_;
}

bool MrpOutputStream::writeObject(const ns::Value& v, int tag, bool required) {
  bool done;
  if (!writeAbsent(v, required, done) || done) return !failed_;
  if (auto object = v.objectAs<MrpObject>()) {
    writeObject(*object, tag);
  } else {
    fail("not a struct");
  }
  return !failed_;
}

bool MrpOutputStream::writeArray(const ns::Value& v, int tag, bool required) {
  bool done;
  if (!writeAbsent(v, required, done) || done) return !failed_;
  const ns::Array* array = v.asArray();
  if (!array) {
    fail("not a list");
    return false;
  }
  // The kind check comes before enter(), so a value of the wrong kind never raises the depth.
  if (!enter()) return false;
  writeTag(tag, TBE_TYPE_LIST);
  // The count goes under tag 0, and each element follows under tag 0 as a required value, so a nil
  // element fails the stream.
  writeInt(static_cast<int64_t>(array->size()), 0);
  for (const ns::Value& element : *array) {
    if (!writeAnything(element, 0, true)) break;
  }
  leave();
  return !failed_;
}

bool MrpOutputStream::writeDictionary(const ns::Value& v, int tag, bool required) {
  bool done;
  if (!writeAbsent(v, required, done) || done) return !failed_;
  const ns::Dictionary* dictionary = v.asDictionary();
  if (!dictionary) {
    fail("not a map");
    return false;
  }
  if (!enter()) return false;
  writeTag(tag, TBE_TYPE_MAP);
  writeInt(static_cast<int64_t>(dictionary->size()), 0);
  for (const auto& [key, value] : *dictionary) {
    // Keys go under tag 0 and values under tag 1; the first failing entry ends the loop, and the
    // stream stays failed.
    if (!writeAnything(key, 0, true) || !writeAnything(value, 1, true)) break;
  }
  leave();
  return !failed_;
}

bool MrpOutputStream::writeAnything(const ns::Value& v, int tag, bool required) {
  bool done;
  if (!writeAbsent(v, required, done) || done) return !failed_;
  // The checks run in this order and the first matching kind decides the encoding; a value that
  // matches none fails the stream.
  if (v.isDictionary()) return writeDictionary(v, tag, required);
  if (v.isArray()) return writeArray(v, tag, required);
  if (v.isNumber()) return writeNumber(v, tag, required);
  if (v.objectAs<MrpObject>()) return writeObject(v, tag, required);
  if (v.isString()) return writeString(v, tag, required);
  if (v.isData()) return writeData(v, tag, required);
  fail("value of a kind that cannot be encoded");
  return false;
}
