// The tagged binary encoding of every server call: values carry a head of one or two bytes (a tag
// 0-255 and a type code) followed by their payload. Integers are big-endian at their smallest
// size; floats and doubles are little-endian.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"
#include "src/mrpkit/mrp_pair.h"

class MrpObject;

inline constexpr int TBE_TYPE_INT1 = 0;
inline constexpr int TBE_TYPE_INT2 = 1;
inline constexpr int TBE_TYPE_INT4 = 2;
inline constexpr int TBE_TYPE_INT8 = 3;
inline constexpr int TBE_TYPE_FLOAT = 4;
inline constexpr int TBE_TYPE_DOUBLE = 5;
inline constexpr int TBE_TYPE_STRING1 = 6;
inline constexpr int TBE_TYPE_STRING4 = 7;
inline constexpr int TBE_TYPE_MAP = 8;
inline constexpr int TBE_TYPE_LIST = 9;
inline constexpr int TBE_TYPE_STRUCT_S = 10;
inline constexpr int TBE_TYPE_STRUCT_E = 11;
inline constexpr int TBE_TYPE_ZERO = 12;
inline constexpr int TBE_TYPE_SIMPLE_LIST = 13;
// headType of an input stream that has not seen a head yet.
inline constexpr int TBE_TYPE_NONE = 14;

// How many elements a list reserves room for at most before it has read them: a declared count
// is not to be trusted further.
inline constexpr int64_t kMrpListReserve = 4096;
// How many structs of a list share one allocation at most.
inline constexpr int64_t kMrpStructBlock = 64;

// How deep lists, maps and structs may nest, in either direction. Deeper data fails the encode
// or decode instead of exhausting the stack.
inline constexpr int kMrpMaxNesting = 64;

// A number field as it arrived: an integer, or a double (a float widened to one).
struct MrpNumber {
  bool isDouble = false;
  int64_t integer = 0;
  double real = 0;
};

// The signed big-endian integer of n bytes (1, 2, 4 or 8) at p.
inline int64_t mrpBigEndian(const uint8_t* p, int n) {
  if constexpr (std::endian::native == std::endian::little) {
    switch (n) {
      case 1: return static_cast<int8_t>(p[0]);
      case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return static_cast<int16_t>(__builtin_bswap16(v));
      }
      case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<int32_t>(__builtin_bswap32(v));
      }
      default: {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return static_cast<int64_t>(__builtin_bswap64(v));
      }
    }
  }
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  const int shift = 64 - 8 * n;
  return shift ? static_cast<int64_t>(v << shift) >> shift : static_cast<int64_t>(v);
}

