/*
 * Tests the byte-level reader and writer beneath the object layer. It checks each value's exact
 * encoding and read-back, sign extension of narrow integers, and skipping of unknown fields of
 * every kind. It also covers failure on truncated or malformed input, the rule that an optional
 * tag is present only when it comes next, bounded nesting, failed writes that leave no bytes, and
 * buffer growth. Writes go through written(), which runs a callback on a fresh MrpOutputStream;
 * readers built on those bytes are then checked through failed(), cursor() and streamSize().
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "platform/foundation/log.h"
#include "src/mrpkit/mrp_stream.h"
#include "tests/mrpkit/mrp_samples.h"
#include "tests/mrpkit/mrp_test_util.h"

using mrptest::bytes;
using mrptest::hex;

namespace {

// Knows tags 0, 1 and 6 of a struct that may carry more.
class KnowsZeroOneSix : public TbeObjectV2 {
  // Knows tags 0, 1 and 6 only. iC defaults to -7 so that a skipped tag 6 is visible.
  NS_DECLARE_CLASS(KnowsZeroOneSix)
  MRP_PROPERTY(int64_t, lA, 0)
  MRP_PROPERTY(std::optional<std::string>, sB, "")
  MRP_PROPERTY(int32_t, iC, -7)
  MRP_DECLARATIONS(KnowsZeroOneSix,
                   MRP_FIELD(lA, "tbev2_p_0_o_lA"),
                   MRP_FIELD(sB, "tbev2_p_1_o_sB"),
                   MRP_FIELD(iC, "tbev2_p_6_o_iC"))
};

// A struct field followed by a plain one, to see that the struct's end is found.
class HoldsKnower : public TbeObjectV2 {
  // iAfter follows the struct, so it is read correctly only if the reader finds the struct's end.
  NS_DECLARE_CLASS(HoldsKnower)
  MRP_PROPERTY(std::shared_ptr<KnowsZeroOneSix>, tInner)
  MRP_PROPERTY(int32_t, iAfter, 0)
  MRP_DECLARATIONS(HoldsKnower,
                   MRP_FIELD(tInner, "tbev2_p_0_o_tInner"),
                   MRP_FIELD(iAfter, "tbev2_p_1_o_iAfter"))
};

NS_DEFINE_CLASS(KnowsZeroOneSix, TbeObjectV2)
NS_DEFINE_CLASS(HoldsKnower, TbeObjectV2)

ns::Data written(const std::function<void(MrpOutputStream&)>& write) {
  MrpOutputStream stream;
  write(stream);
  // A failed write yields the single byte EE, which no vector expects, so the hex comparison fails
  // visibly.
  return stream.data().value_or(ns::Data{0xEE});
}

// listOf builds a keyless pair, which describes a list. numbers and strings give the NSNumber and
// NSString class descriptors used for elements and keys.
std::shared_ptr<const MrpPair> listOf(MrpDescriptor element) { return MrpPair::pairWithValue(std::move(element)); }
MrpDescriptor numbers() { return MrpDescriptor::ofClass("NSNumber"); }
MrpDescriptor strings() { return MrpDescriptor::ofClass("NSString"); }

// One round-trip vector: the write, its exact bytes in hex, the read that must consume them all,
// and the value it must return.
struct VectorCase {
  const char* label;
  std::function<void(MrpOutputStream&)> write;
  std::string hex;
  std::function<ns::Value(MrpInputStream&)> read;
  ns::Value expected;
};

}  // namespace

TEST(MrpStreamTest, ValuesEncodeByteExactAndReadBack) {
  const std::string s255(255, 'a'), s256(256, 'a');
  const std::string a255 = hex(ns::Data(255, 'a')), a256 = hex(ns::Data(256, 'a'));
  auto readInt = [](int tag) { return [tag](MrpInputStream& s) { return ns::Value(s.readInt(tag)); }; };
  // A head holds the tag in its high nibble and the type in its low one; tags from 15 up take a
  // second byte, so tag 15 writes F0 0F. Integers use the smallest of 1, 2, 4 or 8 big-endian
  // bytes, and zero is the bare head of type C. Strings up to 255 bytes have a one-byte length;
  // longer ones use type 7 with four. Bytes carry an element head 00 followed by the length as a
  // tag-0 integer.
  const VectorCase cases[] = {
      {"zero is the bare head", [](auto& s) { s.writeInt(0, 3); }, "3C", readInt(3), 0},
      {"127 in one byte", [](auto& s) { s.writeInt(127, 0); }, "00 7F", readInt(0), 127},
      {"128 in two", [](auto& s) { s.writeInt(128, 0); }, "01 00 80", readInt(0), 128},
      {"-1 in one", [](auto& s) { s.writeInt(-1, 0); }, "00 FF", readInt(0), -1},
      {"-128 in one", [](auto& s) { s.writeInt(-128, 0); }, "00 80", readInt(0), -128},
      {"-129 in two", [](auto& s) { s.writeInt(-129, 0); }, "01 FF 7F", readInt(0), -129},
      {"32768 in four", [](auto& s) { s.writeInt(32768, 0); }, "02 00 00 80 00", readInt(0), 32768},
      {"int32 min in four", [](auto& s) { s.writeInt(INT32_MIN, 0); }, "02 80 00 00 00", readInt(0), INT32_MIN},
      {"2^31 in eight", [](auto& s) { s.writeInt(2147483648LL, 0); }, "03 00 00 00 00 80 00 00 00", readInt(0),
       2147483648LL},
      {"int64 min", [](auto& s) { s.writeInt(INT64_MIN, 2); }, "23 80 00 00 00 00 00 00 00", readInt(2), INT64_MIN},
      {"tag 14 still one byte", [](auto& s) { s.writeInt(5, 14); }, "E0 05", readInt(14), 5},
      {"tag 15 takes two", [](auto& s) { s.writeInt(5, 15); }, "F0 0F 05", readInt(15), 5},
      {"tag 20", [](auto& s) { s.writeInt(5, 20); }, "F0 14 05", readInt(20), 5},
      {"tag 255", [](auto& s) { s.writeInt(0, 255); }, "FC FF", readInt(255), 0},
      {"float little-endian", [](auto& s) { s.writeFloat(1.0f, 0); }, "04 00 00 80 3F",
       [](auto& s) { return ns::Value(s.readFloat(0)); }, 1.0},
      {"double little-endian", [](auto& s) { s.writeDouble(1.0, 0); }, "05 00 00 00 00 00 00 F0 3F",
       [](auto& s) { return ns::Value(s.readDouble(0)); }, 1.0},
      {"empty string", [](auto& s) { s.writeString(std::string_view(""), 1); }, "16 00",
       [](auto& s) { return s.readString(1, true); }, ""},
      {"255-byte string keeps the short form", [&](auto& s) { s.writeString(std::string_view(s255), 0); },
       "06 FF " + a255, [](auto& s) { return s.readString(0, true); }, s255},
      {"256-byte string takes the long form", [&](auto& s) { s.writeString(std::string_view(s256), 0); },
       "07 00 00 01 00 " + a256, [](auto& s) { return s.readString(0, true); }, s256},
      {"empty bytes", [](auto& s) { s.writeData(ns::Data{}, 7); }, "7D 00 0C",
       [](auto& s) { return s.readData(7, true); }, ns::Data{}},
      {"bytes", [](auto& s) { s.writeData(ns::Data{1, 2}, 0); }, "0D 00 00 02 01 02",
       [](auto& s) { return s.readData(0, true); }, ns::Data{1, 2}},
      {"empty struct", [](auto& s) { s.writeObject(MrpObjectV2(), 0); }, "0A 0B",
       [](auto& s) { return ns::Value(s.readObject(0, true, MrpObjectV2::staticClass()) != nullptr); }, true},
      {"list of numbers", [](auto& s) { s.writeArray(ns::Array{1, 300}, 0, true); }, "09 00 02 00 01 01 01 2C",
       [](auto& s) { return s.readArray(0, true, numbers()); }, ns::Array{1, 300}},
      {"empty list", [](auto& s) { s.writeArray(ns::Array{}, 0, true); }, "09 0C",
       [](auto& s) { return s.readArray(0, true, numbers()); }, ns::Array{}},
      {"map of string to number", [](auto& s) { s.writeDictionary(ns::Dictionary{{"a", 1}}, 0, true); },
       "08 00 01 06 01 61 10 01",
       [](auto& s) { return s.readDictionary(0, true, *MrpPair::pairWithValue(numbers(), strings())); },
       ns::Dictionary{{"a", 1}}},
      {"boolean number as integer", [](auto& s) { s.writeNumber(true, 0, true); }, "00 01",
       [](auto& s) { return s.readNumber(0, true); }, 1},
      {"double number as double", [](auto& s) { s.writeNumber(0.5, 0, true); }, "05 00 00 00 00 00 00 E0 3F",
       [](auto& s) { return s.readNumber(0, true); }, 0.5},
  };
  for (const VectorCase& c : cases) {
    SCOPED_TRACE(c.label);
    const ns::Data encoded = written(c.write);
    EXPECT_EQ(hex(encoded), c.hex);
    MrpInputStream in(encoded);
    EXPECT_EQ(c.read(in), c.expected);
    EXPECT_FALSE(in.failed());
    // Checking the cursor against the size catches a read that leaves trailing bytes unread.
    EXPECT_EQ(in.cursor(), in.streamSize()) << "every byte consumed";
  }
}

TEST(MrpStreamTest, NarrowNegativeIntegersSignExtend) {
  // All-ones payloads of every width must read -1 through both readInt and readNumber.
  for (const char* text : {"00 FF", "01 FF FF", "02 FF FF FF FF", "03 FF FF FF FF FF FF FF FF"}) {
    SCOPED_TRACE(text);
    const ns::Data d = bytes(text);
    MrpInputStream byInt(d);
    EXPECT_EQ(byInt.readInt(0), -1);
    MrpInputStream byNumber(d);
    EXPECT_EQ(byNumber.readNumber(0, true), ns::Value(-1));
  }
}

TEST(MrpStreamTest, FourByteWritesLogTheirValue) {
  ns::LogCapture log;
  // 70000 needs four bytes, and writing it logs exactly one line with its value.
  written([](auto& s) { s.writeInt(70000, 0); });
  EXPECT_EQ(log.lines(), std::vector<std::string>{"get dst 70000"});
}

TEST(MrpStreamTest, UnknownFieldsOfAStructAreSkippedToItsEnd) {
  // The reader knows 0, 1 and 6; the writer sent 0, 1, 5 and 6. Field 6 comes after the unknown
  // 5, so it reads as absent (the reader never looks past another tag) and is skipped with it.
  const ns::Data data = written([](MrpOutputStream& s) {
    // The inner struct carries tags 0, 1, 5 and 6; tag 1 = 42 follows outside it for HoldsKnower's
    // iAfter.
    s.writeTag(0, TBE_TYPE_STRUCT_S);
    s.writeInt(7, 0);
    s.writeString(std::string_view("b"), 1);
    s.writeString(std::string_view("x"), 5);
    s.writeInt(9, 6);
    s.writeTag(0, TBE_TYPE_STRUCT_E);
    s.writeInt(42, 1);
  });
  HoldsKnower holder;
  ASSERT_TRUE(holder.fromData(data));
  ASSERT_NE(holder.tbe_tInner(), nullptr);
  EXPECT_EQ(holder.tbe_tInner()->tbe_lA(), 7);
  EXPECT_EQ(holder.tbe_tInner()->tbe_sB(), "b");
  EXPECT_EQ(holder.tbe_tInner()->tbe_iC(), -7) << "field 6 keeps its default";
  EXPECT_EQ(holder.tbe_iAfter(), 42);
}

TEST(MrpStreamTest, ExtraFieldsOfEveryKindAreSkipped) {
  const std::string longText(300, 'z');
  // After tag 0, the inner struct carries one unknown field of each kind: every integer width,
  // float, double, a 300-byte string, bytes, a nested map, a whole struct, and a mixed list. The
  // reader must size and skip each to reach the struct end and then iAfter.
  const ns::Data data = written([&](MrpOutputStream& s) {
    s.writeTag(0, TBE_TYPE_STRUCT_S);
    s.writeInt(1, 0);
    s.writeInt(-5, 7);
    s.writeInt(1000, 8);
    s.writeInt(100000, 9);
    s.writeInt(INT64_MAX, 10);
    s.writeFloat(2.5f, 11);
    s.writeDouble(3.5, 12);
    s.writeString(std::string_view(longText), 13);
    s.writeData(ns::Data(200, 1), 14);
    ns::Dictionary nestedMap{{"k", ns::Array{1, 2}}};
    s.writeDictionary(nestedMap, 15, true);
    auto page = makeSamplePage(2);
    s.writeObject(*page, 16);
    s.writeArray(ns::Array{ns::Value(makeSamplePage(1)), ns::Value(ns::Data{9})}, 17, true);
    s.writeTag(0, TBE_TYPE_STRUCT_E);
    s.writeInt(42, 1);
  });
  HoldsKnower holder;
  ASSERT_TRUE(holder.fromData(data));
  EXPECT_EQ(holder.tbe_tInner()->tbe_lA(), 1);
  EXPECT_EQ(holder.tbe_iAfter(), 42);
}

TEST(MrpStreamTest, EveryPrefixOfAValidEncodingFails) {
  auto everything = std::make_shared<SampleEverything>();
  everything->setTbe_bFlag(true);
  everything->setTbe_iShort(-300);
  everything->setTbe_fRatio(0.25f);
  everything->setTbe_dScore(1e300);
  everything->setTbe_vBlob(ns::Data{1, 2, 3});
  auto range = std::make_shared<ZARNIdRange>();
  range->setTbe_lEndId(70000);
  everything->setTbe_tRange(range);
  everything->setTbe_vIds(std::vector<int64_t>{1, -1, 1LL << 40});
  everything->setTbe_vNames(std::vector<std::string>{"一", ""});
  everything->setTbe_mGroups(ns::Dictionary{{"a", ns::Array{1}}, {"b", ns::Array{}}});
  everything->setTbe_vGrid(std::vector<std::vector<int64_t>>{{1}, {}});
  const ns::Data full = written([&](MrpOutputStream& s) { s.writeObject(*everything, 0); });
  {
    MrpInputStream in(full);
    // The full encoding reads, so the failures below come only from truncation.
    ASSERT_NE(in.readObject(0, true, SampleEverything::staticClass()), nullptr);
  }
  ns::LogCapture quiet;
  // Every shorter prefix, including the empty one, must give null, mark the stream failed, and
  // leave the cursor within the data.
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    MrpInputStream in(full.data(), n);
    EXPECT_EQ(in.readObject(0, true, SampleEverything::staticClass()), nullptr);
    EXPECT_TRUE(in.failed());
    EXPECT_LE(in.cursor(), in.streamSize());
  }
}

TEST(MrpStreamTest, MalformedDataFailsTheRead) {
  struct Case {
    const char* label;
    const char* hex;
    std::function<ns::Value(MrpInputStream&)> read;
  };
  auto number = [](MrpInputStream& s) { return s.readNumber(0, true); };
  auto string = [](MrpInputStream& s) { return s.readString(0, true); };
  auto data = [](MrpInputStream& s) { return s.readData(0, true); };
  auto range = [](MrpInputStream& s) {
    return ns::Value(s.readObject(0, true, ZARNIdRange::staticClass()));
  };
  auto numberList = [](MrpInputStream& s) { return s.readArray(0, true, numbers()); };
  auto stringList = [](MrpInputStream& s) { return s.readArray(0, true, strings()); };
  auto stringMap = [](MrpInputStream& s) {
    return s.readDictionary(0, true, *MrpPair::pairWithValue(MrpDescriptor::ofClass("NSData"), strings()));
  };
  // Covers counts and lengths that are negative or run past the data, heads of the wrong type or
  // tag, a missing struct end, and types 14 and 15, which a skip cannot size. It also covers a map
  // value of the wrong kind and invalid UTF-8 inside a list, which fails the read, unlike a
  // top-level string.
  const Case cases[] = {
      {"list count beyond the elements", "09 00 03 00 01 00 02", numberList},
      {"huge list count", "09 02 7F FF FF FF 00 01", numberList},
      {"list where a map is wanted", "09 0C", stringMap},
      {"string where a number is wanted", "06 01 41", number},
      {"number where a struct is wanted", "00 05", range},
      {"bytes without their element head", "0D 10 0C", data},
      {"bytes with a negative length", "0D 00 00 FF", data},
      {"bytes longer than the data", "0D 00 00 05 01", data},
      {"negative long string length", "07 FF FF FF FF", string},
      {"long string past the end", "07 00 00 00 05 41", string},
      {"short string past the end", "06 03 41", string},
      {"number cut short", "02 00 01", number},
      {"two-byte head cut short", "F0", [](auto& s) { return s.readNumber(15, false); }},
      {"required field with another tag", "10 05", number},
      {"required field at the end", "", number},
      {"count that is not an integer", "09 06 00", numberList},
      {"count with another tag", "09 10 01", numberList},
      {"struct without its end", "0A 00 01", range},
      {"type 14 in a skipped struct", "0A 5E 0B", range},
      {"type 15 in a skipped struct", "0A 5F 0B", range},
      {"map value of the wrong kind", "08 00 01 06 01 41 16 01 42", stringMap},
      {"list element that is not UTF-8", "09 00 01 06 01 FF", stringList},
      {"list element with another tag", "09 00 01 10 01", numberList},
  };
  ns::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ns::Data d = bytes(c.hex);
    MrpInputStream in(d);
    EXPECT_TRUE(c.read(in).isNil());
    EXPECT_TRUE(in.failed());
    // A failed stream reads nothing more.
    EXPECT_TRUE(in.readNumber(0, false).isNil());
  }
  // The number-where-a-struct-is-wanted case produces this head-check line.
  EXPECT_TRUE(log.contains("_headType != TBE_TYPE_STRUCT_S, mrp parse return nil"));
}

TEST(MrpStreamTest, OptionalFieldsArePresentOnlyWhenTheirTagIsNext) {
  // 10 05 is tag 1 = 5, and 26 01 61 is tag 2 as the string a. An optional read that meets another
  // tag returns nil without moving the cursor or failing.
  const ns::Data d = bytes("10 05 26 01 61");
  MrpInputStream in(d);
  EXPECT_TRUE(in.readNumber(0, false).isNil()) << "tag 1 is next";
  EXPECT_EQ(in.cursor(), 0);
  EXPECT_EQ(in.readNumber(1, false), ns::Value(5));
  EXPECT_TRUE(in.readString(3, false).isNil()) << "tag 2 is next: a later tag is not looked for";
  EXPECT_EQ(in.readString(2, false), ns::Value("a"));
  EXPECT_TRUE(in.readString(3, false).isNil()) << "at the end";
  EXPECT_FALSE(in.failed());
}

TEST(MrpStreamTest, InvalidUtf8ReadsAbsentAndMovesOn) {
  // C3 28 is not valid UTF-8. The string reads nil, but both bytes are consumed and the stream
  // stays usable, so tag 1 = 7 is read next.
  const ns::Data d = bytes("06 02 C3 28 10 07");
  MrpInputStream in(d);
  EXPECT_TRUE(in.readString(0, true).isNil());
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(in.readNumber(1, true), ns::Value(7));
}

TEST(MrpStreamTest, LaterDuplicateMapKeyWins) {
  // Both entries use key a, so the second value 2 replaces the first.
  const ns::Data d = bytes("08 00 02 06 01 61 10 01 06 01 61 10 02");
  MrpInputStream in(d);
  EXPECT_EQ(in.readDictionary(0, true, *MrpPair::pairWithValue(numbers(), strings())), (ns::Dictionary{{"a", 2}}));
}

TEST(MrpStreamTest, NestingIsBounded) {
  // Two hundred lists inside each other.
  ns::Data d;
  // Each 09 00 01 opens a one-element list around the next, ending in an empty list. The
  // descriptor is built 201 levels deep to match, so only the depth bound can fail this read.
  for (int i = 0; i < 200; ++i) d.insert(d.end(), {0x09, 0x00, 0x01});
  d.insert(d.end(), {0x09, 0x0C});
  MrpDescriptor descriptor = numbers();
  for (int i = 0; i < 201; ++i) descriptor = MrpDescriptor::ofPair(listOf(descriptor));
  ns::LogCapture quiet;
  MrpInputStream in(d);
  EXPECT_TRUE(in.readAnything(0, true, descriptor).isNil());
  EXPECT_TRUE(in.failed());

  // A struct that contains itself cannot be written.
  auto loop = std::make_shared<SampleEverything>();
  // The dictionary holds the object itself. The write must fail rather than recurse without end,
  // and data() then has no value.
  loop->setTbe_mGroups(ns::Dictionary{{"self", ns::Value(loop)}});
  MrpOutputStream out;
  out.writeObject(*loop, 0);
  EXPECT_TRUE(out.failed());
  EXPECT_FALSE(out.data().has_value());
  loop->setTbe_mGroups(std::nullopt);  // break the cycle so the object is freed
}

TEST(MrpStreamTest, WritesOfUnencodableValuesFailWithoutBytes) {
  struct Case {
    const char* label;
    std::function<bool(MrpOutputStream&)> write;
  };
  const Case cases[] = {
      {"date", [](auto& s) { return s.writeAnything(ns::Date(5), 0, false); }},
      {"null", [](auto& s) { return s.writeAnything(ns::Value::null(), 0, false); }},
      {"required absent", [](auto& s) { return s.writeString(ns::Value(), 0, true); }},
      {"string to a map write", [](auto& s) { return s.writeDictionary(ns::Value("x"), 0, true); }},
      {"number to a string write", [](auto& s) { return s.writeString(ns::Value(1), 0, true); }},
      {"plain object", [](auto& s) { return s.writeAnything(std::make_shared<ns::Object>(), 0, true); }},
      {"date inside a list", [](auto& s) { return s.writeArray(ns::Array{1, ns::Date(0)}, 0, true); }},
  };
  ns::LogCapture quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MrpOutputStream s;
    // A valid integer is written first; after the failing write, data() still has no value, so the
    // earlier bytes are discarded too.
    s.writeInt(1, 0);
    EXPECT_FALSE(c.write(s));
    EXPECT_FALSE(s.data().has_value());
  }
  MrpOutputStream s;
  // An absent value for an optional field is not a failure and writes nothing.
  EXPECT_TRUE(s.writeAnything(ns::Value(), 3, false));
  EXPECT_EQ(s.data(), ns::Data{}) << "an absent optional value writes nothing";
}

TEST(MrpStreamTest, BufferGrowsByDoubling) {
  // Capacity doubles from 1 until 1000 bytes fit, reaching 1024, while the cursor marks the 1000
  // bytes written.
  MrpOutputStream tiny(1);
  const ns::Data payload(1000, 7);
  tiny.writeBytes(payload.data(), payload.size());
  EXPECT_EQ(tiny.streamSize(), 1024);
  EXPECT_EQ(tiny.cursor(), 1000);
  EXPECT_EQ(tiny.data(), payload);

  // Capacities below 1 become 1, and the default is 4096.
  EXPECT_EQ(MrpOutputStream(0).streamSize(), 1);
  EXPECT_EQ(MrpOutputStream(-5).streamSize(), 1);
  EXPECT_EQ(MrpOutputStream().streamSize(), 4096);
  // streamWithCapability(100) reserves 164 bytes, 64 beyond the request, so 100 bytes of data plus
  // their heads and length fit without growing.
  MrpOutputStream sized = MrpOutputStream::streamWithCapability(100);
  EXPECT_EQ(sized.streamSize(), 164);
  sized.writeData(ns::Data(100, 1), 0);
  EXPECT_EQ(sized.streamSize(), 164) << "a value of n bytes fits without growing";
}

TEST(MrpStreamTest, ReaderReportsItsHeadAndData) {
  // F2 14 is a two-byte head: type INT4 at tag 20. peakHead fills headType and headTag without
  // moving the cursor; readHead passes both bytes, leaving cursor 2 for the four-byte payload.
  const ns::Data d = bytes("F2 14 00 00 00 01");
  MrpInputStream in(d);
  EXPECT_EQ(in.headType(), TBE_TYPE_NONE);
  EXPECT_EQ(in.headTag(), 0);
  ASSERT_TRUE(in.peakHead());
  EXPECT_EQ(in.cursor(), 0);
  EXPECT_EQ(in.headType(), TBE_TYPE_INT4);
  EXPECT_EQ(in.headTag(), 20);
  ASSERT_TRUE(in.readHead());
  EXPECT_EQ(in.cursor(), 2);
  EXPECT_EQ(in.readInt4(), 1);
  EXPECT_FALSE(in.peakHead());
  EXPECT_EQ(in.data(), d);
  EXPECT_EQ(in.description(), "<MrpInputStream: size = 6, cursor = 6>");

  // A raw prefix read by setting the head type first, as a length word is.
  const ns::Data prefixed = bytes("00 00 00 09");
  MrpInputStream raw(prefixed);
  // Setting the head type by hand lets readInt4 read a four-byte word that has no head.
  raw.setHeadType(TBE_TYPE_INT4);
  EXPECT_EQ(raw.readInt4(), 9);
  EXPECT_FALSE(raw.failed());
}
