/*
 * Tests MrpPacket, the envelope for remote calls: its exact bytes, the round trip from toData
 * through fromData, the ways fromData fails, validity, the request id and the attributes it
 * carries. A ScopedManualClock fixes the time, because the request id is taken from the clock when
 * a packet is made; this lets the expected bytes be written out in full. kHeadFields and
 * kTailFields hold the bytes shared by every zarn/getMsgNum packet made at kFixedNow. Each byte
 * test therefore adds only the length prefix and the buffer field between them. Objects put into
 * attributes are encoded into the buffer, and getObjectAttr decodes them with the class the caller
 * names.
 */
#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/foundation/log.h"
#include "src/api/api.h"
#include "src/mrpkit/mrp_packet.h"
#include "src/mrpkit/mrp_stream.h"
#include "tests/mrpkit/mrp_test_util.h"

using mrptest::bytes;
using mrptest::hex;

namespace {

// 0x12345678 seconds and a half after 2001-01-01 UTC: the request id is 12 34 56 78.
constexpr double kFixedNow = ns::Date::kReferenceDateOffset + 0x12345678 + 0.5;

// The fields after the length prefix that every packet to "zarn"/"getMsgNum" made at kFixedNow
// starts with: version 2, packet and message type 0, the request id, servant and function.
const char* const kHeadFields =
    "10 02 2C 3C 42 12 34 56 78"
    " 56 04 7A 61 72 6E"
    " 66 09 67 65 74 4D 73 67 4E 75 6D";
// Time-out 0 and the two empty maps.
const char* const kTailFields = "8C 98 0C A8 0C";

// A two-byte UA and a small user id keep the encoded request at the 12 struct bytes counted in the
// test below.
std::shared_ptr<ZARNUserId> userId() {
  auto user = std::make_shared<ZARNUserId>();
  user->setTbe_sUA("ab");
  user->setTbe_lUId(5);
  return user;
}

}  // namespace

TEST(EnvelopeTest, SmallPacketHasExactBytes) {
  // The clock must be set before the packet is made, because the request id is fixed at
  // construction.
  ns::ScopedManualClock clock(kFixedNow);
  auto packet = MrpPacket::packetWithServant("zarn", "getMsgNum");
  std::optional<ns::Data> data = packet->toData();
  ASSERT_TRUE(data.has_value());
  // 4 + 9 + 6 + 11 head bytes, 6 for the buffer (an empty attribute map is 08 0C), 5 tail bytes.
  EXPECT_EQ(hex(*data), hex(bytes(std::string("00 00 00 29 ") + kHeadFields + " 7D 00 00 02 08 0C " + kTailFields)));
}

TEST(EnvelopeTest, PacketCarryingARequestHasExactBytes) {
  ns::ScopedManualClock clock(kFixedNow);
  auto packet = MrpPacket::packetWithServant("zarn", "getMsgNum");
  auto request = std::make_shared<ZARNGetMsgNumReq>();
  request->setTbe_tUserId(userId());
  ASSERT_TRUE(packet->putObjectAttr("tReq", request));

  const std::string buffer =
      "08 00 01"                                               // map, one attribute
      " 06 04 74 52 65 71"                                     // "tReq"
      " 18 00 01"                                              // its map of one type name
      " 06 11 5A 41 52 4E 2E 47 65 74 4D 73 67 4E 75 6D 52 65 71"  // "ZARN.GetMsgNumReq"
      " 1D 00 00 0C"                                           // 12 bytes of struct
      " 0A 0A 06 02 61 62 20 05 36 00 0B 0B";                  // the request, its identity inside
  // 0x2F is 47, the length written in the buffer field's own prefix below.
  ASSERT_EQ(bytes(buffer).size(), 0x2Fu);
  // 30 head bytes, 4 + 47 for the buffer field, 5 tail bytes.
  const std::string expected =
      std::string("00 00 00 56 ") + kHeadFields + " 7D 00 00 2F " + buffer + " " + kTailFields;
  EXPECT_EQ(hex(*packet->toData()), hex(bytes(expected)));
}

