/*
 * Tests how GRVObjectVerifier coerces loosely typed ns::Value data into strings, numbers,
 * integers, floats and containers, and how objectDebuger replaces each dictionary value using a
 * random draw. Number cases compare the kind as well as the value, since values of different
 * numeric kinds can compare equal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/foundation/random.h"
#include "src/util/grv_object_verifier.h"

namespace {

ns::Value array2() { return ns::Array{1, 2}; }
ns::Value dictionary1() { return ns::Dictionary{{"k", "v"}}; }

TEST(GRVObjectVerifierTest, ToStringKeepsStringsAndDescribesNumbers) {
  struct Case {
    ns::Value value;
    const char* text;
  };
  const Case cases[] = {
      {ns::Value(), ""},
      {ns::Value::null(), ""},
      {array2(), ""},
      {dictionary1(), ""},
      {ns::Data{1, 2}, ""},
      {"12", "12"},
      {"abc", "abc"},
      {42, "42"},
      {-7, "-7"},
      {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {3.0, "3"},
      {true, "1"},
      {false, "0"},
  };
  // Containers, data, null and empty values give an empty string; integers print exactly, doubles
  // in shortest form (3.0 as "3"), and booleans as 1 or 0.
  for (const Case& c : cases) EXPECT_EQ(GRVObjectVerifier::toString(c.value), c.text) << c.value.description();
}

TEST(GRVObjectVerifierTest, ToNumberParsesWholeDecimalTextsOnly) {
  struct Case {
    ns::Value value;
    ns::Value number;
  };
  const Case cases[] = {
      {ns::Value(), 0},
      {ns::Value::null(), 0},
      {array2(), 0},
      {dictionary1(), 0},
      {"12", 12},
      {"-12", -12},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {".", 0},
      {"12abc", 0},
      {" 12", 0},
      {"12 ", 0},
      {"1,000", 0},
      {"0x10", 0},
      {"1e", 0},
      {"-3.5", -3.5},
      {".5", 0.5},
      {"1e3", 1000.0},
      {"2E-1", 0.2},
      {"99999999999999999999", 1e20},
      {"1e999", 0},
      // Numbers keep their kind.
      {2.5, 2.5},
      {true, true},
      {std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max()},
  };
  // Only whole decimal text is parsed, with no spaces, hex or separators; an integer too big for
  // the integer kind becomes a double (1e20), and a value outside double range ("1e999") gives 0.
  for (const Case& c : cases) {
    ns::Value number = GRVObjectVerifier::toNumber(c.value);
    EXPECT_EQ(number, c.number) << c.value.description();
    EXPECT_EQ(number.kind(), c.number.kind()) << c.value.description();
  }
}

TEST(GRVObjectVerifierTest, IntegerAndFloatGoThroughToNumber) {
  EXPECT_EQ(GRVObjectVerifier::toInteger("12"), 12);
  EXPECT_EQ(GRVObjectVerifier::toInteger("3.9"), 3);
  EXPECT_EQ(GRVObjectVerifier::toInteger("-3.9"), -3);
  EXPECT_EQ(GRVObjectVerifier::toInteger("abc"), 0);
  EXPECT_EQ(GRVObjectVerifier::toInteger(ns::Value()), 0);
  // Values are truncated toward zero, and 1e30 is clamped to the largest int64 instead of
  // overflowing.
  EXPECT_EQ(GRVObjectVerifier::toInteger("1e30"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(GRVObjectVerifier::toInteger(true), 1);
  EXPECT_EQ(GRVObjectVerifier::toFloat("0.1"), 0.1f);
  EXPECT_EQ(GRVObjectVerifier::toFloat(7), 7.0f);
  EXPECT_EQ(GRVObjectVerifier::toFloat(array2()), 0.0f);
}

TEST(GRVObjectVerifierTest, ContainersPassOrBecomeEmpty) {
  const ns::Value dictionary = dictionary1(), array = array2();
  EXPECT_EQ(GRVObjectVerifier::toDictionary(dictionary), *dictionary.asDictionary());
  EXPECT_EQ(GRVObjectVerifier::toArray(array), *array.asArray());
  // A string holding "{}" does not become a dictionary; only a real container of the requested
  // kind passes through.
  for (const ns::Value& other : {ns::Value(), ns::Value::null(), ns::Value("{}"), ns::Value(1)}) {
    EXPECT_TRUE(GRVObjectVerifier::toDictionary(other).empty());
    EXPECT_TRUE(GRVObjectVerifier::toArray(other).empty());
  }
  EXPECT_TRUE(GRVObjectVerifier::toDictionary(array2()).empty());
  EXPECT_TRUE(GRVObjectVerifier::toArray(dictionary1()).empty());
}

TEST(GRVObjectVerifierTest, IndexIsValidOnlyInsideAnArray) {
  struct Case {
    ns::Value value;
    int64_t index;
    bool valid;
  };
  const Case cases[] = {
      {array2(), -1, false}, {array2(), 0, true},        {array2(), 1, true},
      {array2(), 2, false},  {ns::Array{}, 0, false},     {dictionary1(), 0, false},
      {ns::Value(), 0, false}, {ns::Value::null(), 0, false}, {"ab", 0, false},
      {array2(), std::numeric_limits<int64_t>::min(), false},
  };
  // Valid means the value is an array and 0 <= index < its size, so negative indexes, including
  // the minimum, are refused.
  for (const Case& c : cases) {
    EXPECT_EQ(GRVObjectVerifier::isValidIndexInArray(c.value, c.index), c.valid)
        << c.value.description() << " " << c.index;
  }
}

TEST(GRVObjectVerifierTest, DebugerReplacesEachValueByTheDrawnCoercion) {
  struct Case {
    uint32_t draw;
    ns::Value replaced;  // of the value 12
  };
  // Draws 0–25 apply toString, 26–50 toNumber, 51–75 toDictionary, 76–100 toArray and 101–125
  // null; for the value 12 the container coercions give empty containers.
  const Case cases[] = {
      {0, "12"},           {25, "12"},          {26, 12},
      {50, 12},            {51, ns::Dictionary{}}, {75, ns::Dictionary{}},
      {76, ns::Array{}},   {100, ns::Array{}},  {101, ns::Value::null()},
      {125, ns::Value::null()},
  };
  for (const Case& c : cases) {
    // The scoped sequence feeds this draw to objectDebuger and restores the previous source at the
    // end of the iteration.
    ns::ScopedRandom random(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{c.draw}));
    ns::Dictionary result = GRVObjectVerifier::objectDebuger(ns::Dictionary{{"n", 12}});
    EXPECT_EQ(result.get("n"), c.replaced) << c.draw;
    EXPECT_EQ(result.get("n").kind(), c.replaced.kind()) << c.draw;
  }

  // Keys keep their order; each value gets its own draw.
  ns::ScopedRandom random(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{110, 30, 60}));
  ns::Dictionary result =
      GRVObjectVerifier::objectDebuger(ns::Dictionary{{"a", "x"}, {"b", "7"}, {"c", dictionary1()}});
  // 110 gives null for "a", 30 runs toNumber on "7" to get 7, and 60 runs toDictionary, which
  // keeps the dictionary under "c" as it is.
  EXPECT_EQ(result, (ns::Dictionary{{"a", ns::Value::null()}, {"b", 7}, {"c", dictionary1()}}));

  // Input that is not a dictionary gives an empty result.
  EXPECT_TRUE(GRVObjectVerifier::objectDebuger(array2()).empty());
  EXPECT_TRUE(GRVObjectVerifier::objectDebuger(ns::Value()).empty());
}

}  // namespace
