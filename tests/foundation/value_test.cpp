#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/foundation.h"

using ns::Array;
using ns::Dictionary;
using ns::Value;

TEST(ValueTest, NumberKindsSurvive) {
  Value umax(std::numeric_limits<uint64_t>::max());
  Value imin(std::numeric_limits<int64_t>::min());
  Value negZero(-0.0);
  Value yes(true);
  Value one(1);

  EXPECT_EQ(umax.kind(), Value::Kind::UInt);
  EXPECT_EQ(*umax.asUInt(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(imin.kind(), Value::Kind::Int);
  EXPECT_EQ(*imin.asInt(), std::numeric_limits<int64_t>::min());
  ASSERT_TRUE(negZero.isDouble());
  EXPECT_TRUE(std::signbit(*negZero.asDouble()));
  EXPECT_TRUE(yes.isBool());
  EXPECT_TRUE(one.isInt());

  // A boolean is not the integer 1, and 1 is not 1.0, though each converts to the other.
  EXPECT_FALSE(yes == one);
  EXPECT_FALSE(one == Value(1.0));
  EXPECT_EQ(yes.int64Value(), 1);
  EXPECT_DOUBLE_EQ(one.doubleValue(), 1.0);

  // Copies keep the kind.
  Value copy = umax;
  EXPECT_EQ(copy.kind(), Value::Kind::UInt);
  Value arr = Array{umax, imin, negZero, yes};
  Value arrCopy = arr;
  EXPECT_EQ(arrCopy.at(0).kind(), Value::Kind::UInt);
  EXPECT_TRUE(std::signbit(*arrCopy.at(2).asDouble()));
  EXPECT_TRUE(arrCopy.at(3).isBool());
}

TEST(ValueTest, SignedAndUnsignedOfOneValueAreEqualAndHashAlike) {
  EXPECT_EQ(Value(5), Value(uint64_t{5}));
  EXPECT_EQ(Value(5).hash(), Value(uint64_t{5}).hash());
  EXPECT_FALSE(Value(-1) == Value(std::numeric_limits<uint64_t>::max()));
  EXPECT_EQ(Value(0.0), Value(-0.0));
  EXPECT_EQ(Value(0.0).hash(), Value(-0.0).hash());
}

TEST(ValueTest, NumberConversionsClampAndTruncate) {
  struct Case {
    Value v;
    int64_t i;
    uint64_t u;
    bool b;
  };
  const Case cases[] = {
      {Value(3.9), 3, 3, true},
      {Value(-3.9), -3, static_cast<uint64_t>(-3), true},
      {Value(1e30), std::numeric_limits<int64_t>::max(), std::numeric_limits<uint64_t>::max(), true},
      {Value(false), 0, 0, false},
      {Value("12"), 0, 0, false},
      {Value(), 0, 0, false},
      {Value(std::nan("")), 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v.description());
    EXPECT_EQ(c.v.int64Value(), c.i);
    EXPECT_EQ(c.v.uint64Value(), c.u);
    EXPECT_EQ(c.v.boolValue(), c.b);
  }
}

TEST(ValueTest, DictionaryKeepsInsertionOrderAndResetKeepsPlace) {
  Dictionary d;
  d.set("b", 1);
  d.set("a", 2);
  d.set(3, "three");
  d.set("c", 4);
  d.set("a", 20);  // re-set: stays second

  std::vector<Value> expected{"b", "a", 3, "c"};
  EXPECT_EQ(d.keys(), expected);
  EXPECT_EQ(d.get("a"), Value(20));
  EXPECT_EQ(d.get(3), Value("three"));
  EXPECT_TRUE(d.get("missing").isNil());

  EXPECT_TRUE(d.remove("b"));
  EXPECT_FALSE(d.remove("b"));
  expected = {"a", 3, "c"};
  EXPECT_EQ(d.keys(), expected);
  // Lookups still work after removal shifted positions.
  EXPECT_EQ(d.get("c"), Value(4));
  d.set("b", 5);
  expected = {"a", 3, "c", "b"};
  EXPECT_EQ(d.keys(), expected);
}

TEST(ValueTest, DeepEquality) {
  auto make = [] {
    return Value(Dictionary{{"list", Array{1, "two", Dictionary{{"x", ns::Data{1, 2}}}}},
                            {"date", ns::Date{100}},
                            {"null", Value::null()}});
  };
  Value a = make();
  Value b = make();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());

  // Dictionaries compare without regard to order.
  Dictionary x{{"k1", 1}, {"k2", 2}};
  Dictionary y{{"k2", 2}, {"k1", 1}};
  EXPECT_EQ(Value(x), Value(y));
  EXPECT_EQ(Value(x).hash(), Value(y).hash());

  b.asDictionary()->find("list")->asArray()->at(2).asDictionary()->set("x", ns::Data{1, 3});
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(Value() == Value::null());
}

TEST(ValueTest, CopiesAreIndependent) {
  Value a = Array{1, 2};
  Value b = a;
  b.asArray()->push_back(3);
  EXPECT_EQ(a.count(), 2u);
  EXPECT_EQ(b.count(), 3u);
}

TEST(ValueTest, DescriptionIsReadable) {
  Value v = Dictionary{{"name", "a b"}, {"n", 1}, {"list", Array{true, ns::Data{0xab}}}, {"none", Value::null()}};
  EXPECT_EQ(v.description(),
            "{\n    name = \"a b\";\n    n = 1;\n    list = (\n        true,\n        <ab>\n    );\n"
            "    none = <null>;\n}");
  EXPECT_EQ(Value(0.1).description(), "0.1");
  EXPECT_EQ(Value().description(), "(nil)");
}

template <typename V>
constexpr bool canTakeArrayOf = requires(V&& v) { std::forward<V>(v).asArray(); };

TEST(ValueTest, LookupsReferToTheValueAndTemporariesGiveNoPointers) {
  // Typed access on a temporary would point into storage freed at the end of the statement.
  static_assert(!canTakeArrayOf<ns::Value>);
  static_assert(canTakeArrayOf<const ns::Value&>);

  const Value outer = Dictionary{{"list", Array{1, 2}}};
  const Array* list = outer["list"].asArray();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list, outer.asDictionary()->find("list")->asArray());
  EXPECT_TRUE(outer["missing"].isNil());
  EXPECT_TRUE(outer["list"].at(5).isNil());
  // On a temporary, lookups copy the element out.
  Value copied = Value(Dictionary{{"k", "v"}})["k"];
  EXPECT_EQ(copied, Value("v"));
}