TEST(EnvelopeTest, ReplyRoundTripsIntoAFreshPacket) {
  MrpPacket reply("zarn", "getMsgNum");
  auto rsp = std::make_shared<ZARNGetMsgNumRsp>();
  rsp->setTbe_iCount(3);
  ASSERT_TRUE(reply.putObjectAttr("tRsp", rsp));
  ns::Dictionary context;
  context.set("trace", "abc");
  reply.setContext(context);
  // A context and a time-out that are not the defaults check that fields left empty in the byte
  // tests also survive the round trip.
  reply.setITimeout(70000);

  auto fresh = MrpPacket::packet();
  EXPECT_FALSE(fresh->isValid());
  ASSERT_TRUE(fresh->fromData(*reply.toData()));
  EXPECT_TRUE(fresh->isValid());
  EXPECT_EQ(fresh->sServantName(), "zarn");
  EXPECT_EQ(fresh->sFuncName(), "getMsgNum");
  EXPECT_EQ(fresh->iVersion(), 2);
  // fresh took its own id from the clock when made, and fromData replaces it with the reply's id.
  EXPECT_EQ(fresh->iRequestId(), reply.iRequestId());
  EXPECT_EQ(fresh->iTimeout(), 70000);
  EXPECT_EQ(fresh->context(), context);
  // The buffer field holds exactly the attribute map's bytes.
  EXPECT_EQ(fresh->sBuffer(), reply.attributes().attributeData());
  auto back = fresh->getObjectAttr<ZARNGetMsgNumRsp>("tRsp");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->tbe_iCount(), 3);
  // Not there, or not a struct class: nothing.
  EXPECT_EQ(fresh->getObjectAttr<ZARNGetMsgNumRsp>("tReq"), nullptr);
  // Asking with ns::Object's class gives null, because only struct classes are decoded from an
  // attribute.
  EXPECT_EQ(fresh->getObjectAttr("tRsp", ns::Object::staticClass()), nullptr);
}

TEST(EnvelopeTest, ReplyStoredUnderAnotherTypeNameStillDecodesWithTheCallersClass) {
  MrpPacket reply("zarn", "getSecretList");
  ZARNSecretListRsp rsp;
  rsp.setTbe_lNextBeginId(42);
  // Stored under a type name other than the class's own. Decoding below still succeeds, because
  // only the class asked for is used.
  ASSERT_TRUE(reply.putObjectAttr("tRsp", "ZARN.SomethingElse", rsp));
  MrpPacket received;
  ASSERT_TRUE(received.fromData(*reply.toData()));
  auto back = received.getObjectAttr<ZARNSecretListRsp>("tRsp");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->tbe_lNextBeginId(), 42);
}

