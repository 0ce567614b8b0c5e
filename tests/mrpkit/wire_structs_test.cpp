/*
 * Checks every generated wire struct against a table that gives its type name, class name, tagged
 * fields and the bytes a fresh instance encodes to. It then checks chosen values byte for byte and
 * decoding of partial, unknown-field and truncated input. Last come round trips through the keyed
 * archiver. kStructs drives the first test: parseFields splits each row's field text, and
 * expectedTypeCode and expectedDescriptor turn each field kind into the strings the schema
 * reports. describe renders the schema's descriptor in that same notation. ForgedStruct lets the
 * final test put arbitrary payloads into an archive that the reader then decodes as a real wire
 * struct.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/log.h"
#include "src/api/api.h"
#include "src/mrpkit/mrp_packet.h"
#include "src/mrpkit/mrp_attribute.h"
#include "src/mrpkit/mrp_stream.h"
#include "tests/mrpkit/mrp_test_util.h"

using mrptest::bytes;
using mrptest::hex;

namespace {

// Each table row needs a plain function pointer, not a capturing lambda, so one instantiation per
// struct type makes a fresh default instance and returns it upcast to MrpObjectV2.
template <typename T>
std::shared_ptr<MrpObjectV2> make() {
  return std::make_shared<T>();
}

// One struct as the server's vocabulary defines it. fields lists "name kind" in tag order from 0:
// i int32, q int64, c 8-bit flag, s text, d bytes, T:Name nested struct, L:Name list of structs,
// LN list of numbers, LS list of texts. freshBytes is what a new instance encodes to.
struct StructCase {
  // Compared exactly with tbeType(), so the dot-separated form must match character for character.
  const char* typeName;
  // Called once per test pass, so every pass starts from the struct's own initial values.
  std::shared_ptr<MrpObjectV2> (*make)();
  // Checked against className() and looked up in the class registry, so it must be the registered
  // name.
  const char* className;
  // Parsed by parseFields into name and kind pairs; the position in this text is the tag the
  // schema must hold.
  const char* fields;
  // Compared with hex() output, so it must use uppercase pairs joined by single spaces, with no
  // trailing blank.
  const char* freshBytes;
};

// Rows are independent and their order does not matter. The text after "T:" or "L:" is copied
// verbatim into the expected type code and descriptor, so it must be the registered class name. An
// empty freshBytes, as for ZARNGetMsgNumReq, means a fresh instance writes nothing at all.
const StructCase kStructs[] = {
      {"ZARN.UserId", make<ZARNUserId>, "ZARNUserId",
       "sUA s, vGuid d, lUId q, sToken s",
       "06 00 2C 36 00"},
      {"ZARN.IdRange", make<ZARNIdRange>, "ZARNIdRange",
       "lBeginId q, lEndId q",
       "0C 1C"},
      {"ZARN.SecretInfo", make<ZARNSecretInfo>, "ZARNSecretInfo",
       "lSId q, lUId q, iColorId i, sBitUrl s, sContent s, iType i, sLocal s, iFavorNum i, iCmtNum i, isFavor c, isRead c, isRemove i, iNotRead i, iNtfyType i, iReportNum i",
       "0C 1C 2C 36 00 46 00 5C 66 00 7C 8C 9C A0 01 BC CC DC EC"},
      {"ZARN.ContentInfo", make<ZARNContentInfo>, "ZARNContentInfo",
       "lCId q, lSId q, lUId q, isFirst c, Time s, sContent s, iFavorNum i, isFavor c, iPortrait i, bIsMe c, iFloor i, isRemove i",
       "0C 1C 2C 3C 46 00 56 00 6C 7C 8C 9C AC BC"},
      {"Comm.AppUA", make<CommAppUA>, "CommAppUA",
       "ePlat i, sVersion s, sChannel s, iWidth i, iHeight i, sOSVersion s, sDevice s",
       "0C 16 00 26 00 3C 4C 56 00 66 00"},
      {"Comm.CommUserbase", make<CommCommUserbase>, "CommCommUserbase",
       "eType i, vGuid d, tUA T:CommAppUA, sIMEI s, wtuid q",
       "0C 36 00 4C"},
      {"ZARN.SecretListReq", make<ZARNSecretListReq>, "ZARNSecretListReq",
       "tUserId T:ZARNUserId, tRange T:ZARNIdRange, iCount i, iType i, sCoord s",
       "2C 3C 46 00"},
      {"ZARN.SecretListRsp", make<ZARNSecretListRsp>, "ZARNSecretListRsp",
       "iStatus i, lNextBeginId q, iLockCount i, vSecrets L:ZARNSecretInfo",
       "0C 1C 2C"},
      {"ZARN.ContentListReq", make<ZARNContentListReq>, "ZARNContentListReq",
       "tUserId T:ZARNUserId, lFirstId q, lSId q",
       "1C 2C"},
      {"ZARN.ContentListRsp", make<ZARNContentListRsp>, "ZARNContentListRsp",
       "iStatus i, iFavorNum i, iCmtNum i, vContents L:ZARNContentInfo, tSecret T:ZARNSecretInfo",
       "0C 1C 2C"},
      {"ZARN.PostSecretReq", make<ZARNPostSecretReq>, "ZARNPostSecretReq",
       "tUserId T:ZARNUserId, sBitUrl s, iColorId i, sContent s, sLocal s, sCoord s",
       "16 00 2C 36 00 46 00 56 00"},
      {"ZARN.PostSecretRsp", make<ZARNPostSecretRsp>, "ZARNPostSecretRsp",
       "iStatus i, lSId q",
       "0C 1C"},
      {"ZARN.PostContentReq", make<ZARNPostContentReq>, "ZARNPostContentReq",
       "tUserId T:ZARNUserId, lSId q, lFirstId q, sContent s",
       "1C 2C 36 00"},
      {"ZARN.PostContentRsp", make<ZARNPostContentRsp>, "ZARNPostContentRsp",
       "iStatus i, tContent T:ZARNContentInfo",
       "0C"},
      {"ZARN.PostFavorReq", make<ZARNPostFavorReq>, "ZARNPostFavorReq",
       "tUserId T:ZARNUserId, lId q, lSId q, iType i, iOp i, lFavoredId q",
       "1C 2C 3C 4C 5C"},
      {"ZARN.PostFavorRsp", make<ZARNPostFavorRsp>, "ZARNPostFavorRsp",
       "iStatus i",
       "0C"},
      {"ZARN.PostReportReq", make<ZARNPostReportReq>, "ZARNPostReportReq",
       "tUserId T:ZARNUserId, lSId q, iType i, lReportedId q",
       "1C 2C 3C"},
      {"ZARN.PostReportRsp", make<ZARNPostReportRsp>, "ZARNPostReportRsp",
       "iStatus i",
       "0C"},
      {"ZARN.RemoveSecretReq", make<ZARNRemoveSecretReq>, "ZARNRemoveSecretReq",
       "tUserId T:ZARNUserId, lUId q, lSId q",
       "1C 2C"},
      {"ZARN.RemoveSecretRsp", make<ZARNRemoveSecretRsp>, "ZARNRemoveSecretRsp",
       "iStatus i",
       "0C"},
      {"ZARN.CleanTrailReq", make<ZARNCleanTrailReq>, "ZARNCleanTrailReq",
       "tUserId T:ZARNUserId, lSId q, lCId q",
       "1C 2C"},
      {"ZARN.CleanTrailRsp", make<ZARNCleanTrailRsp>, "ZARNCleanTrailRsp",
       "iStatus i",
       "0C"},
      {"ZARN.PushMsgReq", make<ZARNPushMsgReq>, "ZARNPushMsgReq",
       "tUserId T:ZARNUserId, tRange T:ZARNIdRange, iCount i, sCoord s",
       "2C 36 00"},
      {"ZARN.PushMsgRsp", make<ZARNPushMsgRsp>, "ZARNPushMsgRsp",
       "lNextBeginId q, vSecrets L:ZARNSecretInfo, iStatus i",
       "0C 2C"},
      {"ZARN.GetMsgNumReq", make<ZARNGetMsgNumReq>, "ZARNGetMsgNumReq",
       "tUserId T:ZARNUserId",
       ""},
      {"ZARN.GetMsgNumRsp", make<ZARNGetMsgNumRsp>, "ZARNGetMsgNumRsp",
       "iCount i, iStatus i",
       "0C 1C"},
      {"ZARN.FeedBackReq", make<ZARNFeedBackReq>, "ZARNFeedBackReq",
       "tUserId T:ZARNUserId, sContent s, sPlatform s, sSystem s, sVersion s",
       "16 00 26 00 36 00 46 00"},
      {"ZARN.FeedBackRsp", make<ZARNFeedBackRsp>, "ZARNFeedBackRsp",
       "iStatus i",
       "0C"},
      {"ZARN.BindMsgReq", make<ZARNBindMsgReq>, "ZARNBindMsgReq",
       "tUserId T:ZARNUserId, sId s, iType i, channelid s",
       "16 00 2C 36 00"},
      {"ZARN.SystemListReq", make<ZARNSystemListReq>, "ZARNSystemListReq",
       "tUserId T:ZARNUserId",
       ""},
      {"ZARN.SystemListRsp", make<ZARNSystemListRsp>, "ZARNSystemListRsp",
       "iStatus i, vSystems L:ZARNSecretInfo",
       "0C"},
      {"ZARN.ShareSecretReq", make<ZARNShareSecretReq>, "ZARNShareSecretReq",
       "lSId q",
       "0C"},
      {"ZARN.ShareSecretRsp", make<ZARNShareSecretRsp>, "ZARNShareSecretRsp",
       "iStatus i",
       "0C"},
      {"Comm.LaunchReq", make<CommLaunchReq>, "CommLaunchReq",
       "tUB T:CommCommUserbase",
       ""},
      {"Comm.LaunchRsp", make<CommLaunchRsp>, "CommLaunchRsp",
       "vGuid d, iTime i, tUpgradeRsp T:CommUpgradeRsp",
       "1C"},
      {"Comm.UpgradeReq", make<CommUpgradeReq>, "CommUpgradeReq",
       "tUB T:CommCommUserbase, iUpgradeType i",
       "1C"},
      {"Comm.UpgradeRsp", make<CommUpgradeRsp>, "CommUpgradeRsp",
       "iStatus i, sTitle s, sText s, sURL s, sReleaseTime s",
       "0C 16 00 26 00 36 00 46 00"},
      {"ZARN.SglSecretReq", make<ZARNSglSecretReq>, "ZARNSglSecretReq",
       "lSId q",
       "0C"},
      {"ZARN.SglSecretRsp", make<ZARNSglSecretRsp>, "ZARNSglSecretRsp",
       "iStatus i, tSecret T:ZARNSecretInfo, vContents L:ZARNContentInfo",
       "0C"},
      {"ZARN.AtMsgReq", make<ZARNAtMsgReq>, "ZARNAtMsgReq",
       "tUserId T:ZARNUserId, lSId q, vUserIds LN, vPhones LS",
       "1C"},
};

// Numeric kinds are their own single-letter code. Texts and bytes map to quoted class codes, and
// "T:ZARNUserId" gives @"ZARNUserId". Every list kind (L:, LN, LS) falls through to @"NSArray", so
// lists are told apart only by their descriptor.
std::string expectedTypeCode(const std::string& kind) {
  if (kind == "i" || kind == "q" || kind == "c") return kind;
  if (kind == "s") return "@\"NSString\"";
  if (kind == "d") return "@\"NSData\"";
  if (kind.rfind("T:", 0) == 0) return "@\"" + kind.substr(2) + "\"";
  return "@\"NSArray\"";
}

// What an object field is read as; "" for numbers.
std::string expectedDescriptor(const std::string& kind) {
  // Uses the same notation as describe, e.g. "L:ZARNSecretInfo" gives "list(ZARNSecretInfo)". Any
  // other kind, numeric ones included, falls through to "".
  if (kind == "s") return "NSString";
  if (kind == "d") return "NSData";
  if (kind.rfind("T:", 0) == 0) return kind.substr(2);
  if (kind.rfind("L:", 0) == 0) return "list(" + kind.substr(2) + ")";
  if (kind == "LN") return "list(NSNumber)";
  if (kind == "LS") return "list(NSString)";
  return "";
}

// A map renders as just "map" without its key or value types. A list recurses into its value, so a
// list of lists would read "list(list(X))".
std::string describe(const MrpDescriptor& d) {
  if (d.isNone()) return "";
  // Only the pair's value is described; for a list, that value is the element descriptor.
  if (const MrpPair* p = d.pair()) return p->isMap() ? "map" : "list(" + describe(p->value()) + ")";
  return d.className();
}

// Tokens are read two at a time. With an odd count, the final name finds no kind, the extraction
// fails and that name is dropped without error. "lBeginId q, lEndId q" yields (lBeginId, q) then
// (lEndId, q).
std::vector<std::pair<std::string, std::string>> parseFields(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(text);
  std::string name, kind;
  while (in >> name >> kind) {
    // The separator comma sticks to the kind token, so only the kind is trimmed; a comma after a
    // name would stay in it.
    if (!kind.empty() && kind.back() == ',') kind.pop_back();
    out.emplace_back(name, kind);
  }
  return out;
}

// Stands in an archive for a struct whose bytes are whatever the test says.
class ForgedStruct : public ns::Object {
  NS_DECLARE_CLASS(ForgedStruct)
 public:
  // Held as an ns::Value rather than data, so a case can archive nil or a string where bytes are
  // expected.
  ns::Value bytes;
  // Writes only the payload under "NS.data"; the last test maps this class onto ZARNSecretInfo and
  // relies on this key holding what is decoded.
  void encodeWithCoder(ns::KeyedArchiver& coder) const override { coder.encodeObject(bytes, "NS.data"); }
};
// Registration lets the archiver name this class, and lets the reader be told to decode that name
// as another class.
NS_DEFINE_CODABLE_CLASS(ForgedStruct, ns::Object)

}  // namespace

// Loops over every row in one test; SCOPED_TRACE attaches the class name, and then the field name,
// to each failure.
TEST(WireStructsTest, EveryStructHasItsTypeNameTaggedFieldsAndInitialValues) {
  for (const StructCase& c : kStructs) {
    SCOPED_TRACE(c.className);
    std::shared_ptr<MrpObjectV2> object = c.make();
    EXPECT_EQ(object->tbeType(), c.typeName);
    EXPECT_EQ(object->className(), c.className);
    // Nested structs and list elements are created through the class registry when decoding.
    const ns::Class* registered = ns::Class::named(c.className);
    ASSERT_NE(registered, nullptr);
    ASSERT_TRUE(registered->canCreate());
    // A registered class outside TbeObjectV2 would not be accepted as a wire struct when a nested
    // value is created by name.
    EXPECT_TRUE(registered->isSubclassOf(TbeObjectV2::staticClass()));

    std::shared_ptr<const MrpSchema> schema = object->tbePropsDescription();
    ASSERT_NE(schema, nullptr);
    const auto fields = parseFields(c.fields);
    // Equal counts together with one lookup per tag 0..n-1 mean the schema has no tags beyond the
    // table's.
    ASSERT_EQ(schema->size(), fields.size());
    // Tags are assumed consecutive from zero in table order; tag++ advances after each lookup.
    int32_t tag = 0;
    for (const auto& [name, kind] : fields) {
      SCOPED_TRACE(name);
      auto it = schema->find(tag++);
      ASSERT_NE(it, schema->end());
      const MrpPropertyInfo& info = it->second;
      // Every property name is the table name with the "tbe_" prefix.
      EXPECT_EQ(info.name(), "tbe_" + name);
      // Every field in these structs is expected to carry flag 0.
      EXPECT_EQ(info.flag(), 0);
      EXPECT_EQ(info.type(), expectedTypeCode(kind));
      // Numeric type codes are single letters, so only codes starting with '@' carry a descriptor
      // worth checking.
      if (info.type()[0] == '@') {
        EXPECT_EQ(describe(info.descriptor()), expectedDescriptor(kind));
      }
    }

    // A fresh instance must encode successfully; an empty optional fails this row before the byte
    // comparison.
    std::optional<ns::Data> fresh = object->toData();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(hex(*fresh), c.freshBytes);
  }
}

// Checks exact bytes for hand-set values, in the attribute form and the plain form.
TEST(WireStructsTest, IdRangeAndUserIdEncodeAsTheServerExpects) {
  ZARNIdRange range;
  range.setTbe_lBeginId(0);
  range.setTbe_lEndId(20);
  MrpAttribute attributes;
  // Stores the encoded struct under the given name; false means it could not be stored.
  ASSERT_TRUE(range.setInAttributes(attributes, "tRange"));
  // The second argument is passed as "" and the result is dereferenced, so the stored value must
  // be present here.
  EXPECT_EQ(hex(*attributes.attrValueWithName("tRange", "")), "0A 0C 10 14 0B");
  const ns::Value stored = attributes.tbe_uniAttributes().get("tRange");
  ASSERT_TRUE(stored.asDictionary());
  // The stored attribute is a dictionary whose first key is the struct's type name, the same
  // string tbeType() returns.
  EXPECT_EQ(stored.asDictionary()->keys()[0], ns::Value("ZARN.IdRange"));

  ZARNUserId user;
  user.setTbe_sUA("ab");
  user.setTbe_lUId(5);
  // Set to empty text rather than left absent; vGuid is never set.
  user.setTbe_sToken("");
  EXPECT_EQ(hex(*user.toData()), "06 02 61 62 20 05 36 00");

  // The same identity nested as the first field of a request.
  auto request = std::make_shared<ZARNGetMsgNumReq>();
  // The user is copied into a new shared instance. The expected bytes are the standalone encoding
  // of user with one byte added before and one after.
  request->setTbe_tUserId(std::make_shared<ZARNUserId>(user));
  EXPECT_EQ(hex(*request->toData()), "0A 06 02 61 62 20 05 36 00 0B");
}

TEST(WireStructsTest, MissingFieldsKeepTheirInitialValues) {
  ZARNSecretInfo fresh;
  // The initial read flag is 1 and the like flag 0, so a decoded value of 0 for the read flag can
  // only come from the input.
  EXPECT_EQ(fresh.tbe_isRead(), 1);
  EXPECT_EQ(fresh.tbe_isFavor(), 0);

  struct Case {
    const char* name;
    const char* bytes;
    int8_t isRead;
    int8_t isFavor;
  };
  const Case cases[] = {
      // Ids, then the like flag; the reply stops before tag 10.
      {"read flag missing", "00 07 10 05 90 01", 1, 1},
      {"read flag sent as zero", "00 07 10 05 90 01 AC", 0, 1},
      {"read flag sent as one", "00 07 A0 01", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZARNSecretInfo secret;
    // fromData reports success as a bool and decodes into the existing instance.
    ASSERT_TRUE(secret.fromData(bytes(c.bytes)));
    EXPECT_EQ(secret.tbe_lSId(), 7);
    // When the input has no read flag, the initial 1 survives.
    EXPECT_EQ(secret.tbe_isRead(), c.isRead);
    EXPECT_EQ(secret.tbe_isFavor(), c.isFavor);
    // Texts absent from the input keep their initial "" rather than becoming empty optionals.
    EXPECT_EQ(secret.tbe_sContent(), std::optional<std::string>(""));
    EXPECT_EQ(secret.tbe_sLocal(), std::optional<std::string>(""));
  }
}

// Decoding keeps an absent list and an empty list apart through the optional.
TEST(WireStructsTest, AbsentListStaysAbsentAndEmptyListStaysEmpty) {
  // The static fromData returns a new shared instance, or null when decoding fails.
  auto absent = MrpObject::fromData<ZARNSecretListRsp>(bytes("0C 10 05 2C"));
  ASSERT_NE(absent, nullptr);
  EXPECT_EQ(absent->tbe_lNextBeginId(), 5);
  // No list bytes in the input, so the optional stays empty rather than holding an empty vector.
  EXPECT_FALSE(absent->tbe_vSecrets().has_value());

  auto empty = MrpObject::fromData<ZARNSecretListRsp>(bytes("0C 10 05 2C 39 0C"));
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(empty->tbe_vSecrets().has_value());
  EXPECT_TRUE(empty->tbe_vSecrets()->empty());
}

TEST(WireStructsTest, FieldsBeyondTheKnownOnesAreSkipped) {
  // Two secrets in a list. The first carries tags 15 and 16 that this client does not know (a
  // text with a two-byte head and a nested struct holding a list and bytes); the second follows
  // undisturbed, and so does the reply field after the list.
  const ns::Data reply = bytes(
      "0C 10 05 2C"
      " 39 00 02"
      "   0A 00 07 10 05 F6 0F 02 68 69 FA 10 09 00 01 00 03 0D 00 00 02 AA BB 0B 0B"
      "   0A 00 08 46 02 6F 6B 0B");
  // Each list element is decoded into a fresh ZARNSecretInfo, so unknown tags in one element must
  // not shift the next.
  auto page = MrpObject::fromData<ZARNSecretListRsp>(reply);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->tbe_vSecrets().has_value());
  ASSERT_EQ(page->tbe_vSecrets()->size(), 2u);
  EXPECT_EQ((*page->tbe_vSecrets())[0]->tbe_lSId(), 7);
  EXPECT_EQ((*page->tbe_vSecrets())[0]->tbe_lUId(), 5);
  EXPECT_EQ((*page->tbe_vSecrets())[1]->tbe_lSId(), 8);
  EXPECT_EQ((*page->tbe_vSecrets())[1]->tbe_sContent(), std::optional<std::string>("ok"));

  // A reply with more fields than this client knows, stored as an attribute.
  auto count = MrpObject::objectWithAttributeData<ZARNGetMsgNumRsp>(
      bytes("0A 00 03 1C 26 02 68 69 3A 0C 0B 49 00 01 0C 0B"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->tbe_iCount(), 3);
}

// Shows the number list and the text list bytes directly, then checks they decode back to equal
// vectors.
TEST(WireStructsTest, ListsOfNumbersAndTextsAreWrittenElementByElementAtTagZero) {
  ZARNAtMsgReq request;
  request.setTbe_vUserIds(std::vector<int64_t>{5, 300});
  request.setTbe_vPhones(std::vector<std::string>{"138"});
  EXPECT_EQ(hex(*request.toData()), "1C 29 00 02 00 05 01 01 2C 39 00 01 06 03 31 33 38");

  ZARNAtMsgReq back;
  // Decoding a fresh instance from the request's own bytes must reproduce both vectors exactly.
  ASSERT_TRUE(back.fromData(*request.toData()));
  EXPECT_EQ(back.tbe_vUserIds(), request.tbe_vUserIds());
  EXPECT_EQ(back.tbe_vPhones(), request.tbe_vPhones());
}

// Values are chosen past 16-bit (40000) and 32-bit (8123456789) ranges, negative, and multi-byte
// UTF-8, so the round trip covers more than one number width and non-ASCII text.
TEST(WireStructsTest, NestedRepliesRoundTrip) {
  auto secret = std::make_shared<ZARNSecretInfo>();
  secret->setTbe_lSId(8123456789LL);
  secret->setTbe_sContent("今天很开心");
  secret->setTbe_isRead(0);
  auto comment = std::make_shared<ZARNContentInfo>();
  comment->setTbe_lCId(-2);
  comment->setTbe_Time("3分钟前");
  comment->setTbe_iFloor(40000);
  ZARNContentListRsp reply;
  reply.setTbe_iStatus(-3);
  reply.setTbe_iCmtNum(1);
  reply.setTbe_vContents(std::vector<std::shared_ptr<ZARNContentInfo>>{comment});
  reply.setTbe_tSecret(secret);

  ZARNContentListRsp back;
  ASSERT_TRUE(back.fromData(*reply.toData()));
  EXPECT_EQ(back.tbe_iStatus(), -3);
  EXPECT_EQ(back.tbe_iCmtNum(), 1);
  // The nested struct comes back as a newly created instance, not null.
  ASSERT_NE(back.tbe_tSecret(), nullptr);
  EXPECT_EQ(back.tbe_tSecret()->tbe_lSId(), 8123456789LL);
  EXPECT_EQ(back.tbe_tSecret()->tbe_sContent(), std::optional<std::string>("今天很开心"));
  EXPECT_EQ(back.tbe_tSecret()->tbe_isRead(), 0);
  ASSERT_TRUE(back.tbe_vContents().has_value());
  ASSERT_EQ(back.tbe_vContents()->size(), 1u);
  EXPECT_EQ((*back.tbe_vContents())[0]->tbe_lCId(), -2);
  EXPECT_EQ((*back.tbe_vContents())[0]->tbe_Time(), std::optional<std::string>("3分钟前"));
  EXPECT_EQ((*back.tbe_vContents())[0]->tbe_iFloor(), 40000);
}

// Tries every proper prefix of a valid reply. A failed decode must leave the target untouched;
// prefixes that happen to decode are not checked.
TEST(WireStructsTest, ATruncatedReplyDecodesToNothingAndChangesNothing) {
  ZARNSecretListRsp reply;
  reply.setTbe_iStatus(1);
  auto secret = std::make_shared<ZARNSecretInfo>();
  secret->setTbe_sContent("hello");
  reply.setTbe_vSecrets(std::vector<std::shared_ptr<ZARNSecretInfo>>{secret});
  const ns::Data whole = *reply.toData();

  for (size_t cut = 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    ZARNSecretListRsp target;
    // A value that no decoded prefix could write, so any partial write before a failure would
    // show.
    target.setTbe_lNextBeginId(99);
    // Copies the first cut bytes into a separate buffer, so the decoder cannot read past the cut.
    const ns::Data part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    if (!target.fromData(part)) {
      EXPECT_EQ(target.tbe_lNextBeginId(), 99);
      EXPECT_FALSE(target.tbe_vSecrets().has_value());
    }
  }
  // Cut inside the list, the list cannot be read whole.
  const ns::Data inside(whole.begin(), whole.end() - 3);
  // The static form returns null rather than a half-filled object.
  EXPECT_EQ(MrpObject::fromData<ZARNSecretListRsp>(inside), nullptr);
}

// Each object is archived and unarchived. The result must have the same class and encode to the
// same bytes as the original.
TEST(WireStructsArchiveTest, StructsArchiveAsTheirBytesAndComeBackTheSame) {
  // A text cleared on purpose stays cleared: reading starts from absent, not from "".
  auto secret = std::make_shared<ZARNSecretInfo>();
  secret->setTbe_lSId(77);
  // Explicitly cleared, unlike the initial "" a fresh instance has.
  secret->setTbe_sBitUrl(std::nullopt);
  secret->setTbe_isRead(0);
  // Structs nested in a list are made fresh by the reader, with their own initial values, as
  // they are when a reply is decoded; so the listed one keeps its texts.
  auto listed = std::make_shared<ZARNSecretInfo>(*secret);
  listed->setTbe_sBitUrl("");
  auto page = std::make_shared<ZARNSecretListRsp>();
  page->setTbe_lNextBeginId(76);
  page->setTbe_vSecrets(std::vector<std::shared_ptr<ZARNSecretInfo>>{listed});
  auto packet = MrpPacket::packetWithServant("zarn", "getSecretList");
  packet->putObjectAttr("tRsp", page);

  // Covers a lone struct, a struct holding a list, a packet carrying a struct attribute, and a
  // fresh request whose encoding is empty.
  const std::shared_ptr<MrpObject> objects[] = {secret, page, packet, std::make_shared<ZARNGetMsgNumReq>()};
  for (const auto& object : objects) {
    SCOPED_TRACE(object->className());
    std::optional<ns::Data> archive = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(object));
    ASSERT_TRUE(archive.has_value());
    ns::ErrorPtr error;
    // objectAs yields null when the decoded root is missing or of another class, which the next
    // assertion catches.
    auto back = ns::KeyedUnarchiver::unarchiveObjectWithData(*archive, &error).objectAs<MrpObject>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->className(), object->className());
    // Compares the optional encodings, so both must succeed and match byte for byte.
    EXPECT_EQ(back->toData(), object->toData());
  }

  auto secretBack = ns::KeyedUnarchiver::unarchiveObjectWithData(
                        *ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(secret)))
                        .objectAs<ZARNSecretInfo>();
  ASSERT_NE(secretBack, nullptr);
  // The cleared text stays absent after unarchiving.
  EXPECT_FALSE(secretBack->tbe_sBitUrl().has_value());
  // A text never touched comes back as its initial "".
  EXPECT_EQ(secretBack->tbe_sContent(), std::optional<std::string>(""));
}

// Each payload is one a wire struct cannot be built from; decoding must give nil rather than a
// default-filled struct.
TEST(WireStructsArchiveTest, StructBytesThatDoNotDecodeGiveNil) {
  ns::LogCapture quiet;
  struct Case {
    const char* name;
    ns::Value bytes;
  };
  const Case cases[] = {
      {"no bytes", ns::Value()},
      {"a struct head where a number belongs", ns::Value(bytes("0A"))},
      {"a text cut short", ns::Value(bytes("00 07 36 05 61"))},
      {"a string instead of bytes", ns::Value("00 07")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto forged = std::make_shared<ForgedStruct>();
    forged->bytes = c.bytes;
    // The forged object is archived under its own class name, then read back by a separate reader.
    ns::KeyedUnarchiver reader(*ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(forged)));
    // Makes the reader decode the forged payload through ZARNSecretInfo's decoding path instead of
    // ForgedStruct's.
    reader.setClass(ZARNSecretInfo::staticClass(), "ForgedStruct");
    // The root object must decode to nil for every case.
    EXPECT_TRUE(reader.decodeObjectForKey("root").isNil());
  }
}