// Past a few entries lookups go through a hash index; order, replacement in place and removal
// behave as in a small dictionary, in the original and in copies.
TEST(ValueTest, LargeDictionaryKeepsOrderThroughItsIndex) {
  Dictionary d;
  std::vector<Value> expected;
  for (int i = 0; i < 40; ++i) {
    Value key = i % 3 == 0 ? Value(i) : Value("key" + std::to_string(i));
    d.set(key, i);
    expected.push_back(key);
  }
  d.set("key10", "ten");  // re-set: keeps its place
  EXPECT_EQ(d.keys(), expected);
  EXPECT_EQ(d.get("key10"), Value("ten"));
  EXPECT_EQ(d.get(33), Value(33));
  EXPECT_EQ(d.get(uint64_t{33}), Value(33));  // unsigned 33 is the same key
  EXPECT_TRUE(d.get("key3").isNil());         // 3 went in as a number

  Dictionary copy = d;
  EXPECT_TRUE(d.remove("key1"));
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(d.keys(), expected);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NE(d.find(expected[i]), nullptr) << i;
  EXPECT_TRUE(d.get("key1").isNil());
  EXPECT_EQ(copy.get("key1"), Value(1));
  EXPECT_EQ(copy.get("key38"), Value(38));

  // Order does not matter for equality, small or large.
  Dictionary reversed;
  for (auto it = copy.entries().rbegin(); it != copy.entries().rend(); ++it) reversed.set(it->first, it->second);
  EXPECT_EQ(Value(copy), Value(reversed));
  EXPECT_EQ(Value(copy).hash(), Value(reversed).hash());
  d.clear();
  EXPECT_TRUE(d.get(0).isNil());
  d.set("again", 1);
  EXPECT_EQ(d.get("again"), Value(1));
}

