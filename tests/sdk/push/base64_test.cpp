/*
 * Tests the push SDK's Base64 coder in its standard and web-safe alphabets. It checks encoding of
 * the RFC vectors with and without padding, the two symbols where the alphabets differ, that empty
 * input gives nullopt, the strict decoding rules, and that the string decoders refuse text outside
 * ASCII. Results that are optional byte data are turned into optional text, so each expectation
 * can be written as a string or as nullopt.
 */
#include "src/sdk/push/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using cpush::Base64;

// A failed call stays nullopt instead of becoming an empty string, so a decode failure only
// matches an expected nullopt.
std::optional<std::string> text(const std::optional<ns::Data>& data) {
  if (!data) return std::nullopt;
  return ns::stringFromData(*data);
}

TEST(PushBase64, EncodesTheRfcVectorsInBothAlphabets) {
  struct Case {
    std::string input, standard, webSafeUnpadded;
  };
  // The unpadded web-safe form just drops the trailing "=": "f" is 8 bits, which gives the two
  // symbols "Zg", and the standard form adds "==" to fill a group of four.
  const Case cases[] = {
      {"f", "Zg==", "Zg"},         {"fo", "Zm8=", "Zm8"},       {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"}, {"fooba", "Zm9vYmE=", "Zm9vYmE"}, {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const ns::Data input = ns::dataFromString(c.input);
    EXPECT_EQ(Base64::stringByEncodingData(input), c.standard);
    EXPECT_EQ(text(Base64::encodeData(input)), c.standard);
    EXPECT_EQ(Base64::stringByEncodingBytes(c.input.data(), c.input.size()), c.standard);
    // With padding on, web-safe output equals standard output here, because none of these vectors
    // produce the symbols 62 or 63.
    EXPECT_EQ(Base64::stringByWebSafeEncodingData(input, true), c.standard);
    EXPECT_EQ(Base64::stringByWebSafeEncodingData(input, false), c.webSafeUnpadded);
    EXPECT_EQ(text(Base64::webSafeEncodeBytes(c.input.data(), c.input.size(), false)), c.webSafeUnpadded);

    EXPECT_EQ(Base64::decodeString(c.standard), input);
    EXPECT_EQ(Base64::webSafeDecodeString(c.standard), input);
    EXPECT_EQ(Base64::webSafeDecodeString(c.webSafeUnpadded), input);
  }
}

TEST(PushBase64, AlphabetsDifferInTheirLastTwoSymbols) {
  // The bits 11111011 11111111 10111111 split into the 6-bit values 62, 63, 62, 63, which are
  // exactly the two symbols the alphabets disagree on.
  const ns::Data bytes{0xFB, 0xFF, 0xBF};
  EXPECT_EQ(Base64::stringByEncodingData(bytes), "+/+/");
  EXPECT_EQ(Base64::stringByWebSafeEncodingData(bytes, false), "-_-_");
  EXPECT_EQ(Base64::decodeString("+/+/"), bytes);
  EXPECT_EQ(Base64::webSafeDecodeString("-_-_"), bytes);
}

TEST(PushBase64, EmptyInputIsNil) {
  // Empty input is reported as nullopt, not as an empty string or empty data.
  EXPECT_EQ(Base64::encodeData({}), std::nullopt);
  EXPECT_EQ(Base64::stringByEncodingBytes(nullptr, 0), std::nullopt);
  EXPECT_EQ(Base64::webSafeEncodeData({}, true), std::nullopt);
  EXPECT_EQ(Base64::decodeData({}), std::nullopt);
  EXPECT_EQ(Base64::webSafeDecodeBytes(nullptr, 4), std::nullopt);
}

// Text → the bytes each decoder gives (nullopt: it fails).
TEST(PushBase64, DecodesStrictly) {
  struct Case {
    const char* name;
    std::string input;
    std::optional<std::string> standard, webSafe;
  };
  // "Zm8" decodes as "fo" in web-safe mode because the last symbol '8' (60 = 111100) leaves the
  // spare bits 00. "Zm9" fails because '9' (61 = 111101) leaves 01. In the same way "Zh==" leaves
  // 0001 after 'h' (33). Only the web-safe decoder accepts missing padding.
  const Case cases[] = {
      {"blank inside", "Zm9v YmFy", "foobar", "foobar"},
      {"line breaks and tabs", "Zm9v\r\nYm\tFy\n", "foobar", "foobar"},
      {"whitespace bytes 160 and 255", "Zm9v\xA0Ym\xFF" "Fy", "foobar", "foobar"},
      {"blank between the two =", "Zg= =", "f", "f"},
      {"whitespace after the padding", "Zm8= \n", "fo", "fo"},
      {"stops at a zero byte", std::string("Zm8=\0garbage", 12), "fo", "fo"},
      {"three symbols without =", "Zm8", std::nullopt, "fo"},
      {"three symbols, leftover bits set", "Zm9", std::nullopt, std::nullopt},
      {"two symbols without =", "Zg", std::nullopt, "f"},
      {"two symbols and ==, leftover bits set", "Zh==", std::nullopt, std::nullopt},
      {"three symbols and ==", "Zm8==", std::nullopt, std::nullopt},
      {"two symbols and a lone =", "Zg=", std::nullopt, std::nullopt},
      {"= after one symbol", "Zm9vY=", std::nullopt, std::nullopt},
      {"= at a group boundary", "Zm9v=", std::nullopt, std::nullopt},
      {"one symbol left over", "Zm9vY", std::nullopt, std::nullopt},
      {"text after the padding", "Zg==Zg==", std::nullopt, std::nullopt},
      {"web-safe symbol in standard text", "-_-_", std::nullopt, "\xFB\xFF\xBF"},
      {"standard symbol in web-safe text", "+/+/", "\xFB\xFF\xBF", std::nullopt},
      {"a byte outside both alphabets", "Zm9v*mFy", std::nullopt, std::nullopt},
      {"whitespace only", " \n\t", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
  };
  // Each decoder is checked through both its data entry point and its pointer-and-length entry
  // point, so the two must agree.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ns::Data input = ns::dataFromString(c.input);
    EXPECT_EQ(text(Base64::decodeData(input)), c.standard);
    EXPECT_EQ(text(Base64::decodeBytes(input.data(), input.size())), c.standard);
    EXPECT_EQ(text(Base64::webSafeDecodeData(input)), c.webSafe);
    EXPECT_EQ(text(Base64::webSafeDecodeBytes(input.data(), input.size())), c.webSafe);
  }
}

TEST(PushBase64, TextOutsideAsciiIsNotDecoded) {
  // As a byte, 160 is whitespace; as text, U+00A0 has no ASCII form.
  EXPECT_EQ(text(Base64::decodeBytes("Zg==\xA0", 5)), "f");
  // The string decoders refuse the whole input, even though the part before the non-ASCII text
  // would decode on its own.
  EXPECT_EQ(Base64::decodeString("Zg==\xC2\xA0"), std::nullopt);
  EXPECT_EQ(Base64::webSafeDecodeString("Zg\xC2\xA0"), std::nullopt);
}

}  // namespace
