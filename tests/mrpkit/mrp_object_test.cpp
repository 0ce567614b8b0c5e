/*
 * Tests the schema and object layers of the tagged-struct codec. Declaration strings of the form
 * tbev2_p_<tag>_<flag>_<name>[__x_<ext>] are parsed into per-tag property infos. These are
 * collected once per class into a shared schema, which then drives toData and fromData in tag
 * order. Each local test class breaks one rule: too many name parts, an ext too long to parse, a
 * list declared as one struct class but held as another, or fields declared out of tag order.
 * Decoding is checked to keep defaults for missing fields, narrow numbers to the member's width,
 * leave the object untouched on failure, and log mismatches only after a whole struct has been
 * read.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/log.h"
#include "src/mrpkit/mrp_attribute.h"
#include "src/mrpkit/mrp_stream.h"
#include "tests/mrpkit/mrp_samples.h"
#include "tests/mrpkit/mrp_test_util.h"

using mrptest::bytes;
using mrptest::hex;

namespace {

// A long long 0 at tag 0 and an int 5 at tag 1.
class TwoNumbers : public TbeObjectV2 {
  // Packs as 0C 10 05. Tag 0 takes the zero type C and has no payload, then tag 1 is the one-byte
  // integer 5; FieldsPackInTagOrder checks exactly these bytes.
  NS_DECLARE_CLASS(TwoNumbers)
  MRP_PROPERTY(int64_t, lFirst, 0)
  MRP_PROPERTY(int32_t, iSecond, 5)
  MRP_DECLARATIONS(TwoNumbers,
                   MRP_FIELD(lFirst, "tbev2_p_0_o_lFirst"),
                   MRP_FIELD(iSecond, "tbev2_p_1_o_iSecond"))
};

// One declaration splits into too many parts: the class has no schema at all.
class BadlyDeclared : public TbeObjectV2 {
  // Splitting iBad's name on underscores gives nine parts, which parseDeclaration flags as
  // malformed. One malformed name makes tbePropsDescription return null for the whole class, so
  // toData yields empty bytes and fromData unpacks nothing.
  NS_DECLARE_CLASS(BadlyDeclared)
  MRP_PROPERTY(int32_t, iGood, 3)
  MRP_PROPERTY(int32_t, iBad, 4)
  MRP_DECLARATIONS(BadlyDeclared,
                   MRP_FIELD(iGood, "tbev2_p_0_o_iGood"),
                   MRP_FIELD(iBad, "tbev2_p_1_o_i_Bad__x_ONSNumber"))
};

// The ext after __x_ is 119 V characters plus ONSNumber, 128 characters in all. ExtNotationParses
// shows that 127 parses and 128 does not, so this list's descriptor is none.
const std::string kLongListDeclaration = "tbev2_p_1_o_vList__x_" + std::string(119, 'V') + "ONSNumber";

// A list whose ext (128 characters) is too long to parse, between two plain fields; an unsigned 64-bit field,
// which the schema neither writes nor reads; and a field that is not a wire field at all.
class LongExt : public TbeObjectV2 {
  // The schema has four entries, tags 0 to 3. localOnly lacks the tbev2 prefix, so it is not a
  // wire field. uSkipped has a schema entry, but toData never writes it.
  NS_DECLARE_CLASS(LongExt)
  MRP_PROPERTY(int32_t, iBefore, 0)
  MRP_PROPERTY(std::optional<std::vector<int64_t>>, vList)
  MRP_PROPERTY(int32_t, iAfter, 0)
  MRP_PROPERTY(uint64_t, uSkipped, 0)
  MRP_PROPERTY(int32_t, iLocal, 0)
  MRP_DECLARATIONS(LongExt,
                   MRP_FIELD(iBefore, "tbev2_p_0_o_iBefore"),
                   MRP_FIELD(vList, kLongListDeclaration),
                   MRP_FIELD(iAfter, "tbev2_p_2_o_iAfter"),
                   MRP_FIELD(uSkipped, "tbev2_p_3_o_uSkipped"),
                   MRP_FIELD(iLocal, "localOnly"))
};

// A list declared as one struct class but held as another, between two plain fields.
class Misfit : public TbeObjectV2 {
  // vRanges is declared as a list of ZARNIdRange but holds ZARNSecretInfo pointers, so a decoded
  // non-empty list cannot be stored. The member keeps its old value, a line is logged once the
  // struct has been read, and sAfter is still read.
  NS_DECLARE_CLASS(Misfit)
  MRP_PROPERTY(int32_t, iBefore, 0)
  MRP_PROPERTY(std::optional<std::vector<std::shared_ptr<ZARNSecretInfo>>>, vRanges)
  MRP_PROPERTY(std::optional<std::string>, sAfter, "")
  MRP_DECLARATIONS(Misfit,
                   MRP_FIELD(iBefore, "tbev2_p_0_o_iBefore"),
                   MRP_FIELD(vRanges, "tbev2_p_1_o_vRanges__x_VOZARNIdRange"),
                   MRP_FIELD(sAfter, "tbev2_p_2_o_sAfter"))
};

// Two fields declared against their tag order.
class Reversed : public TbeObjectV2 {
  // Declared with tag 1 before tag 0; the schema orders entries by tag, so sFirst is written and
  // read first.
  NS_DECLARE_CLASS(Reversed)
  MRP_PROPERTY(int32_t, iSecond, 0)
  MRP_PROPERTY(std::optional<std::string>, sFirst, "")
  MRP_DECLARATIONS(Reversed,
                   MRP_FIELD(iSecond, "tbev2_p_1_o_iSecond"),
                   MRP_FIELD(sFirst, "tbev2_p_0_o_sFirst"))
};

// Pairs each class declared above with its base class TbeObjectV2.
NS_DEFINE_CLASS(Reversed, TbeObjectV2)
NS_DEFINE_CLASS(Misfit, TbeObjectV2)
NS_DEFINE_CLASS(TwoNumbers, TbeObjectV2)
NS_DEFINE_CLASS(BadlyDeclared, TbeObjectV2)
NS_DEFINE_CLASS(LongExt, TbeObjectV2)

std::string describe(const MrpDescriptor& d) {
  // Renders a descriptor as text for comparison: none, a class name, or list(...) and map(key ->
  // value) built recursively, so VVONSString prints list(list(NSString)).
  if (d.isNone()) return "none";
  // A pair whose isMap is true prints its key and value; any other pair prints only its value, as
  // a list.
  if (const MrpPair* p = d.pair()) {
    return p->isMap() ? "map(" + describe(p->key()) + " -> " + describe(p->value()) + ")"
                      : "list(" + describe(p->value()) + ")";
  }
  return d.className();
}

}  // namespace

// A valid name splits into 5 to 8 underscore parts: prefix, p, tag, flag letter, name, then an
// optional empty part, x and ext. The field name gets tbe_ prepended, and only the letter r, in
// either case, sets flag 1.
TEST(MrpSchemaTest, DeclarationNamesParse) {
  struct Case {
    std::string name;
    int tag;
    int flag;
    std::string field;
    std::string ext;
  };
  const Case cases[] = {
      {"tbev2_p_14_o_iReportNum", 14, 0, "tbe_iReportNum", "none"},
      {"tbev2_p_0_r_uniAttributes__x_M09ONSStringM09ONSStringONSData", 0, 1, "tbe_uniAttributes",
       "map(NSString -> map(NSString -> NSData))"},
      {"tbev2_p_3_o_vSecrets__x_VOZARNSecretInfo", 3, 0, "tbe_vSecrets", "list(ZARNSecretInfo)"},
      {"tbev2_p_2_x_sName", 2, 0, "tbe_sName", "none"},        // any letter but r is optional
      {"tbev2_p_200_R_sName", 200, 0, "tbe_sName", "none"},    // r exactly
      {"tbev2_p_1_o_sName_", 1, 0, "tbe_sName", "none"},       // six parts: no ext
      {"tbev2_p_1_o_sName__x", 1, 0, "tbe_sName", "none"},     // seven parts: no ext
      {"tbev2_p_9z_o_sName", 9, 0, "tbe_sName", "none"},       // the tag's leading digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool malformed = false;
    std::optional<MrpPropertyInfo> info = MrpObjectV2::parseDeclaration(c.name, malformed);
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(malformed);
    EXPECT_EQ(info->tag(), c.tag);
    EXPECT_EQ(info->flag(), c.flag);
    EXPECT_EQ(info->name(), c.field);
    EXPECT_EQ(describe(info->ext()), c.ext);
  }
  // Four parts and nine parts are both rejected, and malformed is set.
  for (std::string name : {"tbev2_p_1_o", "tbev2_p_1_o_a_b_c_d_e"}) {
    SCOPED_TRACE(name);
    bool malformed = false;
    EXPECT_FALSE(MrpObjectV2::parseDeclaration(name, malformed).has_value());
    EXPECT_TRUE(malformed);
  }
  bool malformed = false;
  // A different prefix is not an error: no info comes back and malformed stays false, which is how
  // LongExt's localOnly is passed over.
  EXPECT_FALSE(MrpObjectV2::parseDeclaration("tbev1_p_1_o_sName", malformed).has_value());
  EXPECT_FALSE(malformed) << "names without the prefix are not wire fields";
}

// In the ext notation, V opens a list and O starts a class name that runs to the end. M followed
// by two digits opens a map whose key spans that many characters. For M10ONSStringVONSNumber, the
// key is the ten characters ONSStringV, leaving ONSNumber as the value.
TEST(MrpSchemaTest, ExtNotationParses) {
  const std::pair<std::string, std::string> cases[] = {
      {"M09ONSStringM09ONSStringONSData", "map(NSString -> map(NSString -> NSData))"},
      {"VONSNumber", "list(NSNumber)"},
      {"VOZARNContentInfo", "list(ZARNContentInfo)"},
      {"ONSString", "NSString"},
      {"VVONSString", "list(list(NSString))"},
      {"M09ONSStringVONSNumber", "map(NSString -> list(NSNumber))"},
      {"M10ONSStringVONSNumber", "map(NSStringV -> NSNumber)"},  // the length decides where the key ends
      {"M09ONSString", "none"},                                 // no value
      {"M99ONSString", "none"},            // key length past the end
      {"M9ONSString", "none"},             // one digit
      {"XONSString", "none"},
      {"O", "none"},
      {"V", "none"},
      {"", "none"},
      {std::string(118, 'V') + "ONSNumber", "127 ok"},
      {std::string(119, 'V') + "ONSNumber", "none"},  // 128 characters
  };
  for (const auto& [ext, expected] : cases) {
    SCOPED_TRACE(ext);
    MrpDescriptor d = MrpPair::pairFromExtStr(ext);
    // 127 ok marks the longest ext accepted, 118 V characters plus ONSNumber; for it only a
    // non-none result is checked.
    if (expected == "127 ok") {
      EXPECT_FALSE(d.isNone());
    } else {
      EXPECT_EQ(describe(d), expected);
    }
  }
  // description prints <key, value>, with (null) for a list's missing key and MrpPair where the
  // value is itself a pair.
  EXPECT_EQ(MrpPair::pairWithValue(MrpDescriptor::ofClass("NSNumber"))->description(), "<(null), NSNumber>");
  EXPECT_EQ(MrpPair::pairWithValue(MrpDescriptor::ofPair(MrpPair::pairWithValue(MrpDescriptor::ofClass("NSData"))),
                                   MrpDescriptor::ofClass("NSString"))
                ->description(),
            "<NSString, MrpPair>");
}

// The schema iterates in tag order, so tag 20 comes after 9. Each entry reports its type as an
// encoded type: B, s, f and d for the scalars, and @"Class" for object members.
TEST(MrpSchemaTest, SchemaComesFromTheDeclarationsAndIsShared) {
  SampleEverything sample;
  std::shared_ptr<const MrpSchema> schema = sample.tbePropsDescription();
  ASSERT_NE(schema, nullptr);
  std::vector<std::string> entries;
  for (const auto& [tag, info] : *schema) entries.push_back(std::to_string(tag) + " " + info.type());
  EXPECT_EQ(entries, (std::vector<std::string>{"0 B", "1 s", "2 f", "3 d", "4 @\"NSData\"", "5 @\"ZARNIdRange\"",
                                               "6 @\"NSArray\"", "7 @\"NSArray\"", "8 @\"NSDictionary\"",
                                               "9 @\"NSString\"", "20 @\"NSArray\""}));
  // Tag 9 is declared with the r flag, which makes it the one required field.
  EXPECT_EQ(schema->at(9).flag(), 1);
  EXPECT_EQ(schema->at(9).description(),
            "{\n    tag      : 9\n    required : 1\n    name     : tbe_sName\n    type     : @\"NSString\"\n"
            "    ext      : (null)\n}\n");

  // Every thread, and every later object of the class, gets the one cached schema.
  std::vector<std::shared_ptr<const MrpSchema>> seen(4);
  std::vector<std::thread> threads;
  // Four threads ask for the schema at once; comparing the shared_ptrs checks that each got the
  // same object that was already cached, not an equal copy.
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = SampleEverything().tbePropsDescription(); });
  }
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, schema);

  // ZARNIdRange's two int64 fields report the encoded type q, paired with their declaration names
  // in tag order.
  EXPECT_EQ(ZARNIdRange().tbePropertiesWithEncodedTypes(),
            (std::vector<std::pair<std::string, std::string>>{{"tbev2_p_0_o_lBeginId", "q"},
                                                              {"tbev2_p_1_o_lEndId", "q"}}));
}

TEST(MrpSchemaTest, MalformedDeclarationLeavesTheClassWithoutASchema) {
  ns::LogCapture log;
  BadlyDeclared bad;
  EXPECT_EQ(bad.tbePropsDescription(), nullptr);
  // The null result is kept as well: asking again does not retry the parse.
  EXPECT_EQ(bad.tbePropsDescription(), nullptr) << "and stays without one";
  // Without a schema, toData gives empty bytes and logs the pack line. fromData still returns true
  // but stores nothing, so iGood keeps its default 3.
  EXPECT_EQ(bad.toData(), ns::Data{});
  EXPECT_TRUE(log.contains("test pack return empty"));
  EXPECT_TRUE(bad.fromData(bytes("00 09 10 09")));
  EXPECT_EQ(bad.tbe_iGood(), 3) << "nothing is unpacked";
}

TEST(MrpObjectTest, FieldsPackInTagOrder) {
  EXPECT_EQ(hex(TwoNumbers().toData().value()), "0C 10 05");

  // ZARNUserId encodes as tag 0 short string 06 02 61 62, tag 2 lUId 20 05, and tag 3 empty token
  // 36 00. Tag 1 vGuid is absent and so is omitted.
  ZARNUserId user;
  user.setTbe_sUA("ab");
  user.setTbe_lUId(5);
  EXPECT_EQ(hex(user.toData().value()), "06 02 61 62 20 05 36 00") << "empty token written, absent guid left out";
  user.setTbe_sUA(std::nullopt);
  user.setTbe_sToken(std::nullopt);
  EXPECT_EQ(hex(user.toData().value()), "20 05") << "absent strings are left out";

  ZARNIdRange range;
  range.setTbe_lEndId(20);
  EXPECT_EQ(hex(range.toData().value()), "0C 10 14") << "bare fields, no struct heads";
  // As an attribute, the same three bytes are wrapped in a struct start 0A and a struct end 0B at
  // tag 0.
  MrpAttribute attributes;
  ASSERT_TRUE(range.setInAttributes(attributes, "tRange"));
  EXPECT_EQ(hex(attributes.attrValueWithName("tRange", "").value()), "0A 0C 10 14 0B") << "with heads as an attribute";
}

// isRead is not sent and keeps its initial value 1, while sContent keeps its empty default.
TEST(MrpObjectTest, MissingFieldsKeepTheirDefaults) {
  ZARNSecretInfo secret;
  ASSERT_TRUE(secret.fromData(bytes("00 05 90 01")));  // lSId 5, isFavor 1, no isRead
  EXPECT_EQ(secret.tbe_lSId(), 5);
  EXPECT_EQ(secret.tbe_isFavor(), 1);
  EXPECT_EQ(secret.tbe_isRead(), 1);
  EXPECT_EQ(secret.tbe_sContent(), "");

  // 00 01 sets tag 0 iStatus to 1. 39 0C is tag 3 as a list whose count is the zero head, so the
  // list becomes present and empty.
  ZARNSecretListRsp page;
  ASSERT_TRUE(page.fromData(bytes("00 01")));
  EXPECT_EQ(page.tbe_iStatus(), 1);
  EXPECT_FALSE(page.tbe_vSecrets().has_value()) << "an absent list stays absent, not empty";
  ASSERT_TRUE(page.fromData(bytes("39 0C")));
  ASSERT_TRUE(page.tbe_vSecrets().has_value());
  EXPECT_TRUE(page.tbe_vSecrets()->empty());
}

TEST(MrpObjectTest, NumbersConvertToTheFieldsType) {
  // lSId (64-bit) receives a double; iColorId (32-bit) receives a 64-bit value; isFavor (8-bit)
  // receives 258.
  MrpOutputStream out;
  // Tags 0, 2 and 9 are lSId, iColorId and isFavor. -7.9 truncates to -7, 0x100000005 keeps its
  // low 32 bits (5), and 258 = 0x102 keeps its low 8 bits (2).
  out.writeDouble(-7.9, 0);
  out.writeInt(0x100000005LL, 2);
  out.writeInt(258, 9);
  ZARNSecretInfo secret;
  ASSERT_TRUE(secret.fromData(out.data().value()));
  EXPECT_EQ(secret.tbe_lSId(), -7) << "truncated toward zero";
  EXPECT_EQ(secret.tbe_iColorId(), 5) << "the low 32 bits";
  EXPECT_EQ(secret.tbe_isFavor(), 2) << "the low 8 bits";
}

// A struct read as an element of a list (or from an attribute) takes its integers quickly, one
// after another; it must read them exactly as a struct read on its own does: every size and
// sign, ZERO, a padded or two-byte head, a double, and integers in the last bytes of the data.
TEST(MrpObjectTest, IntegersReadTheSameInAListAsAlone) {
  // One case for each integer head form at tag 0: ZERO, INT1, INT2, INT4 and INT8 at their limits,
  // the two-byte head F0 00 for tag 0, and a little-endian double that converts to -7.
  const struct {
    const char* fields;  // tag 0 (lSId), then whatever follows
    int64_t sid;
  } cases[] = {
      {"0C", 0},
      {"00 7F", 127},
      {"00 80", -128},
      {"01 80 00", -32768},
      {"02 7F FF FF FF", INT32_MAX},
      {"02 FF FF 7F FF", -32769},
      {"03 80 00 00 00 00 00 00 00", INT64_MIN},
      {"03 00 00 00 00 00 00 00 05", 5},
      {"F0 00 09", 9},
      {"05 00 00 00 00 00 00 1C C0", -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    // lSId, iColorId 7, iType -1 (INT1 FF), isRead 0 (ZERO), the list's other element after it.
    const std::string secret = std::string(c.fields) + " 20 07 50 FF AC";
    ZARNSecretInfo alone;
    ASSERT_TRUE(alone.fromData(bytes(secret)));
    EXPECT_EQ(alone.tbe_lSId(), c.sid);

    ZARNSecretListRsp page;
    // 39 00 02 is the list at tag 3 with count 2. Each element is the same secret framed by 0A and
    // 0B at tag 0.
    ASSERT_TRUE(page.fromData(bytes("39 00 02 0A " + secret + " 0B 0A " + secret + " 0B")));
    ASSERT_EQ(page.tbe_vSecrets()->size(), 2u);
    for (const auto& element : *page.tbe_vSecrets()) {
      EXPECT_EQ(element->tbe_lSId(), c.sid);
      EXPECT_EQ(element->tbe_iColorId(), 7);
      EXPECT_EQ(element->tbe_iType(), -1);
      EXPECT_EQ(element->tbe_isRead(), 0);
      EXPECT_EQ(element->tbe_iNotRead(), 0) << "absent: its initial value";
      // Each element re-encodes to the same bytes as the struct read alone, so both read paths
      // stored identical values.
      EXPECT_EQ(element->toData(), alone.toData());
    }
  }
}

// The elements of a list share allocations: one held alone keeps its fields after the list and
// the others are gone.
TEST(MrpObjectTest, ListElementOutlivesItsList) {
  // The page goes out of scope at the closing brace, leaving kept as the only owner of element 70.
  std::shared_ptr<ZARNSecretInfo> kept;
  {
    auto page = MrpObject::fromData<ZARNSecretListRsp>(makeSamplePage(100)->toData().value());
    ASSERT_NE(page, nullptr);
    kept = page->tbe_vSecrets()->at(70);
  }
  // makeSamplePage is deterministic, so a fresh page's element 70 serves as the reference.
  const auto fresh = makeSamplePage(100)->tbe_vSecrets()->at(70);
  EXPECT_EQ(kept->toData(), fresh->toData());
  EXPECT_EQ(kept->tbe_sContent(), fresh->tbe_sContent());
}

// Fields declared against their tag order are still read by tag, as the schema orders them.
TEST(MrpObjectTest, FieldsDeclaredOutOfOrderReadByTag) {
  Reversed writer;
  writer.setTbe_sFirst("一");
  writer.setTbe_iSecond(300);
  const ns::Data encoded = writer.toData().value();
  // 06 03 E4 B8 80 is tag 0 as the three UTF-8 bytes of the string; 11 01 2C is tag 1 as INT2 300
  // (0x012C).
  EXPECT_EQ(hex(encoded), "06 03 E4 B8 80 11 01 2C");
  MrpOutputStream inside;
  // The object is written as a struct at tag 0 so that objectWithAttributeData finds the struct
  // head it reads.
  inside.writeObject(writer, 0);
  auto read = MrpObject::objectWithAttributeData<Reversed>(inside.data().value());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->tbe_sFirst(), "一");
  EXPECT_EQ(read->tbe_iSecond(), 300);
}

TEST(MrpObjectTest, FailedDecodeLeavesTheObjectAsItWas) {
  auto page = makeSamplePage(3);
  const ns::Data good = page->toData().value();
  ZARNSecretListRsp target;
  target.setTbe_iStatus(-9);
  ns::LogCapture quiet;
  // Cuts at the last byte, the middle and byte five each fail. After each, iStatus is still -9,
  // lNextBeginId 0 and the list absent, so nothing is stored unless the whole decode succeeds.
  for (size_t cut : {good.size() - 1, good.size() / 2, size_t{5}}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(target.fromData(ns::Data(good.begin(), good.begin() + static_cast<long>(cut))));
    EXPECT_EQ(target.tbe_iStatus(), -9);
    EXPECT_EQ(target.tbe_lNextBeginId(), 0);
    EXPECT_FALSE(target.tbe_vSecrets().has_value());
  }
  // The static fromData returns null rather than a partly filled object.
  EXPECT_EQ(MrpObject::fromData<ZARNSecretListRsp>(ns::Data(good.begin(), good.end() - 1)), nullptr);
  EXPECT_EQ(MrpObject::fromData<ZARNSecretListRsp>(ns::Data{}), nullptr) << "empty bytes give nothing";
}

// A value that does not fit its member leaves the member as it was, is logged only once the whole
// struct has been read, and does not keep the other fields from being stored; on its own or as an
// element of a list.
TEST(MrpObjectTest, ValueThatDoesNotFitIsLoggedAndLeavesTheMember) {
  // Builds tag 0 = 3, a one-element list of ZARNIdRange at tag 1, and the string after at tag 2.
  auto range = std::make_shared<ZARNIdRange>();
  range->setTbe_lBeginId(4);
  MrpOutputStream out;
  out.writeInt(3, 0);
  out.writeArray(ns::Value(ns::Array{ns::Value(range)}), 1, true);
  out.writeString("after", 2);
  const ns::Data good = out.data().value();
  const std::string line = "mrp Misfit: field tbe_vRanges does not take a array";

  Misfit target;
  // Starting from an empty list shows that a list that does not fit leaves the member's previous
  // value.
  target.setTbe_vRanges(std::vector<std::shared_ptr<ZARNSecretInfo>>{});
  {
    ns::LogCapture log;
    // Dropping two bytes cuts the string short. The decode fails, iBefore stays 0, and the
    // mismatch is never logged, because logging waits until the struct is complete.
    EXPECT_FALSE(target.fromData(ns::Data(good.begin(), good.end() - 2)));
    EXPECT_FALSE(log.contains(line)) << "a failed decode reports nothing of its fields";
    EXPECT_EQ(target.tbe_iBefore(), 0);
  }
  ns::LogCapture log;
  // The full bytes decode. The list is logged as not fitting and left empty, while iBefore and
  // sAfter are stored.
  ASSERT_TRUE(target.fromData(good));
  EXPECT_TRUE(log.contains(line));
  EXPECT_EQ(target.tbe_iBefore(), 3);
  ASSERT_TRUE(target.tbe_vRanges().has_value());
  EXPECT_TRUE(target.tbe_vRanges()->empty());
  EXPECT_EQ(target.tbe_sAfter(), "after");

  log.clear();
  MrpOutputStream wrapped;
  // target's empty list re-encodes as an empty list, which fits, so reading it back as a nested
  // struct logs nothing.
  wrapped.writeObject(target, 0);
  auto nested = MrpObject::objectWithAttributeData<Misfit>(wrapped.data().value());
  ASSERT_NE(nested, nullptr);
  EXPECT_FALSE(log.contains(line)) << "an empty list fits";
  MrpOutputStream misfitInside;
  // The good bytes are wrapped by hand in struct heads at tag 0, putting the misfit one level
  // down. The fresh object's list stays absent while sAfter is still read.
  misfitInside.writeTag(0, TBE_TYPE_STRUCT_S);
  misfitInside.writeBytes(good.data(), good.size());
  misfitInside.writeTag(0, TBE_TYPE_STRUCT_E);
  nested = MrpObject::objectWithAttributeData<Misfit>(misfitInside.data().value());
  ASSERT_NE(nested, nullptr);
  EXPECT_TRUE(log.contains(line));
  EXPECT_FALSE(nested->tbe_vRanges().has_value());
  EXPECT_EQ(nested->tbe_sAfter(), "after");
}

TEST(MrpObjectTest, NestedStructsAndContainersRoundTrip) {
  auto page = makeSamplePage(3);
  auto back = MrpObject::fromData<ZARNSecretListRsp>(page->toData().value());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->tbe_lNextBeginId(), 8123456789LL);
  ASSERT_EQ(back->tbe_vSecrets()->size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Each element is compared by its re-encoded bytes and by its text.
    const ZARNSecretInfo& a = *page->tbe_vSecrets()->at(i);
    const ZARNSecretInfo& b = *back->tbe_vSecrets()->at(i);
    EXPECT_EQ(a.toData(), b.toData());
    EXPECT_EQ(b.tbe_sContent(), a.tbe_sContent());
  }

  SampleEverything everything;
  // Sets every member kind except iShort and sName, which keep their defaults. The final byte
  // comparison shows that decode and re-encode agree on all of them.
  everything.setTbe_bFlag(true);
  everything.setTbe_fRatio(0.75f);
  everything.setTbe_dScore(-1.5);
  everything.setTbe_vBlob(ns::Data{0, 255});
  everything.setTbe_tRange(std::make_shared<ZARNIdRange>());
  everything.setTbe_vIds(std::vector<int64_t>{INT64_MIN, 0, 300});
  everything.setTbe_vNames(std::vector<std::string>{"甲", "乙"});
  everything.setTbe_mGroups(ns::Dictionary{{"x", ns::Array{1, 2}}});
  everything.setTbe_vGrid(std::vector<std::vector<int64_t>>{{}, {7}});
  const ns::Data encoded = everything.toData().value();
  SampleEverything copy;
  ASSERT_TRUE(copy.fromData(encoded));
  EXPECT_EQ(copy.tbe_bFlag(), true);
  EXPECT_EQ(copy.tbe_fRatio(), 0.75f);
  EXPECT_EQ(copy.tbe_dScore(), -1.5);
  EXPECT_EQ(copy.tbe_vBlob(), (ns::Data{0, 255}));
  ASSERT_NE(copy.tbe_tRange(), nullptr);
  EXPECT_EQ(copy.tbe_vIds(), (std::vector<int64_t>{INT64_MIN, 0, 300}));
  EXPECT_EQ(copy.tbe_vNames(), (std::vector<std::string>{"甲", "乙"}));
  EXPECT_EQ(copy.tbe_mGroups(), (ns::Dictionary{{"x", ns::Array{1, 2}}}));
  EXPECT_EQ(copy.tbe_vGrid(), (std::vector<std::vector<int64_t>>{{}, {7}}));
  EXPECT_EQ(copy.toData(), encoded);
}

TEST(MrpObjectTest, RequiredFieldMustBeWrittenAndRead) {
  SampleEverything everything;
  // Clearing the required tag 9 makes toData return no value.
  everything.setTbe_sName(std::nullopt);
  ns::LogCapture quiet;
  EXPECT_FALSE(everything.toData().has_value()) << "an absent required field fails the encode";
  SampleEverything reader;
  // 0C 10 01 holds tag 0 zero and tag 1 = 1 and then ends, so the required tag 9 is missing and
  // fromData fails.
  EXPECT_FALSE(reader.fromData(bytes("0C 10 01"))) << "tag 9 missing";
}

TEST(MrpObjectTest, UnparsableExtReadsAbsentAndHidesLaterFields) {
  LongExt writer;
  // The unparsable ext leaves tag 1 with no descriptor. fromData reads it as absent without
  // consuming its bytes, so the list head sits where tag 2 is looked for.
  EXPECT_EQ(writer.tbePropsDescription()->at(1).ext().isNone(), true);
  EXPECT_EQ(writer.tbePropsDescription()->count(3), 1u);
  EXPECT_EQ(writer.tbePropsDescription()->size(), 4u) << "the undeclared member is not a field";
  MrpOutputStream out;
  out.writeInt(1, 0);
  out.writeArray(ns::Array{5}, 1, true);
  out.writeInt(3, 2);
  out.writeInt(4, 3);
  LongExt reader;
  // The decode still returns true, although iAfter at tag 2 is never reached.
  ASSERT_TRUE(reader.fromData(out.data().value()));
  EXPECT_EQ(reader.tbe_iBefore(), 1);
  EXPECT_FALSE(reader.tbe_vList().has_value());
  EXPECT_EQ(reader.tbe_iAfter(), 0) << "the unread list head stands before it";

  // Encoding writes the list from the member value despite its none descriptor. 19 00 01 00 08 is
  // tag 1, count 1, element 8, and 2C is iAfter's zero at tag 2.
  reader.setTbe_vList(std::vector<int64_t>{8});
  reader.setTbe_uSkipped(99);
  reader.setTbe_iLocal(99);
  EXPECT_EQ(hex(reader.toData().value()), "00 01 19 00 01 00 08 2C") << "unsigned 64-bit and local fields not written";
}

TEST(MrpObjectTest, DescriptionListsDeclaredFields) {
  ZARNIdRange range;
  range.setTbe_lEndId(20);
  // Each declared field is printed under its declaration name, one per tab-indented line. An
  // absent vGuid shows as (null) and an empty string as nothing.
  EXPECT_EQ(range.description(), "{\n\ttbev2_p_0_o_lBeginId: 0\n\ttbev2_p_1_o_lEndId: 20\n}\n");
  ZARNUserId user;
  EXPECT_EQ(user.description(),
            "{\n\ttbev2_p_0_o_sUA: \n\ttbev2_p_1_o_vGuid: (null)\n\ttbev2_p_2_o_lUId: 0\n\ttbev2_p_3_o_sToken: \n}\n");
  EXPECT_EQ(ZARNUserId().tbeType(), "ZARN.UserId");
  // The base MrpObjectV2 has no wire type name, so tbeType is empty.
  EXPECT_EQ(MrpObjectV2().tbeType(), "");
}

TEST(MrpObjectTest, BaseObjectPacksNothingAndSaysSo) {
  ns::LogCapture log;
  // The plain MrpObject base returns empty bytes from toData and true from fromData, logging one
  // fixed line for each call.
  MrpObject base;
  EXPECT_EQ(base.toData(), ns::Data{});
  EXPECT_TRUE(base.fromData(bytes("00 01")));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"需要由子类重写此方法！ , pack", "需要由子类重写此方法！,unpack"}));
}