// Entries appended in bulk are found as set() would have placed them, whichever side of the
// index threshold the dictionary ends on, and later sets still replace in place.
TEST(ValueTest, DistinctEntriesAppendedInBulkAreFound) {
  for (int count : {3, 40}) {
    Dictionary d;
    d.set("first", 0);
    std::vector<Dictionary::Entry> entries;
    for (int i = 1; i < count; ++i) entries.emplace_back(Value("key" + std::to_string(i)), Value(i));
    d.appendDistinct(entries.begin(), entries.end());
    ASSERT_EQ(d.size(), static_cast<size_t>(count)) << count;
    EXPECT_EQ(d.get("first"), Value(0)) << count;
    for (int i = 1; i < count; ++i) EXPECT_EQ(d.get("key" + std::to_string(i)), Value(i)) << count << " " << i;
    d.set("key2", "two");
    EXPECT_EQ(d.entries()[2].second, Value("two")) << count;
    EXPECT_EQ(d.size(), static_cast<size_t>(count)) << count;
  }
}

// Strings, data and objects are shared between copies, which must still behave as values.
TEST(ValueTest, SharedPayloadsBehaveAsValues) {
  Value a = "a long text that does not fit in a short string";
  Value b = a;
  EXPECT_EQ(a.asString(), b.asString());  // one copy of the text
  b = "other";
  EXPECT_EQ(a.stringValue(), "a long text that does not fit in a short string");
  Value list = Array{a, ns::Data{1, 2, 3}, a};
  Value moved = std::move(list);
  EXPECT_TRUE(list.isNil());  // NOLINT(bugprone-use-after-move): a moved-from value is nil
  EXPECT_EQ(moved.at(2), a);
  // A value may take one of its own elements.
  moved = moved.at(1);
  EXPECT_EQ(moved, Value(ns::Data{1, 2, 3}));
  Value self = Array{Value(Array{1, 2})};
  self = std::move(*self.asArray()->begin());
  EXPECT_EQ(self, Value(Array{1, 2}));
}

// A dictionary a value holds starts in its own block's room; growing past the room, being moved
// out, copied or assigned (even from a dictionary inside it) keeps every entry and the order.
TEST(ValueTest, DictionaryOfAValueOutgrowsItsRoomAndMovesOut) {
  Value held = Value::dictionaryWithRoom(2);
  Dictionary& d = *held.asDictionary();
  for (int i = 0; i < 40; ++i) d.set("key" + std::to_string(i), i);  // past the room, then indexed
  ASSERT_EQ(held.count(), 40u);
  EXPECT_EQ(held["key39"], Value(39));
  EXPECT_TRUE(d.remove("key0"));
  EXPECT_EQ(d.entries().front().first, Value("key1"));

  Value small = Value::dictionaryWithRoom(3);
  small.asDictionary()->set("a", 1);
  small.asDictionary()->set("b", Value(Dictionary{{"inner", true}}));
  const Value copy = small;  // the copy has a block of its own
  Dictionary taken = std::move(*small.asDictionary());
  EXPECT_EQ(Value(taken), copy);
  EXPECT_EQ(small.count(), 0u);
  small.asDictionary()->set("again", 2);  // the emptied dictionary is usable
  EXPECT_EQ(small, Value(Dictionary{{"again", 2}}));

  // Assigned a dictionary that lives inside one of its own entries.
  Value outer = Dictionary{{"child", Dictionary{{"x", 1}, {"y", 2}}}, {"other", "text"}};
  Dictionary& self = *outer.asDictionary();
  self = std::move(*self.find("child")->asDictionary());
  EXPECT_EQ(outer, Value(Dictionary{{"x", 1}, {"y", 2}}));
  self = Dictionary(*outer.asDictionary());
  EXPECT_EQ(outer, Value(Dictionary{{"x", 1}, {"y", 2}}));
}