// The integer field at p, when its head is a one-byte head with tag and an integer or ZERO type
// and eight bytes follow the head (so one load reads any size): its value and type, and the
// bytes it takes, head included. 0 when the field is anything else: the general read decides.
inline int mrpTakeInteger(const uint8_t* p, const uint8_t* end, int tag, int64_t& value, int& type) {
  if (end - p <= 8 || tag >= 15 || (p[0] >> 4) != tag) return 0;
  type = p[0] & 0x0F;
  if (type > TBE_TYPE_INT8 && type != TBE_TYPE_ZERO) return 0;
  const int n = type == TBE_TYPE_ZERO ? 0 : 1 << type;
  uint64_t w;
  std::memcpy(&w, p + 1, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  // The integer is the top n bytes, sign-extended.
  value = n ? static_cast<int64_t>(w) >> (64 - 8 * n) : 0;
  return 1 + n;
}

// MrpStream: what both streams share: a buffer, its size and a cursor. For the writer the size is
// the capacity and the cursor the count of bytes written; for the reader the size is the length
// of the data and the cursor the read position. A stream is used by one thread at a time.
class MrpStream {
 public:
  virtual ~MrpStream() = default;

  const uint8_t* streamBuffer() const { return buffer_; }
  int32_t streamSize() const { return size_; }
  int32_t cursor() const { return cursor_; }

  // The stream's bytes; the base has none.
  virtual std::optional<ns::Data> data() const { return std::nullopt; }
  // One line with the class name, size and cursor, for logs.
  std::string description() const;

 protected:
  virtual const char* streamClassName() const { return "MrpStream"; }

  const uint8_t* buffer_ = nullptr;
  int32_t size_ = 0;
  int32_t cursor_ = 0;
};

// MrpOutputStream: writes values into a buffer that it owns and grows by doubling.
//
// Writes of values handed in as ns::Value check their kind: a value of a kind the encoding cannot
// carry, or an absent value that is required, fails the stream. So does growing past 2^31-1
// bytes or nesting deeper than kMrpMaxNesting. Failure is sticky: every later write does nothing
// and data() gives nothing, so a failed encode produces no bytes.
class MrpOutputStream : public MrpStream {
 public:
  // A 4096-byte buffer.
  MrpOutputStream();
  // A buffer of bufferSize bytes; 0 or less becomes 1.
  explicit MrpOutputStream(int32_t bufferSize);
  MrpOutputStream(const MrpOutputStream&) = delete;
  MrpOutputStream& operator=(const MrpOutputStream&) = delete;

  // Sized so that a value of n payload bytes and its heads fit without growing.
  static MrpOutputStream streamWithCapability(int32_t n);

  // A copy of the bytes written; nothing once the stream failed.
  std::optional<ns::Data> data() const override;
  bool failed() const { return failed_; }

  // Ensures k more bytes fit: the capacity doubles until they do.
  bool preventBufferOverflow(int64_t k);

  // Raw writes, without a head.
  void writeTag(int tag, int type);
  void writeInt1(int8_t v);
  void writeInt2(int16_t v);
  void writeInt4(int32_t v);
  void writeInt8(int64_t v);
  void writeBytes(const void* bytes, size_t size);

  // A signed integer at its smallest size; 0 is the bare ZERO head.
  void writeInt(int64_t v, int tag);
  void writeFloat(float v, int tag);
  void writeDouble(double v, int tag);

  // Values of known type, always present.
  void writeString(std::string_view s, int tag);
  void writeData(const ns::Data& d, int tag);
  // The object's fields between a begin and an end head.
  void writeObject(const MrpObject& object, int tag);

  // Values as ns::Value. A nil value writes nothing unless required (then the stream fails); a
  // value of another kind fails the stream. Each returns false when the stream has failed.
  // Doubles are written as doubles, every other number as a signed 64-bit integer.
  bool writeNumber(const ns::Value& v, int tag, bool required);
  bool writeString(const ns::Value& v, int tag, bool required);
  bool writeData(const ns::Value& v, int tag, bool required);
  bool writeObject(const ns::Value& v, int tag, bool required);
  bool writeArray(const ns::Value& v, int tag, bool required);
  bool writeDictionary(const ns::Value& v, int tag, bool required);
  // By kind, in this order: dictionary, array, number, struct object, string, data.
  bool writeAnything(const ns::Value& v, int tag, bool required);

  // Marks the encode as failed (a packer that meets a value it cannot write).
  void fail(const char* why);

  // Overwrites 4 bytes at offset, big-endian (a length prefix known only at the end).
  void patchInt4(int32_t offset, int32_t v);

 protected:
  const char* streamClassName() const override { return "MrpOutputStream"; }

 private:
  bool writeAbsent(const ns::Value& v, bool required, bool& done);
  bool enter();
  void leave() { --depth_; }
  void put(const void* bytes, size_t size);

  std::vector<uint8_t> storage_;
  bool failed_ = false;
  int depth_ = 0;
};

// MrpInputStream: reads values from bytes that the caller keeps alive and unchanged for the
// stream's life; it copies out only strings and byte arrays.
//
// Every field read yields a value, yields nil (an optional field whose tag is not next: nothing
// is consumed), or fails. A failure is sticky: failed() turns true, a diagnostic line is logged,
// and every later read yields nil without reading, so the caller of a top-level decode checks
// failed() once and hands out nothing partial. Decoding never allocates by a declared count and
// never nests deeper than kMrpMaxNesting.
class MrpInputStream : public MrpStream {
 public:
  MrpInputStream(const uint8_t* buffer, size_t length);
  explicit MrpInputStream(const ns::Data& data) : MrpInputStream(data.data(), data.size()) {}
  // The stream keeps no copy: a temporary would be gone before the first read.
  explicit MrpInputStream(ns::Data&&) = delete;
  MrpInputStream(const MrpInputStream&) = delete;
  MrpInputStream& operator=(const MrpInputStream&) = delete;

  std::optional<ns::Data> data() const override;
  bool failed() const { return failed_; }
  // Bytes left after the cursor.
  int64_t remaining() const { return int64_t{size_} - cursor_; }

  // The last head seen: TBE_TYPE_NONE and tag 0 before any.
  int headType() const { return headType_; }
  void setHeadType(int type) { headType_ = type; }
  int headTag() const { return headTag_; }

  // Parses the head at the cursor without moving; false at the end of the data.
  bool peakHead();
  // Parses the head and moves past it; false (and a failed stream) when none is left.
  bool readHead();

  // Raw payload of the head just read; the head's type must match. 0 on failure.
  int8_t readInt1();
  int16_t readInt2();
  int32_t readInt4();
  int64_t readInt8();
  float readFloat();
  double readDouble();

  // The next head must carry tag. Integers are sign-extended; ZERO gives 0. 0 on failure.
  int64_t readInt(int tag);
  float readFloat(int tag);
  double readDouble(int tag);

  // Fields. A number arrives as an integer (ns::Value int) or a double; strings must be UTF-8
  // (invalid bytes give nil, the cursor still moves past them).
  ns::Value readNumber(int tag, bool required);
  // The same read without the ns::Value: false where readNumber gives nil.
  bool readNumber(int tag, bool required, MrpNumber& number) {
    // Most number fields of a struct are integers under one-byte heads: read here, inline.
    int type = 0;
    const int taken = failed_ ? 0 : mrpTakeInteger(buffer_ + cursor_, buffer_ + size_, tag, number.integer, type);
    if (taken == 0) return readNumberField(tag, required, number);
    number.isDouble = false;
    headType_ = type;
    headTag_ = tag;
    cursor_ += taken;
    return true;
  }
  ns::Value readString(int tag, bool required);
  ns::Value readData(int tag, bool required);
  // A bytes field's payload, checked as readData checks it, without copying it out; it lives as
  // long as the stream's bytes. Nothing where readData gives nil.
  std::optional<std::span<const uint8_t>> readBytes(int tag, bool required);
  // A struct: a new instance of cls (an MrpObject class), filled by its unpack, then the rest of
  // the struct skipped to its end head.
  std::shared_ptr<MrpObject> readObject(int tag, bool required, const ns::Class& cls);
  // The same read into object, which the caller made for it and nobody else sees yet: false
  // where readObject gives nothing, and object may then be half filled.
  bool readObjectInto(int tag, bool required, MrpObject& object);
  ns::Value readArray(int tag, bool required, const MrpDescriptor& element);
  // A string field's text, checked as readString checks it, without copying it out; it lives as
  // long as the stream's bytes. Nothing where readString gives nil.
  std::optional<std::string_view> readText(int tag, bool required);
  // A list of structs of class T, as readArray with a struct element of T's own class gives it,
  // into out instead of an ns::Array; out is left as it was where readArray gives nil.
  //
  // The elements are made in blocks of up to kMrpStructBlock, one allocation a block (a feed
  // page holds thousands of small structs): each element's pointer shares its block's ownership,
  // so a block lives as long as any of its elements is held.
  template <typename T>
  bool readStructList(int tag, bool required, std::vector<std::shared_ptr<T>>& out) {
    std::vector<std::shared_ptr<T>> list;
    std::shared_ptr<T[]> block;
    int64_t used = 0;
    int64_t size = 0;
    const bool read = readList(tag, required, [&](int64_t count, int64_t index) {
      if (used == size) {
        if (index == 0) list.reserve(static_cast<size_t>(std::min<int64_t>(count, kMrpListReserve)));
        // No more than the elements still declared, which the data bounds already.
        size = std::min<int64_t>(count - index, kMrpStructBlock);
        block = std::make_shared<T[]>(static_cast<size_t>(size));
        used = 0;
      }
      T& object = block[used++];
      if (!readObjectInto(0, true, object)) return false;
      list.push_back(std::shared_ptr<T>(block, &object));
      return true;
    });
    if (read) out = std::move(list);
    return read;
  }
  ns::Value readDictionary(int tag, bool required, const MrpPair& pair);
  // By descriptor: a pair with a key reads a map, one without a list; a class reads a number,
  // string, struct or data; any other class or none gives nil without reading.
  ns::Value readAnything(int tag, bool required, const MrpDescriptor& description);

  // Marks the decode as failed and logs the line.
  void fail(const std::string& line);

 protected:
  const char* streamClassName() const override { return "MrpInputStream"; }

 private:
  friend class MrpIntegerRun;
  // Whether the field with tag is next; if so its head has been read. A required field that is
  // not next fails the stream.
  bool field(int tag, bool required, const char* op);
  bool otherField(int tag, bool required, const char* op);
  bool take(int64_t n, const char* op);
  bool takePastTheEnd(const char* op);
  bool readNumberField(int tag, bool required, MrpNumber& number);
  // After a struct's begin head: its fields into object, then the rest up to its end head.
  bool readStructBody(MrpObject& object);
  bool skipToStructEnd();
  // The list head, its count and each element through readElement(count, index), which yields
  // false for an element that yields nothing.
  bool readListHead(int tag, bool required, int64_t& count);
  template <typename ReadElement>
  bool readList(int tag, bool required, ReadElement readElement) {
    int64_t count = 0;
    if (!readListHead(tag, required, count)) return false;
    for (int64_t i = 0; i < count && !failed_; ++i) {
      if (!readElement(count, i)) {
        failElement(i);
        break;
      }
    }
    leave();
    return !failed_;
  }
  void failElement(int64_t index);
  bool skipBytesPayload(const char* op, int32_t& start);
  bool enter(const char* op);
  void leave() { --depth_; }

  bool failed_ = false;
  int headType_ = TBE_TYPE_NONE;
  int headTag_ = 0;
  int depth_ = 0;
};

// MrpIntegerRun: the integer fields of one struct read with the cursor held here rather than in
// the stream, since a struct's integers follow one another and each read waits for the cursor
// that the one before it moved.
//
// integer() reads only what mrpTakeInteger takes, and does not record the head it read (the
// struct's end head, read through the stream, is the last head seen). Every other read goes
// through the stream between handBack() and takeBack(). Lives within one struct's read.
class MrpIntegerRun {
 public:
  explicit MrpIntegerRun(MrpInputStream& stream) : stream_(stream) { takeBack(); }

  // The integer field at tag, when it is next and taken quickly; false otherwise (nothing read).
  bool integer(int tag, int64_t& value) {
    int type = 0;
    const int taken = usable_ ? mrpTakeInteger(at_, end_, tag, value, type) : 0;
    at_ += taken;
    return taken != 0;
  }
  // Gives the cursor back to the stream, for a read of its own.
  void handBack() { stream_.cursor_ = static_cast<int32_t>(at_ - stream_.buffer_); }
  // Takes it again after that read.
  void takeBack() {
    at_ = stream_.buffer_ + stream_.cursor_;
    end_ = stream_.buffer_ + stream_.size_;
    usable_ = !stream_.failed_ && stream_.buffer_;
  }

 private:
  MrpInputStream& stream_;
  const uint8_t* at_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool usable_ = false;
};
