// intValue and integerValue of values of unknown kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "platform/foundation/number_value.h"

namespace {

// Each case gives the expected intValue and integerValue for one Value. Numbers convert directly.
// Doubles drop their fraction toward zero, and an int64 past 32 bits keeps only its low 32 bits in
// intValue, so 0x100000005 gives 5. Texts skip leading spaces, take an optional sign and digits,
// and stop at the first other character; a space between sign and digit gives 0. Text past a
// type's range saturates to that type's limit instead of wrapping. Nil, data, dictionaries and
// arrays give 0.
TEST(NumberValue, ReadsNumbersTextsAndNothingElse) {
  struct Case {
    ns::Value value;
    int32_t asInt;
    int64_t asInteger;
  };
  const Case cases[] = {
      {ns::Value(1010), 1010, 1010},
      {ns::Value(true), 1, 1},
      {ns::Value(-7.9), -7, -7},
      {ns::Value(int64_t{0x100000005}), 5, 0x100000005},
      {ns::Value("1010"), 1010, 1010},
      {ns::Value("  -42 apples"), -42, -42},
      {ns::Value("+8"), 8, 8},
      {ns::Value("12.9"), 12, 12},
      {ns::Value("abc"), 0, 0},
      {ns::Value(""), 0, 0},
      {ns::Value("- 1"), 0, 0},
      {ns::Value("99999999999"), std::numeric_limits<int32_t>::max(), 99999999999},
      {ns::Value("-99999999999"), std::numeric_limits<int32_t>::min(), -99999999999},
      {ns::Value("-2147483648"), std::numeric_limits<int32_t>::min(), -2147483648LL},
      {ns::Value("99999999999999999999999"), std::numeric_limits<int32_t>::max(),
       std::numeric_limits<int64_t>::max()},
      {ns::Value("-9223372036854775808"), std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min()},
      {ns::Value(), 0, 0},
      {ns::Value(ns::Data{'1'}), 0, 0},
      {ns::Value(ns::Dictionary{{"a", 1}}), 0, 0},
      {ns::Value(ns::Array{1}), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ns::intValue(c.value), c.asInt) << c.value.description();
    EXPECT_EQ(ns::integerValue(c.value), c.asInteger) << c.value.description();
  }
}

TEST(NumberValue, BoolValueReadsTheLeadingLetterOrDigit) {
  // Texts are true when they start, after any spaces, with Y, y, T or t, or with digits that are
  // not all zeros. A leading sign is passed over, so -007 is true. Numbers are true when nonzero;
  // nil and arrays are false.
  const std::pair<ns::Value, bool> cases[] = {
      {ns::Value("YES"), true},  {ns::Value("yes"), true},   {ns::Value("true"), true}, {ns::Value(" T"), true},
      {ns::Value("1"), true},    {ns::Value("-007"), true},  {ns::Value("NO"), false},  {ns::Value("0"), false},
      {ns::Value("000"), false}, {ns::Value(""), false},     {ns::Value("false"), false},
      {ns::Value(2), true},      {ns::Value(0.0), false},    {ns::Value(true), true},   {ns::Value(), false},
      {ns::Value(ns::Array{1}), false},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(ns::boolValue(value), expected) << value.description();
}

}  // namespace