TEST(EnvelopeTest, BadEnvelopesLeaveThePacketAsItWas) {
  ns::ScopedManualClock clock(kFixedNow);
  MrpPacket reply("zarn", "getMsgNum");
  ASSERT_TRUE(reply.putObjectAttr("tRsp", std::make_shared<ZARNGetMsgNumRsp>()));
  const ns::Data good = *reply.toData();

  ns::Data longerPrefix = good;
  // Byte 3 is the low byte of the big-endian length prefix, so these two change the stated length
  // by one each way.
  longerPrefix[3] += 1;
  ns::Data shorterPrefix = good;
  shorterPrefix[3] -= 1;
  ns::Data cut(good.begin(), good.end() - 2);
  // The prefix is made to match the shorter data, so the length check passes and the failure comes
  // from decoding the cut fields.
  cut[3] = static_cast<uint8_t>(cut.size());
  ns::Data servantNotText = good;
  servantNotText[15] = 0xFF;  // the first byte of "zarn"
  ns::Data padded = good;
  padded.push_back(0);

  struct Case {
    const char* name;
    ns::Data data;
    const char* logged;
  };
  const Case cases[] = {
      {"prefix one more than the length", longerPrefix, "mrp parse be wrong in"},
      {"prefix one less than the length", shorterPrefix, "mrp parse be wrong in"},
      {"shorter than a prefix", bytes("00 00 00"), "mrp parse be wrong in"},
      {"empty", ns::Data(), ""},
      {"fields cut short", cut, ""},
      {"servant name not UTF-8", servantNotText, ""},
      {"a byte after the prefixed length", padded, "mrp parse be wrong in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ns::LogCapture log;
    auto fresh = MrpPacket::packet();
    EXPECT_FALSE(fresh->fromData(c.data));
    EXPECT_FALSE(fresh->isValid());
    EXPECT_TRUE(fresh->attributes().tbe_uniAttributes().empty());
    // An empty logged text means the case checks only the return value and the packet's state, not
    // a message.
    if (*c.logged) {
      EXPECT_TRUE(log.contains(c.logged));
    }

    // A packet that held a reply keeps it whole.
    MrpPacket earlier;
    ASSERT_TRUE(earlier.fromData(good));
    EXPECT_FALSE(earlier.fromData(c.data));
    EXPECT_TRUE(earlier.isValid());
    EXPECT_EQ(earlier.sFuncName(), "getMsgNum");
    EXPECT_NE(earlier.getObjectAttr<ZARNGetMsgNumRsp>("tRsp"), nullptr);
  }
}

// A packet is valid only when both the servant and the function name are non-empty. packet(), made
// without names, is not valid.
TEST(EnvelopeTest, ValidOnlyWithServantAndFunction) {
  struct Case {
    const char* servant;
    const char* func;
    bool valid;
  };
  const Case cases[] = {
      {"zarn", "getMsgNum", true}, {"", "getMsgNum", false}, {"zarn", "", false}, {"", "", false}, {"a", "b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.servant) + "/" + c.func);
    EXPECT_EQ(MrpPacket::packetWithServant(c.servant, c.func)->isValid(), c.valid);
    MrpPacket built;
    // withServant returns the packet itself, so validity can be read from its result.
    EXPECT_EQ(built.withServant(c.servant, c.func).isValid(), c.valid);
  }
  EXPECT_FALSE(MrpPacket::packet()->isValid());
}

// withServant resets the version to 2 even after setIVersion(7). A packet built step by step
// therefore gives the same bytes as packetWithServant.
TEST(EnvelopeTest, KitAndApplicationBuildersGiveTheSamePacket) {
  ns::ScopedManualClock clock(kFixedNow);
  auto easy = MrpPacket::packetWithServant("zarn", "getMsgNum");
  auto kit = MrpPacket::packet();
  kit->setIVersion(7);
  kit->withServant("zarn", "getMsgNum");
  EXPECT_EQ(kit->iVersion(), 2);
  EXPECT_EQ(*kit->toData(), *easy->toData());
}

// The id is the clock's whole seconds since the 2001 reference date. 1000.2 and 1000.9 both give
// 1000, and 1001.1 gives 1001.
TEST(EnvelopeTest, RequestIdIsWholeSecondsSince2001FromTheClock) {
  ns::ScopedManualClock clock(ns::Date::kReferenceDateOffset + 1000.2);
  MrpPacket first;
  clock->advance(0.7);
  MrpPacket sameSecond;
  clock->advance(0.2);
  MrpPacket nextSecond;
  EXPECT_EQ(first.iRequestId(), 1000);
  EXPECT_EQ(sameSecond.iRequestId(), 1000);
  EXPECT_EQ(nextSecond.iRequestId(), 1001);

  // Past 2^31 seconds the id keeps the low 32 bits.
  clock->set(ns::Date::kReferenceDateOffset + 4294967296.0 + 9);
  // 4294967296 is 2^32, so 2^32 + 9 seconds keeps only the 9.
  EXPECT_EQ(MrpPacket().iRequestId(), 9);
}

// putObjectAttr refuses null and an MrpRequestPacket, and a refused put adds nothing to the map.
TEST(EnvelopeTest, OnlySchemaDrivenStructsAreStoredAsObjectAttributes) {
  MrpPacket packet("zarn", "getMsgNum");
  EXPECT_FALSE(packet.putObjectAttr("tReq", nullptr));
  EXPECT_FALSE(packet.putObjectAttr("tReq", std::make_shared<MrpRequestPacket>()));
  EXPECT_TRUE(packet.attributes().tbe_uniAttributes().empty());
}

// putDataAttr picks the stored type name from the value's kind: list<char> for bytes, string for
// text, q for an integer, d for a double, and a struct's own type name. An empty array, nil or a
// packet object is refused, leaving five entries.
TEST(EnvelopeTest, DataAttributesCarryTheirKindsTypeName) {
  MrpPacket packet("zarn", "x");
  struct Case {
    const char* name;
    ns::Value value;
    const char* type;
    const char* encoded;
  };
  auto range = std::make_shared<ZARNIdRange>();
  range->setTbe_lEndId(20);
  const Case cases[] = {
      {"bytes", ns::Value(ns::Data{0xAB}), "list<char>", "0D 00 00 01 AB"},
      {"text", ns::Value("hi"), "string", "06 02 68 69"},
      {"integer", ns::Value(300), "q", "01 01 2C"},
      {"double", ns::Value(1.0), "d", "05 00 00 00 00 00 00 F0 3F"},
      {"struct", ns::Value(range), "ZARN.IdRange", "0A 0C 10 14 0B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(packet.putDataAttr(c.name, c.value));
    const ns::Value* stored = packet.attributes().tbe_uniAttributes().find(c.name);
    ASSERT_NE(stored, nullptr);
    const ns::Dictionary* inner = stored->asDictionary();
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->size(), 1u);
    EXPECT_EQ(inner->keys()[0], ns::Value(c.type));
    // Called with an empty type name, it still gives back the bytes stored under the name.
    EXPECT_EQ(hex(*packet.attributes().attrValueWithName(c.name, "")), c.encoded);
  }
  EXPECT_FALSE(packet.putDataAttr("list", ns::Value(ns::Array{})));
  EXPECT_FALSE(packet.putDataAttr("nil", ns::Value()));
  EXPECT_FALSE(packet.putDataAttr("packet", ns::Value(std::make_shared<MrpRequestPacket>())));
  EXPECT_EQ(packet.attributes().tbe_uniAttributes().size(), 5u);

  // Decoded on the other side, the attributes come back whole.
  MrpPacket received;
  ASSERT_TRUE(received.fromData(*packet.toData()));
  // The decoded map equals the sent one, type names and bytes included.
  EXPECT_EQ(received.attributes().tbe_uniAttributes(), packet.attributes().tbe_uniAttributes());
  EXPECT_EQ(MrpAttribute::stringWithName("text", received.attributes()), std::optional<std::string>("hi"));
}
