/*
 * Tests the keyed archiver and unarchiver with small registered classes whose coding hooks
 * exercise every typed encode and decode call. The helpers archive, unarchive, plistOf and
 * objectsOfClass let each test check both the decoded values and the property-list layout:
 * $archiver, $version, $top, and the $objects list whose entries refer to each other and to class
 * entries by UID. Later tests rewrite a valid archive through damaged, or build one from scratch
 * with chainArchive, and expect every malformed shape to fail with kCoderReadCorruptError.
 * Archiving values that cannot be read back is expected to fail with kCoderInvalidValueError
 * instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <tuple>

#include "platform/foundation/foundation.h"

using ns::Array;
using ns::Data;
using ns::Dictionary;
using ns::KeyedArchiver;
using ns::KeyedUnarchiver;
using ns::Value;

namespace {

class Contact : public ns::Object {
  NS_DECLARE_CLASS(Contact)
 public:
  std::string name, phone;

  // Both strings go in as object entries; on decode, stringValue turns the decoded Values back
  // into std::string.
  void encodeWithCoder(ns::KeyedArchiver& coder) const override {
    coder.encodeObject(phone, "phone");
    coder.encodeObject(name, "name");
  }
  bool initWithCoder(ns::KeyedUnarchiver& coder) override {
    phone = coder.decodeObjectForKey("phone").stringValue();
    name = coder.decodeObjectForKey("name").stringValue();
    return true;
  }
};

// Covers every typed encoder plus optional bytes, a nested Value and two shared Contact
// references. The base hooks run first, so a single archive entry holds the inherited name and
// phone beside Card's own keys.
class Card : public Contact {
  NS_DECLARE_CLASS(Card)
 public:
  int32_t level = 0;
  int64_t id = 0;
  bool starred = false;
  double ratio = 0;
  float scale = 0;
  ns::Size size;
  ns::EdgeInsets insets;
  std::optional<Data> raw;
  Value extra;
  std::shared_ptr<Contact> friendA, friendB;

  void encodeWithCoder(ns::KeyedArchiver& coder) const override {
    Contact::encodeWithCoder(coder);
    coder.encodeInt32(level, "level");
    coder.encodeInt64(id, "id");
    coder.encodeBool(starred, "starred");
    coder.encodeDouble(ratio, "ratio");
    coder.encodeFloat(scale, "scale");
    coder.encodeCGSize(size, "size");
    coder.encodeUIEdgeInsets(insets, "insets");
    // raw is written only when present; when the key is absent, decodeBytesForKey gives an empty
    // optional, so the field comes back empty.
    if (raw) coder.encodeBytes(*raw, "raw");
    coder.encodeObject(extra, "extra");
    coder.encodeObject(friendA, "friendA");
    coder.encodeObject(friendB, "friendB");
  }
  bool initWithCoder(ns::KeyedUnarchiver& coder) override {
    Contact::initWithCoder(coder);
    level = coder.decodeInt32ForKey("level");
    id = coder.decodeInt64ForKey("id");
    starred = coder.decodeBoolForKey("starred");
    ratio = coder.decodeDoubleForKey("ratio");
    scale = coder.decodeFloatForKey("scale");
    size = coder.decodeCGSizeForKey("size");
    insets = coder.decodeUIEdgeInsetsForKey("insets");
    raw = coder.decodeBytesForKey("raw");
    extra = coder.decodeObjectForKey("extra");
    // decodeObjectOfClass yields null for a missing or null friend, which the round-trip test
    // expects for friendA.
    friendA = coder.decodeObjectOfClass<Contact>("friendA");
    friendB = coder.decodeObjectOfClass<Contact>("friendB");
    return true;
  }
};

// A node of a chain: archives whatever it holds.
class Node : public ns::Object {
  // Used to build an object that contains itself and a 300-deep chain, both of which archiving
  // must reject.
  NS_DECLARE_CLASS(Node)
 public:
  Value child;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override { coder.encodeObject(child, "child"); }
  bool initWithCoder(ns::KeyedUnarchiver& coder) override {
    child = coder.decodeObjectForKey("child");
    return true;
  }
};

// Declines to decode unless its archive says "ok".
class Picky : public ns::Object {
  NS_DECLARE_CLASS(Picky)
 public:
  bool ok = false;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override { coder.encodeBool(ok, "ok"); }
  // Returning false makes the unarchiver treat this object as nil; the archive as a whole does not
  // fail.
  bool initWithCoder(ns::KeyedUnarchiver& coder) override { return coder.decodeBoolForKey("ok"); }
};

// Uses keys that look like the layout's own.
class Dollars : public ns::Object {
  NS_DECLARE_CLASS(Dollars)
 public:
  std::string cls, objects;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override {
    // User keys that begin with "$" are expected to come back unchanged and must not clash with
    // the layout's own entries.
    coder.encodeObject(cls, "$class");
    coder.encodeObject(objects, "$$objects");
  }
  bool initWithCoder(ns::KeyedUnarchiver& coder) override {
    cls = coder.decodeObjectForKey("$class").stringValue();
    objects = coder.decodeObjectForKey("$$objects").stringValue();
    return true;
  }
};

// Registered but not archivable.
class Plain : public ns::Object {
  // Registered with NS_DEFINE_CLASS rather than the codable macro, so the class can be found by
  // name but cannot be archived or decoded.
  NS_DECLARE_CLASS(Plain)
};

// Each codable class is registered together with its superclass; this is what yields recorded
// class chains such as Card, Contact, NSObject.
NS_DEFINE_CODABLE_CLASS(Contact, ns::Object)
NS_DEFINE_CODABLE_CLASS(Card, Contact)
NS_DEFINE_CODABLE_CLASS(Node, ns::Object)
NS_DEFINE_CODABLE_CLASS(Picky, ns::Object)
NS_DEFINE_CODABLE_CLASS(Dollars, ns::Object)
NS_DEFINE_CLASS(Plain, ns::Object)

std::shared_ptr<Contact> contact(std::string name, std::string phone) {
  auto c = std::make_shared<Contact>();
  c->name = std::move(name);
  c->phone = std::move(phone);
  return c;
}

// Values sit at edges: a negative int32, the int64 minimum, a ratio with no exact binary form that
// is later compared exactly, a negative inset, non-ASCII text and a nested collection. Both
// friends stay null.
std::shared_ptr<Card> fullCard() {
  auto card = std::make_shared<Card>();
  card->name = "张三";
  card->phone = "13800138000";
  card->level = -7;
  card->id = std::numeric_limits<int64_t>::min();
  card->starred = true;
  card->ratio = 0.1;
  card->scale = 1.25f;
  card->size = {3, 4.5};
  card->insets = {1, 2, 3.25, -4};
  card->raw = Data{0, 1, 2};
  card->extra = Dictionary{{"list", Array{1, "two"}}};
  return card;
}

Data archive(const Value& root) {
  ns::ErrorPtr error;
  auto data = KeyedArchiver::archivedDataWithRootObject(root, &error);
  // Records a test failure that includes the error text, then returns empty Data so the calling
  // test can carry on.
  EXPECT_TRUE(data) << (error ? error->description() : "");
  return data.value_or(Data{});
}

Value unarchive(const Data& data, ns::ErrorPtr* error = nullptr) {
  return KeyedUnarchiver::unarchiveObjectWithData(data, error);
}

// Reads an archive as a plain property list so tests can inspect its raw layout.
Value plistOf(const Data& data) { return ns::PropertyListSerialization::propertyListWithData(data); }

// The $objects entries whose class is named name.
std::vector<size_t> objectsOfClass(const Value& plist, const std::string& name) {
  std::vector<size_t> out;
  const Value objects = plist["$objects"];
  for (size_t i = 0; i < objects.count(); ++i) {
    // Entries whose $class is not a UID are skipped: strings, numbers and the class entries
    // themselves. Each remaining entry's class UID indexes the class entry that holds $classname.
    auto cls = ns::uidValue(objects.at(i)["$class"]);
    if (cls && objects.at(*cls)["$classname"] == Value(name)) out.push_back(i);
  }
  return out;
}

}  // namespace

TEST(KeyedArchiverTest, ValuesArchiveInThePlatformShapes) {
  // Holds edge values for the round trip: uint64 max, a whole-valued double that must stay a
  // double, a bool that must not turn into a number, an explicit null, and the string "$null",
  // which must not be mistaken for the placeholder at index 0.
  const Value original = Dictionary{
      {"text", "北京"},
      {"int", 42},
      {"unsigned", std::numeric_limits<uint64_t>::max()},
      {"real", 2.5},
      {"whole real", 3.0},
      {"flag", true},
      {"bytes", Data{9, 8, 7}},
      {"date", ns::Date{1400000000.5}},
      {"null", Value::null()},
      {"list", Array{1, "two", Array{}, Dictionary{}}},
      {"dollar text", "$null"},
  };
  const Data data = archive(original);
  ns::ErrorPtr error;
  Value back = unarchive(data, &error);
  EXPECT_FALSE(error);
  EXPECT_EQ(back, original) << back.description();
  EXPECT_TRUE(back["flag"].isBool());
  EXPECT_TRUE(back["whole real"].isDouble());
  EXPECT_TRUE(back["null"].isNull());

  const Value plist = plistOf(data);
  EXPECT_EQ(plist["$archiver"], Value("NSKeyedArchiver"));
  EXPECT_EQ(plist["$version"], Value(100000));
  const Value objects = plist["$objects"];
  EXPECT_EQ(objects.at(0), Value("$null"));
  // $top maps "root" to the UID of the root object in $objects.
  auto root = ns::uidValue(plist["$top"]["root"]);
  ASSERT_TRUE(root);
  const Value dict = objects.at(*root);
  EXPECT_EQ(dict["NS.keys"].count(), original.count());
  EXPECT_EQ(dict["NS.objects"].count(), original.count());
  const Value dictClass = objects.at(*ns::uidValue(dict["$class"]));
  EXPECT_EQ(dictClass,
            Value(Dictionary{{"$classname", "NSDictionary"}, {"$classes", Array{"NSDictionary", "NSObject"}}}));
  // Strings and numbers stand as themselves; a date is an object with its time since 2001.
  auto dates = objectsOfClass(plist, "NSDate");
  ASSERT_EQ(dates.size(), 1u);
  // NS.time is stored relative to the reference date, so the expected value is the Unix time minus
  // kReferenceDateOffset.
  EXPECT_EQ(objects.at(dates[0])["NS.time"], Value(1400000000.5 - ns::Date::kReferenceDateOffset));
  EXPECT_EQ(objectsOfClass(plist, "NSNull").size(), 1u);
  // Two arrays are expected: the "list" value and the empty Array inside it. The empty Dictionary
  // and the root count as NSDictionary, not NSArray.
  EXPECT_EQ(objectsOfClass(plist, "NSArray").size(), 2u);
}

TEST(KeyedArchiverTest, ObjectsRoundTripThroughTheirHooksInsideCollections) {
  auto card = fullCard();
  auto other = contact("李四", "13900139000");
  // The same card is reachable through both the nested array and the dictionary.
  const Value root = Array{Array{card, other}, Dictionary{{"owner", card}}};
  const Data data = archive(root);
  Value back = unarchive(data);
  ASSERT_EQ(back.count(), 2u);
  auto decoded = back.at(0).at(0).objectAs<Card>();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->name, "张三");
  EXPECT_EQ(decoded->phone, "13800138000");
  EXPECT_EQ(decoded->level, -7);
  EXPECT_EQ(decoded->id, std::numeric_limits<int64_t>::min());
  EXPECT_TRUE(decoded->starred);
  EXPECT_EQ(decoded->ratio, 0.1);
  EXPECT_EQ(decoded->scale, 1.25f);
  EXPECT_EQ(decoded->size, (ns::Size{3, 4.5}));
  EXPECT_EQ(decoded->insets, (ns::EdgeInsets{1, 2, 3.25, -4}));
  EXPECT_EQ(decoded->raw, (Data{0, 1, 2}));
  EXPECT_EQ(decoded->extra, card->extra);
  EXPECT_FALSE(decoded->friendA);
  auto decodedOther = back.at(0).at(1).objectAs<Contact>();
  ASSERT_TRUE(decodedOther);
  // The plain Contact must not decode as the subclass, even though a Card sits beside it in the
  // same array.
  EXPECT_FALSE(back.at(0).at(1).objectAs<Card>());
  EXPECT_EQ(decodedOther->name, "李四");
  // The same card reached twice is one object again.
  EXPECT_EQ(back.at(1)["owner"].objectAs<Card>(), decoded);

  const Value plist = plistOf(data);
  auto cards = objectsOfClass(plist, "Card");
  // One Card entry shows that the second path to the card was written as a UID reference rather
  // than as a copy.
  ASSERT_EQ(cards.size(), 1u);
  const Value cardFields = plist["$objects"].at(cards[0]);
  EXPECT_EQ(plist["$objects"].at(*ns::uidValue(cardFields["$class"]))["$classes"],
            Value(Array{"Card", "Contact", "NSObject"}));
  // Typed values stand in the object itself; structs as their text form.
  EXPECT_EQ(cardFields["level"], Value(-7));
  EXPECT_EQ(cardFields["starred"], Value(true));
  // Size and insets are stored as text with their components separated by ", ".
  EXPECT_EQ(cardFields["size"], Value("{3, 4.5}"));
  EXPECT_EQ(cardFields["insets"], Value("{1, 2, 3.25, -4}"));
}

TEST(KeyedArchiverTest, ASharedObjectIsWrittenOnceAndDecodesAsOne) {
  auto shared = contact("shared", "1");
  auto card = fullCard();
  card->friendA = shared;
  card->friendB = shared;
  // The shared contact is reached four times: through friendA, through friendB and twice as an
  // array element.
  const Data data = archive(Array{card, shared, shared});
  EXPECT_EQ(objectsOfClass(plistOf(data), "Contact").size(), 1u);
  Value back = unarchive(data);
  auto decoded = back.at(0).objectAs<Card>();
  ASSERT_TRUE(decoded && decoded->friendA);
  EXPECT_EQ(decoded->friendA, decoded->friendB);
  EXPECT_EQ(back.at(1).objectAs<Contact>(), decoded->friendA);
  EXPECT_EQ(back.at(2).objectAs<Contact>(), decoded->friendA);
  EXPECT_EQ(decoded->friendA->name, "shared");
}

TEST(KeyedArchiverTest, MissingKeysReadAsZeroAndWrongKindsFailTheArchive) {
  KeyedArchiver archiver;
  archiver.encodeInt32(5, "n");
  archiver.encodeObject("text", "s");
  // A nil object still records its key, so containsValueForKey is true while the decoded value is
  // nil.
  archiver.encodeObject(Value(), "nothing");
  auto data = archiver.encodedData();
  ASSERT_TRUE(data);

  KeyedUnarchiver reader(*data);
  EXPECT_TRUE(reader.containsValueForKey("n"));
  EXPECT_TRUE(reader.containsValueForKey("nothing"));
  EXPECT_FALSE(reader.containsValueForKey("missing"));
  // A missing key decodes as the zero of its kind and does not put the reader into a failed state.
  EXPECT_EQ(reader.decodeInt32ForKey("missing"), 0);
  EXPECT_FALSE(reader.decodeBoolForKey("missing"));
  EXPECT_EQ(reader.decodeDoubleForKey("missing"), 0.0);
  EXPECT_TRUE(reader.decodeObjectForKey("missing").isNil());
  EXPECT_TRUE(reader.decodeObjectForKey("nothing").isNil());
  EXPECT_FALSE(reader.decodeBytesForKey("missing"));
  EXPECT_EQ(reader.decodeCGSizeForKey("missing"), ns::Size{});
  // A value written as an int32 reads back through the int64 decoder without failing.
  EXPECT_EQ(reader.decodeInt64ForKey("n"), 5);
  EXPECT_EQ(reader.decodeObjectForKey("s"), Value("text"));
  EXPECT_FALSE(reader.failed());

  // A number where an object is expected, or the reverse, is a damaged archive.
  EXPECT_TRUE(reader.decodeObjectForKey("n").isNil());
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.error()->code(), ns::kCoderReadCorruptError);
  // Once the reader has failed, it keeps failing: even a well-formed key such as "n" now reads as
  // 0.
  EXPECT_EQ(reader.decodeInt32ForKey("n"), 0);

  KeyedUnarchiver second(*data);
  // The reverse mismatch also fails: a fresh reader asked for a number where an object is stored.
  EXPECT_EQ(second.decodeInt32ForKey("s"), 0);
  EXPECT_TRUE(second.failed());
}

TEST(KeyedArchiverTest, KeysThatLookLikeTheLayoutsOwnAreKeptApart) {
  auto d = std::make_shared<Dollars>();
  d->cls = "mine";
  d->objects = "also mine";
  KeyedArchiver archiver;
  // "$top" and "$version" are used as ordinary keys at the top level, alongside the layout's own
  // entries with the same names.
  archiver.encodeObject(d, "$top");
  archiver.encodeInt32(1, "$version");
  auto data = archiver.encodedData();
  ASSERT_TRUE(data);
  KeyedUnarchiver reader(*data);
  EXPECT_EQ(reader.decodeInt32ForKey("$version"), 1);
  auto back = reader.decodeObjectOfClass<Dollars>("$top");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cls, "mine");
  EXPECT_EQ(back->objects, "also mine");
}

TEST(KeyedArchiverTest, ArchivedClassNamesCanBeMapped) {
  auto c = contact("n", "p");
  KeyedArchiver archiver;
  // The mapping applies to this archiver only. The written class entry says "RemoteContact", which
  // no class registers, so a plain unarchive fails and names it in the error.
  archiver.setClassName("RemoteContact", Contact::staticClass());
  archiver.encodeObject(c, "root");
  Data data = *archiver.encodedData();
  EXPECT_EQ(objectsOfClass(plistOf(data), "RemoteContact").size(), 1u);

  ns::ErrorPtr error;
  EXPECT_TRUE(unarchive(data, &error).isNil());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ns::kCoderReadCorruptError);
  EXPECT_NE(error->description().find("RemoteContact"), std::string::npos);

  KeyedUnarchiver reader(data);
  // The per-reader mapping sends the archived name back to Contact.
  reader.setClass(Contact::staticClass(), "RemoteContact");
  auto back = reader.decodeObjectOfClass<Contact>("root");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->phone, "p");

  // The tables shared by every archiver and unarchiver.
  KeyedArchiver::setClassNameForClass("SharedContact", Contact::staticClass());
  KeyedUnarchiver::setClassForClassName(&Contact::staticClass(), "SharedContact");
  data = archive(c);
  EXPECT_EQ(objectsOfClass(plistOf(data), "SharedContact").size(), 1u);
  EXPECT_TRUE(unarchive(data).objectAs<Contact>());
  KeyedArchiver::setClassNameForClass("", Contact::staticClass());
  KeyedUnarchiver::setClassForClassName(nullptr, "SharedContact");
  EXPECT_TRUE(unarchive(data).isNil());
  EXPECT_EQ(objectsOfClass(plistOf(archive(c)), "Contact").size(), 1u);
}

namespace {

// Decodes an unknown class as the nearest ancestor in its recorded chain that this program has.
class NearestAncestor : public ns::KeyedUnarchiverDelegate {
 public:
  // Records the unknown name and its recorded chain, then returns the first name in that chain
  // which some class registers. For CardV2, Contact, NSObject that is Contact.
  const ns::Class* cannotDecodeObjectOfClassName(KeyedUnarchiver&, const std::string& name,
                                                 const std::vector<std::string>& classNames) override {
    asked.push_back(name);
    chain = classNames;
    for (const auto& n : classNames) {
      if (const ns::Class* cls = ns::Class::named(n)) return cls;
    }
    return nullptr;
  }
  std::vector<std::string> asked;
  std::vector<std::string> chain;
};

class Fixed : public ns::KeyedUnarchiverDelegate {
 public:
  // Gives the same answer, which may be nullptr, whatever name is asked about.
  explicit Fixed(const ns::Class* cls) : cls_(cls) {}
  const ns::Class* cannotDecodeObjectOfClassName(KeyedUnarchiver&, const std::string&,
                                                 const std::vector<std::string>&) override {
    return cls_;
  }

 private:
  const ns::Class* cls_;
};

}  // namespace

TEST(KeyedArchiverTest, ADelegateChoosesTheClassOfAnUnknownName) {
  auto card = fullCard();
  KeyedArchiver archiver;
  // CardV2 replaces Card as the first name of the recorded chain; Contact and NSObject stay
  // unchanged.
  archiver.setClassName("CardV2", Card::staticClass());
  // The card appears twice, yet the delegate is expected to be asked only once. The second
  // reference resolves to the object already decoded, as the identity check further down confirms.
  archiver.encodeObject(Array{card, card}, "object");
  Data data = *archiver.encodedData();

  auto delegate = std::make_shared<NearestAncestor>();
  KeyedUnarchiver reader(data);
  reader.setDelegate(delegate);
  Value back = reader.decodeObjectForKey("object");
  ASSERT_FALSE(reader.failed()) << reader.error()->description();
  auto decoded = back.at(0).objectAs<Contact>();
  ASSERT_TRUE(decoded);
  EXPECT_FALSE(back.at(0).objectAs<Card>());
  EXPECT_EQ(decoded->name, "张三");
  EXPECT_EQ(back.at(1).objectAs<Contact>(), decoded);
  EXPECT_EQ(delegate->asked, std::vector<std::string>{"CardV2"});
  EXPECT_EQ(delegate->chain, (std::vector<std::string>{"CardV2", "Contact", "NSObject"}));

  // Without a delegate, or with one that has no answer or a class that cannot be archived,
  // the archive fails.
  const std::vector<std::pair<const char*, std::shared_ptr<ns::KeyedUnarchiverDelegate>>> refusals = {
      {"no delegate", nullptr},
      {"no answer", std::make_shared<Fixed>(nullptr)},
      {"class without coding", std::make_shared<Fixed>(&Plain::staticClass())},
  };
  // Each case needs a fresh reader, because failure persists on a reader.
  for (const auto& [name, d] : refusals) {
    KeyedUnarchiver refusing(data);
    refusing.setDelegate(d);
    EXPECT_TRUE(refusing.decodeObjectForKey("object").isNil()) << name;
    EXPECT_TRUE(refusing.failed()) << name;
  }
}

TEST(KeyedArchiverTest, AllowedClassesKeepAnArchiveToItsOwnClasses) {
  // The root array also holds a string and a dictionary, which must decode even though only
  // Contact is in the allowed list.
  const Data cardData = *KeyedArchiver::archivedDataWithRootObject(Array{fullCard(), "text", Dictionary{{"n", 1}}});
  const Data contactData = *KeyedArchiver::archivedDataWithRootObject(contact("a", "b"));
  const std::vector<const ns::Class*> onlyContacts{&Contact::staticClass()};

  KeyedUnarchiver plain(contactData);
  plain.setAllowedClasses(onlyContacts);
  EXPECT_TRUE(plain.decodeObjectOfClass<Contact>("root"));

  // A class the program has but the reader does not allow is unknown: it fails without a
  // delegate, and the delegate may only choose among the allowed ones.
  const std::vector<std::tuple<const char*, std::shared_ptr<ns::KeyedUnarchiverDelegate>, bool>> cases = {
      {"no delegate", nullptr, false},
      {"an allowed class", std::make_shared<Fixed>(&Contact::staticClass()), true},
      {"the class itself", std::make_shared<Fixed>(&Card::staticClass()), false},
  };
  for (const auto& [name, delegate, decodes] : cases) {
    KeyedUnarchiver reader(cardData);
    // Card is registered but not allowed, so it is treated like an unknown name and the delegate
    // is asked about it.
    reader.setAllowedClasses(onlyContacts);
    reader.setDelegate(delegate);
    // When the delegate returns Card itself, decoding still fails, because its answer must also be
    // an allowed class.
    const Value back = reader.decodeObjectForKey("root");
    EXPECT_EQ(!reader.failed(), decodes) << name;
    if (decodes) {
      EXPECT_TRUE(back.at(0).objectAs<Contact>()) << name;
      EXPECT_FALSE(back.at(0).objectAs<Card>()) << name;
      EXPECT_EQ(back.at(1), Value("text")) << name;
    }
  }
}

TEST(KeyedArchiverTest, ArchivingFailsForWhatCouldNotBeRead) {
  auto loop = std::make_shared<Node>();
  loop->child = loop;
  Value deep;
  // Builds 300 nested Nodes, which the test expects to exceed the archiver's nesting limit.
  for (int i = 0; i < 300; ++i) {
    auto n = std::make_shared<Node>();
    n->child = deep;
    deep = n;
  }
  // One unarchivable value inside a collection fails the whole archive, and a raw UID cannot be
  // archived either.
  const std::vector<std::pair<const char*, Value>> cases = {
      {"class without coding", Value(std::make_shared<Plain>())},
      {"inside a collection", Array{contact("a", "b"), Dictionary{{"x", std::make_shared<Plain>()}}}},
      {"a UID", ns::UID::make(1)},
      {"object containing itself", loop},
      {"nesting past the limit", deep},
  };
  for (const auto& [name, value] : cases) {
    ns::ErrorPtr error;
    EXPECT_FALSE(KeyedArchiver::archivedDataWithRootObject(value, &error)) << name;
    ASSERT_TRUE(error) << name;
    EXPECT_EQ(error->code(), ns::kCoderInvalidValueError) << name;
  }
  // Otherwise the node's reference to itself would keep it alive after the test.
  loop->child = Value();  // break the cycle

  // supportsCoding answers the same question without writing anything: plain collections and
  // codable objects qualify, while Plain does not.
  EXPECT_TRUE(KeyedArchiver::supportsCoding(Value(contact("a", "b"))));
  EXPECT_TRUE(KeyedArchiver::supportsCoding(Array{1}));
  EXPECT_FALSE(KeyedArchiver::supportsCoding(Value(std::make_shared<Plain>())));
}

TEST(KeyedArchiverTest, AnObjectThatDeclinesDecodesAsNil) {
  auto yes = std::make_shared<Picky>();
  yes->ok = true;
  auto no = std::make_shared<Picky>();
  ns::ErrorPtr error;
  // The declining object is dropped rather than kept as null: the array shrinks from three to two
  // entries and the dictionary loses "k". No error is reported.
  Value back = unarchive(archive(Array{no, yes, Dictionary{{"k", no}}}), &error);
  EXPECT_FALSE(error);
  ASSERT_EQ(back.count(), 2u);
  EXPECT_TRUE(back.at(0).objectAs<Picky>());
  EXPECT_EQ(back.at(1), Value(Dictionary{}));
  // A declining root makes the whole result nil, still without an error.
  EXPECT_TRUE(unarchive(archive(no), &error).isNil());
  EXPECT_FALSE(error);
}

TEST(KeyedArchiverTest, ArchivesCanBeWrittenAsXml) {
  KeyedArchiver archiver;
  archiver.setOutputFormat(ns::PropertyListFormat::XML);
  archiver.encodeObject(fullCard(), "root");
  auto data = archiver.encodedData();
  ASSERT_TRUE(data);
  // rfind with position 0 checks only whether the text starts with the XML prologue.
  EXPECT_EQ(ns::stringFromData(*data).rfind("<?xml", 0), 0u);
  auto back = unarchive(*data).objectAs<Card>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->level, -7);
}

namespace {

// A valid archive's list, changed by edit, written again.
Data damaged(const Data& valid, const std::function<void(Value& plist, Array& objects)>& edit) {
  // The plist is parsed, its $objects copied out, edited, put back and written again as binary.
  // This keeps every part that edit leaves untouched valid.
  Value plist = plistOf(valid);
  Array objects = *plist["$objects"].asArray();
  edit(plist, objects);
  plist.asDictionary()->set("$objects", objects);
  return *ns::PropertyListSerialization::dataWithPropertyList(plist, ns::PropertyListFormat::Binary);
}

// $objects = ["$null", container 1 .. count, class]; container i holds container i+1 `fanout`
// times; the last one holds nothing.
Data chainArchive(size_t count, size_t fanout) {
  // Index 0 holds the $null placeholder, containers sit at UIDs 1..count, and the shared class
  // entry is at count + 1. For chainArchive(3, 2), entry 1 refers to entry 2 twice and entry 2
  // refers to entry 3 twice, giving the nested arrays checked at the end of the damage test.
  Array objects{"$null"};
  const uint64_t cls = count + 1;
  for (size_t i = 1; i <= count; ++i) {
    Array refs;
    if (i < count) refs.assign(fanout, ns::UID::make(i + 1));
    objects.push_back(Dictionary{{"NS.objects", refs}, {"$class", ns::UID::make(cls)}});
  }
  objects.push_back(Dictionary{{"$classname", "NSArray"}, {"$classes", Array{"NSArray", "NSObject"}}});
  Value plist = Dictionary{{"$version", 100000},
                           {"$archiver", "NSKeyedArchiver"},
                           {"$top", Dictionary{{"root", ns::UID::make(1)}}},
                           {"$objects", objects}};
  return *ns::PropertyListSerialization::dataWithPropertyList(plist, ns::PropertyListFormat::Binary);
}

}  // namespace

TEST(KeyedArchiverTest, EveryPrefixOfAValidArchiveFails) {
  auto card = fullCard();
  card->friendA = contact("a", "b");
  const Data valid = archive(Array{card, card->friendA});
  ASSERT_TRUE(unarchive(valid).isArray());
  // Every strict prefix, starting with the empty one, must return nil and set an error. ASSERT
  // stops at the first prefix that does not.
  for (size_t n = 0; n < valid.size(); ++n) {
    ns::ErrorPtr error;
    ASSERT_TRUE(unarchive(Data(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n)), &error).isNil()) << n;
    ASSERT_TRUE(error) << n;
  }
}

TEST(KeyedArchiverTest, DamagedArchivesFailWithAnError) {
  auto card = fullCard();
  card->friendA = contact("a", "b");
  const Data valid = archive(Array{card, Dictionary{{"k", "v"}}});
  const Value plist = plistOf(valid);
  const size_t cardAt = objectsOfClass(plist, "Card").at(0);
  const size_t cardClass = *ns::uidValue(plist["$objects"].at(cardAt)["$class"]);
  const size_t arrayAt = objectsOfClass(plist, "NSArray").at(0);
  const size_t dictAt = objectsOfClass(plist, "NSDictionary").at(0);
  // The archive with one entry of object `at` set (nil removes it); kRoot edits the list itself.
  constexpr size_t kRoot = SIZE_MAX;
  auto with = [&](size_t at, const char* key, Value v) {
    return damaged(valid, [&](Value& p, Array& o) {
      Dictionary& d = *(at == kRoot ? p : o[at]).asDictionary();
      if (v.isNil()) {
        // A nil value removes the key instead of storing a null.
        d.remove(key);
      } else {
        d.set(key, v);
      }
    });
  };
  using ns::UID;

  const std::vector<std::pair<const char*, Data>> cases = {
      {"class not registered", with(cardClass, "$classname", "NoSuchClass")},
      {"class without coding", with(cardClass, "$classname", "Plain")},
      {"class entry without a name", with(cardClass, "$classname", Value())},
      {"class chain of numbers", with(cardClass, "$classes", Array{1})},
      {"class given as text", with(cardAt, "$class", "Card")},
      {"class reference out of range", with(cardAt, "$class", UID::make(5000))},
      {"object without a class", with(cardAt, "$class", Value())},
      {"object field out of range", with(cardAt, "friendA", UID::make(5000))},
      {"object field refers to its object", with(cardAt, "friendA", UID::make(cardAt))},
      {"object field holds a plain value", with(cardAt, "friendA", "a")},
      {"typed field of the wrong kind", with(cardAt, "level", "high")},
      {"bytes field of the wrong kind", with(cardAt, "raw", 3)},
      {"root out of range", with(kRoot, "$top", Dictionary{{"root", UID::make(900)}})},
      {"array contains itself", with(arrayAt, "NS.objects", Array{UID::make(arrayAt)})},
      {"array of plain values", with(arrayAt, "NS.objects", Array{1})},
      {"array list not an array", with(arrayAt, "NS.objects", "x")},
      {"keys and objects of unequal length", with(dictAt, "NS.keys", Array{})},
      {"another archiver", with(kRoot, "$archiver", "Other")},
      {"no version", with(kRoot, "$version", Value())},
      {"top not a dictionary", with(kRoot, "$top", Array{})},
      {"object is a bare array", damaged(valid, [&](Value&, Array& o) { o[cardAt] = Array{}; })},
      {"no objects", damaged(valid, [&](Value&, Array& o) { o.clear(); })},
      {"not an archive", *ns::PropertyListSerialization::dataWithPropertyList(Array{1}, ns::PropertyListFormat::Binary)},
      {"nesting past the limit", chainArchive(400, 1)},
      {"expansion bomb", chainArchive(40, 2)},
  };
  for (const auto& [name, data] : cases) {
    ns::ErrorPtr error;
    EXPECT_TRUE(unarchive(data, &error).isNil()) << name;
    ASSERT_TRUE(error) << name;
    EXPECT_EQ(error->domain(), ns::kCocoaErrorDomain) << name;
    EXPECT_EQ(error->code(), ns::kCoderReadCorruptError) << name;
  }
  // The two generated shapes are sound when small.
  EXPECT_EQ(unarchive(chainArchive(3, 2)), Value(Array{Array{Array{}, Array{}}, Array{Array{}, Array{}}}));
}
