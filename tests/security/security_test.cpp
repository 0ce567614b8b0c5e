/*
 * Checks the MD5 and SHA-1 helpers and the base64 encoder and decoder against fixed expected
 * outputs. Digests are compared as hex text through ns::hexString. Each base64 vector is encoded
 * and then decoded back. The decoder is also given text mixed with characters outside the
 * alphabet, which it drops, and text that leaves a single character over, which must fail.
 */
#include <gtest/gtest.h>

#include "platform/foundation/data.h"
#include "platform/security/base64.h"
#include "platform/security/digest.h"

namespace {

TEST(DigestTest, KnownVectors) {
  struct Case {
    std::string input, md5, sha1;
  };
  // The empty input and the multi-byte UTF-8 input cover the zero-length and non-ASCII cases.
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"秘密", "aa5b42abe9e9a55bfa1903370e7a9218", "1ac4c6ccdda30ac7228f176fbd88403074fa0774"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(ns::hexString(sec::md5(c.input)), c.md5);
    EXPECT_EQ(ns::hexString(sec::sha1(c.input)), c.sha1);
  }
}

TEST(Base64Test, EncodesStandardVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"hi", "aGk="},
      {std::string("\xff\xfe\x00", 3), "//4A"},  // the last two alphabet characters and a zero byte
  };
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(sec::base64::encode(plain), encoded);
    // Decoding the expected text must give the input back exactly, so each vector checks both
    // directions.
    auto decoded = sec::base64::decodeSkippingUnknown(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(ns::stringFromData(*decoded), plain);
  }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
  ns::Data all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
  // 254, 255 and 256 leave 2, 0 and 1 bytes past a multiple of three, so the one-"=", no-"=" and
  // two-"=" endings each run over every byte value.
  for (size_t length : {size_t{254}, size_t{255}, size_t{256}}) {
    ns::Data data(all.begin(), all.begin() + static_cast<ptrdiff_t>(length));
    const std::string text = sec::base64::encode(data);
    // Four characters for each started group of three bytes, padding included: 254 gives (254 + 2)
    // / 3 = 85 groups, or 340 characters, and 256 gives 86 groups, or 344.
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
    EXPECT_EQ(sec::base64::decodeSkippingUnknown(text), data);
  }
}

TEST(Base64Test, DecodingSkipsWhatIsNotInTheAlphabet) {
  const std::pair<std::string, std::string> cases[] = {
      {"aGk", "hi"},                    // no padding needed
      {"aG\r\nk=", "hi"},               // line breaks
      {" a G k = = ", "hi"},            // blanks and extra padding
      {"Zm9v=YmFy", "foobar"},          // "=" inside the text
      {"*Zm9v-Ym_Fy!", "foobar"},       // the other alphabet's characters and punctuation
      {"Zm9v\xe4\xb8\xadYmFy", "foobar"},  // bytes of non-ASCII text
      {"", ""},
      {"\r\n==", ""},
  };
  for (const auto& [text, plain] : cases) {
    SCOPED_TRACE(text);
    auto decoded = sec::base64::decodeSkippingUnknown(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(ns::stringFromData(*decoded), plain);
  }
}

TEST(Base64Test, ASingleLeftOverCharacterFailsTheDecode) {
  // Once the newline and the "=" are skipped, each text leaves one character past a full group of
  // four. A lone character carries six bits, less than a byte, so the decode must report failure.
  for (const std::string text : {"Z", "Zm9vY", "Zm9vY===", "Zm9v\nY"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(sec::base64::decodeSkippingUnknown(text));
  }
}

}  // namespace
