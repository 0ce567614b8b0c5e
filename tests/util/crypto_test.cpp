/*
 * Tests the digest, Base64, trimming, URL-encoding, substring and RSA helpers. Base64 is reachable
 * through RSAKit::base64forData, Base64 and GRVString, and the cases check that these agree.
 * Wrapped output is rejoined, compared with the unwrapped form and decoded back. The RSA cases
 * encrypt with the built-in certificate's public key and decrypt with the matching private key
 * from test support, so they can check the exact raw block the kit produces. The file case writes
 * the certificate under the test home before reading it back by path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/data.h"
#include "platform/foundation/paths.h"
#include "platform/security/certificate.h"
#include "src/util/base64.h"
#include "src/util/built_in_certificate.h"
#include "src/util/grv_string.h"
#include "src/util/rsa_kit.h"
#include "tests/support/rsa_private.h"
#include "tests/support/support.h"

namespace {

// Values count up from first and wrap past 255: bytes(3) is 1, 2, 3 and bytes(116, 0x80) runs from
// 0x80 to 0xF3.
ns::Data bytes(size_t count, uint8_t first = 1) {
  ns::Data data(count);
  for (size_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(first + i);
  return data;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits on CRLF only, so a lone CR or LF stays inside a line and is caught by the check in
  // WrapsLinesByWidth; a trailing CRLF would add an empty last line.
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// ---- digests ------------------------------------------------------------------------------

TEST(GRVStringTest, DigestsAreLowerCaseHex) {
  EXPECT_EQ(GRVString::stringByMD5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(GRVString::stringByMD5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(GRVString::stringByMD5Hash("秘密"), "aa5b42abe9e9a55bfa1903370e7a9218");
  EXPECT_EQ(GRVString::stringBySha1Hash("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(GRVStringTest, DigestsStopAtTheFirstZeroByte) {
  // Entry names in existing stores were made this way; a key with a zero byte must find them.
  const std::string withZero("abc\0def", 7);
  EXPECT_EQ(GRVString::stringByMD5Hash(withZero), GRVString::stringByMD5Hash("abc"));
  EXPECT_EQ(GRVString::stringBySha1Hash(withZero), GRVString::stringBySha1Hash("abc"));
}

// ---- Base64 on data and text --------------------------------------------------------------

TEST(Base64CategoryTest, EncodesHi) {
  EXPECT_EQ(RSAKit::base64forData(ns::dataFromString("hi")), "aGk=");
  EXPECT_EQ(Base64::base64EncodedString(ns::dataFromString("hi")), "aGk=");
  EXPECT_EQ(Base64::base64EncodedString(std::string_view("hi")), "aGk=");
}

TEST(Base64CategoryTest, WrapsLinesByWidth) {
  struct Case {
    size_t dataBytes;
    size_t width;
    std::vector<size_t> lineLengths;
  };
  // Every 3 bytes become 4 characters, rounded up: 20 bytes give 28 and 100 give 136. The width is
  // rounded down to a multiple of 4, so 63 acts as 60 and gives 60 + 60 + 16 = 136.
  const Case cases[] = {
      {20, 8, {8, 8, 8, 4}},     // 28 characters
      {100, 64, {64, 64, 8}},    // 136 characters
      {100, 76, {76, 60}},
      {100, 0, {136}},           // no wrapping
      {3, 64, {4}},              // a short text stays on one line
      {48, 64, {64}},            // exactly one full line: no break after it
      {20, 10, {8, 8, 8, 4}},    // rounded down to a multiple of 4
      {100, 63, {60, 60, 16}},
      {20, 2, {28}},             // too narrow to hold a group: one line rather than no progress
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dataBytes) + " bytes, width " + std::to_string(c.width));
    const ns::Data data = bytes(c.dataBytes);
    auto text = Base64::base64EncodedStringWithWrapWidth(data, c.width);
    ASSERT_TRUE(text);
    std::vector<size_t> lengths;
    std::string joined;
    for (const auto& line : splitLines(*text)) {
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a stray line-break character";
      lengths.push_back(line.size());
      joined += line;
    }
    EXPECT_EQ(lengths, c.lineLengths);
    // Wrapping only inserts CRLF, so the joined lines must equal the unwrapped encoding exactly.
    EXPECT_EQ(joined, RSAKit::base64forData(data));
    EXPECT_EQ(Base64::dataWithBase64EncodedString(*text), data);
  }
}

TEST(Base64CategoryTest, NothingToEncodeOrDecodeGivesNil) {
  EXPECT_FALSE(Base64::base64EncodedString(ns::Data{}));
  EXPECT_FALSE(Base64::base64EncodedStringWithWrapWidth(std::string_view(""), 64));
  // "Zm9vY" leaves one character over, which cannot form a byte; "中文" and " \r\n" have no Base64
  // characters at all, and "====" is only padding, so each decodes to nothing.
  for (const std::string text : {"", "====", " \r\n", "Zm9vY", "中文"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Base64::dataWithBase64EncodedString(text));
    EXPECT_FALSE(Base64::base64DecodedData(text));
    EXPECT_FALSE(Base64::stringWithBase64EncodedString(text));
  }
}

TEST(Base64CategoryTest, DecodingSkipsUnknownCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"aGk=", "hi"},
      {"aG\r\nk=", "hi"},
      {"aGk", "hi"},
      {"#a G.k=", "hi"},
      {"5Lit\r\n5paH", "中文"},
  };
  for (const auto& [text, plain] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Base64::stringWithBase64EncodedString(text), plain);
    EXPECT_EQ(Base64::base64DecodedString(text), plain);
    EXPECT_EQ(Base64::base64DecodedData(text), ns::dataFromString(plain));
  }
}

TEST(Base64CategoryTest, TextThatIsNotUtf8DecodesToNil) {
  EXPECT_FALSE(Base64::stringWithBase64EncodedString("/w=="));  // the single byte 0xFF
  // The same text still decodes as data; only the string forms require valid UTF-8.
  EXPECT_EQ(Base64::dataWithBase64EncodedString("/w=="), ns::Data{0xFF});
}

TEST(Base64CategoryTest, TextRoundTrips) {
  const std::string text = "发送失败，内容包含敏感词 😀 and a line\nbreak";
  auto encoded = Base64::base64EncodedStringWithWrapWidth(text, 76);
  ASSERT_TRUE(encoded);
  // At width 76 this text's encoding runs past one line, so decoding must skip the inserted CRLF.
  EXPECT_NE(encoded->find("\r\n"), std::string::npos);
  EXPECT_EQ(Base64::base64DecodedString(*encoded), text);
}

TEST(GRVStringTest, Base64InLinesOf64) {
  const std::string text(100, 'x');  // 136 characters encoded
  const std::string encoded = GRVString::stringByBase64Encode(text);
  const auto lines = splitLines(encoded);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 64u);
  EXPECT_EQ(lines[1].size(), 64u);
  // 100 bytes give 136 characters, so GRVString wraps at 64 into 64, 64 and 8.
  EXPECT_EQ(lines[2], "eHh4eA==");
  EXPECT_EQ(GRVString::stringByBase64Decode(encoded), text);
  EXPECT_EQ(GRVString::stringByBase64Encode("hi"), "aGk=");
  // Unlike Base64::base64EncodedString, GRVString returns an empty string, not nil, for empty
  // input.
  EXPECT_EQ(GRVString::stringByBase64Encode(""), "");
}

TEST(GRVStringTest, Base64DecodeSkipsUnknownCharactersAndRejectsWhatCannotBeText) {
  EXPECT_EQ(GRVString::stringByBase64Decode("a G\r\nk="), "hi");
  EXPECT_EQ(GRVString::stringByBase64Decode(""), "");
  EXPECT_FALSE(GRVString::stringByBase64Decode("Zm9vY"));  // a left-over character
  EXPECT_FALSE(GRVString::stringByBase64Decode("/w=="));   // not UTF-8
}

// ---- other text helpers -------------------------------------------------------------------

TEST(GRVStringTest, TrimAndBlank) {
  // Trimming removes Unicode white space and line separators at both ends only; isBlank is true
  // exactly when the trimmed result is empty.
  const std::pair<std::string, std::string> cases[] = {
      {"  abc \n", "abc"},
      {"\t\r\n a b \v\f", "a b"},
      {"\u3000中文\u00A0", "中文"},     // ideographic and no-break spaces
      {"\u0085x\u2028\u2029", "x"},    // next-line, line and paragraph separators
      {"\u200Bx", "\u200Bx"},          // a zero-width space is not white space
      {"", ""},
      {" \r\n\t ", ""},
      {"a", "a"},
      {std::string("\xff "), "\xff"},  // a bad byte is kept as it is
  };
  for (const auto& [text, trimmed] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(GRVString::stringByTrim(text), trimmed);
    EXPECT_EQ(GRVString::isBlank(text), trimmed.empty());
  }
}

TEST(GRVStringTest, URLEncodeEscapesReservedCharacters) {
  // Only ASCII letters, digits and -._~ pass through; every other byte, including each byte of a
  // multi-byte UTF-8 character, becomes % and two upper-case hex digits.
  const std::pair<std::string, std::string> cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"!*'();:@&=+$,/?%#[]\"", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%22"},
      {"中", "%E4%B8%AD"},
      {"<>\\^`{|}\n", "%3C%3E%5C%5E%60%7B%7C%7D%0A"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(GRVString::stringByURLEncode(text), encoded);
  }
}

TEST(GRVStringTest, Contains) {
  struct Case {
    std::string text, part;
    bool expected;
  };
  // Matching is case-sensitive, and an empty part counts as not contained.
  const Case cases[] = {
      {"hello world", "o w", true}, {"hello", "hello", true}, {"秘密分享", "密分", true},
      {"hello", "Hello", false},    {"he", "hello", false},   {"hello", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.part);
    EXPECT_EQ(GRVString::contains(c.text, c.part), c.expected);
  }
}

// ---- RSA ----------------------------------------------------------------------------------

std::shared_ptr<RSAKit> builtInKit() { return RSAKit::initWithData(QMBuiltIn::certificate()); }

TEST(RSAKitTest, BuiltInKeyLeaves116BytesOfPlainText) {
  auto kit = builtInKit();
  ASSERT_TRUE(kit);
  // The key's block is 128 bytes, and the kit keeps 12 of them back, leaving 116 for plain text.
  EXPECT_EQ(kit->maxPlainLen(), 116u);

  const ns::Data full = bytes(116, 0x80);
  auto cipher = kit->encryptWithData(full);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(cipher->size(), 128u);
  // The plain text is left-padded with zeros to the full block, so 116 bytes come back after 12
  // zero bytes.
  ns::Data expected(12, 0);
  expected.insert(expected.end(), full.begin(), full.end());
  EXPECT_EQ(qmtest::rsaDecryptRaw(*cipher), expected);

  // One byte over the limit is refused by the data, string and Base64-string entry points alike;
  // lengths are UTF-8 bytes, not characters.
  EXPECT_FALSE(kit->encryptWithData(bytes(117)));
  EXPECT_FALSE(kit->encryptWithString(std::string(117, 'a')));
  EXPECT_FALSE(kit->encryptToString(std::string(114, 'a') + "秘"));  // 117 bytes of UTF-8
}

TEST(RSAKitTest, ShortInputIsLeftPaddedWithZeros) {
  auto kit = builtInKit();
  ASSERT_TRUE(kit);
  for (const std::string text : {"13800138000", "张三", "x", ""}) {
    SCOPED_TRACE(text);
    auto cipher = kit->encryptWithString(text);
    ASSERT_TRUE(cipher);
    ASSERT_EQ(cipher->size(), 128u);
    // Padding depends on the byte length: "张三" is 6 bytes of UTF-8, so 122 zeros come before it,
    // and empty input gives a block of 128 zeros.
    ns::Data expected(128 - text.size(), 0);
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(qmtest::rsaDecryptRaw(*cipher), expected);
    EXPECT_EQ(qmtest::rsaDecryptText(*cipher), ns::dataFromString(text));
  }
}

TEST(RSAKitTest, EncryptToStringIsBase64OfOneBlock) {
  auto kit = builtInKit();
  ASSERT_TRUE(kit);
  auto text = kit->encryptToString("15912345678");
  ASSERT_TRUE(text);
  // 128 bytes give 43 groups of 4, which is 172 characters, and the kit does not wrap them.
  EXPECT_EQ(text->size(), 172u);  // 128 bytes on one line
  EXPECT_EQ(text->find_first_of("\r\n"), std::string::npos);
  auto cipher = Base64::dataWithBase64EncodedString(*text);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(qmtest::rsaDecryptText(*cipher), ns::dataFromString("15912345678"));
}

TEST(RSAKitTest, BadCertificateGivesNil) {
  const ns::Data& good = QMBuiltIn::certificate();
  ns::Data trailing = good;
  trailing.push_back(0);
  ns::Data flipped = good;
  // Changing the length byte at index 1 makes the declared length disagree with the data, so
  // parsing has to reject it.
  flipped[1] ^= 0x40;  // the outer length
  const std::pair<std::string, ns::Data> cases[] = {
      {"empty", {}},
      {"garbage", ns::dataFromString("this is not a certificate")},
      {"truncated", ns::Data(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2))},
      {"one byte short", ns::Data(good.begin(), good.end() - 1)},
      {"trailing byte", trailing},
      {"bad length", flipped},
      {"Base64 text, not DER", ns::dataFromString(RSAKit::base64forData(good))},
  };
  for (const auto& [name, der] : cases) {
    SCOPED_TRACE(name);
    // Each case, including a single extra or missing byte, must fail when the kit is created, not
    // later when it encrypts.
    EXPECT_FALSE(RSAKit::initWithData(der));
  }
}

TEST(RSAKitTest, PublicKeyRefusesNumbersNotBelowTheModulus) {
  auto certificate = sec::Certificate::createWithData(QMBuiltIn::certificate());
  ASSERT_TRUE(certificate);
  auto key = certificate->publicKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->blockSize(), 128u);
  // A block of all 0xFF bytes is not below the modulus, and 129 bytes are longer than a block; a
  // zero block of exactly 128 bytes is accepted.
  EXPECT_FALSE(key->encryptRaw(ns::Data(128, 0xFF)));
  EXPECT_FALSE(key->encryptRaw(ns::Data(129, 0)));
  EXPECT_TRUE(key->encryptRaw(ns::Data(128, 0)));
}

class RSAKitFileTest : public qmtest::HomeTest {};

TEST_F(RSAKitFileTest, ReadsTheCertificateFromAFile) {
  const std::filesystem::path path = std::filesystem::path(ns::paths::temporary()) / "cert.der";
  {
    std::ofstream out(path, std::ios::binary);
    const ns::Data& der = QMBuiltIn::certificate();
    out.write(reinterpret_cast<const char*>(der.data()), static_cast<std::streamsize>(der.size()));
  }
  auto kit = RSAKit::initWithPublicKey(path.string());
  ASSERT_TRUE(kit);
  auto cipher = kit->encryptWithString("abc");
  ASSERT_TRUE(cipher);
  EXPECT_EQ(qmtest::rsaDecryptText(*cipher), ns::dataFromString("abc"));

  EXPECT_FALSE(RSAKit::initWithPublicKey(""));
  // A missing file and a folder both yield nil rather than an empty key.
  EXPECT_FALSE(RSAKit::initWithPublicKey((path.parent_path() / "missing.der").string()));
  EXPECT_FALSE(RSAKit::initWithPublicKey(path.parent_path().string()));  // a folder
}

}  // namespace
