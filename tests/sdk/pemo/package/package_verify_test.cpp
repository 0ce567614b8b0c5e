/*
 * Tests the checks that decide whether a signed resource folder may be used. A folder carries a
 * manifest, verify.json, that lists file digests by key, plus verify.signature over the manifest;
 * both are checked against the certificate the fixture writes into the Pemo resource bundle. Each
 * table case builds a fresh folder with signedFolder, alters it one way, and asks
 * RZSDKUpdateVerify whether it still holds. Further tests pin down the helpers behind that check:
 * key-to-name mapping, SHA-1 hex digests, base64 decoding, stripping a PEM key to its PKCS#1 body,
 * and keychain storage by tag under identifiers built from the bundle identifier.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/security/base64.h"
#include "src/sdk/pemo/package/rz_sdk_rsa_cryptor.h"
#include "src/sdk/pemo/package/rz_sdk_update_verify.h"
#include "tests/sdk/pemo/package/package_fixture.h"

namespace {

using pemotest::Files;
using pemotest::readFile;
using pemotest::writeFile;

// Adds only resign, so a case can swap in a manifest whose signature still checks and let the
// manifest's content alone decide the result.
class PackageVerifyTest : public pemotest::PackageTest {
 protected:
  // Replaces the folder's manifest with text, signed with the test key.
  void resign(const std::string& folder, const std::string& manifest) {
    writeFile(folder + "/verify.json", manifest);
    // The signature covers exactly the bytes just written, so any later edit to verify.json breaks
    // it; the "manifest changed after signing" case depends on this.
    auto signature = pemo_tool::sign(keys().privateKeyPem, ns::dataFromString(manifest));
    // A failed ASSERT here returns from resign only; the calling case then goes on to check a
    // folder whose manifest is no longer signed.
    ASSERT_TRUE(signature);
    writeFile(folder + "/verify.signature", ns::stringFromData(*signature));
  }
};

// A folder is valid only if the signature over verify.json checks and every file the manifest
// lists is present with a matching digest. Files the manifest does not list are ignored.
TEST_F(PackageVerifyTest, AFolderHoldsOnlyWhenSignatureAndEveryListedDigestHold) {
  const Files scripts{{"init.js", "var a = 1;"}, {"rezidar.js", "var b = 2;"}, {"a_b.js", "var c;"}};
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> change;
    bool valid;
  };
  // Cases run in order over one certificate file, and "no certificate in the bundle" removes it,
  // which is why the loop writes it again before each case.
  const std::vector<Case> cases{
      {"as signed", [](const std::string&) {}, true},
      {"unlisted extra file", [](const std::string& f) { writeFile(f + "/extra.js", "ignored"); }, true},
      {"flipped byte in a listed file", [](const std::string& f) { writeFile(f + "/rezidar.js", "var b = 3;"); }, false},
      {"listed file missing", [](const std::string& f) { std::filesystem::remove(f + "/init.js"); }, false},
      {"upper-case digest",
       [this](const std::string& f) {
         // Every byte from a to f in the manifest is upper-cased and the result is re-signed, so
         // the signature holds and only the content is at stake.
         std::string manifest = readFile(f + "/verify.json");
         std::transform(manifest.begin(), manifest.end(), manifest.begin(), [](char c) {
           return c >= 'a' && c <= 'f' ? static_cast<char>(std::toupper(c)) : c;
         });
         resign(f, manifest);
       },
       false},
      {"empty manifest", [this](const std::string& f) { resign(f, "{}"); }, false},
      {"manifest not an object", [this](const std::string& f) { resign(f, "[]"); }, false},
      {"bad signature",
       [](const std::string& f) {
         // Byte 5 of the binary signature has its low bit flipped. Any single flipped bit is
         // enough to make verification fail.
         std::string signature = readFile(f + "/verify.signature");
         signature[5] = static_cast<char>(signature[5] ^ 1);
         writeFile(f + "/verify.signature", signature);
       },
       false},
      {"manifest changed after signing",
       [](const std::string& f) { writeFile(f + "/verify.json", readFile(f + "/verify.json") + " "); }, false},
      {"no signature", [](const std::string& f) { std::filesystem::remove(f + "/verify.signature"); }, false},
      {"no certificate in the bundle",
       [this](const std::string&) { std::filesystem::remove(resourceBundle() + "/public_key.der"); }, false},
      {"folder is a file", [](const std::string& f) {
         // The folder path now names a plain file, so there is nothing to list or read.
         std::filesystem::remove_all(f);
         writeFile(f, "x");
       }, false},
  };
  // n gives each case its own folder, so files left by one case cannot leak into the next.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = signedFolder(scripts, "case" + std::to_string(++n));
    // Restores the certificate that an earlier case may have deleted, so each case fails only for
    // its own change.
    writeFile(resourceBundle() + "/public_key.der", ns::stringFromData(keys().certificateDer));
    c.change(folder);
    EXPECT_EQ(RZSDKUpdateVerify::isNativeResourceFileValid(folder), c.valid);
  }
}

// fileNameForKey turns the last underscore into a dot. For example, "a_b_js" becomes "a_b.js", and
// a key with no underscore, such as "LICENSE", stays as it is.
TEST_F(PackageVerifyTest, ManifestKeysNameFilesByTheirLastUnderscore) {
  EXPECT_EQ(RZSDKUpdateVerify::fileNameForKey("init_js"), "init.js");
  EXPECT_EQ(RZSDKUpdateVerify::fileNameForKey("a_b_js"), "a_b.js");
  EXPECT_EQ(RZSDKUpdateVerify::fileNameForKey("LICENSE"), "LICENSE");
  const std::string folder = signedFolder({{"a_b.js", "x"}, {"LICENSE", "text"}});
  // The signing tool stores a_b.js under the key "a_b_js", which maps back through its last
  // underscore.
  EXPECT_NE(readFile(folder + "/verify.json").find("\"a_b_js\""), std::string::npos);
  EXPECT_TRUE(RZSDKUpdateVerify::isNativeResourceFileValid(folder));
  // manifestKey refuses "read_me", because the only key it could write would map back to
  // "read.me", not to the original name.
  EXPECT_FALSE(pemo_tool::manifestKey("read_me")) << "a key could not lead back to this name";
}

// The expected value is the standard SHA-1 digest of "abc", written as lower-case hex. An absent
// input gives no digest at all rather than the digest of empty data.
TEST_F(PackageVerifyTest, DigestsAreLowerCaseHexOfSHA1) {
  EXPECT_EQ(RZSDKRSACryptor::hashValueForFile(ns::dataFromString("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_FALSE(RZSDKRSACryptor::hashValueForFile(std::nullopt));
  // verifyFile reads the file at the given path and compares its digest; with no path it fails.
  EXPECT_TRUE(RZSDKUpdateVerify::verifyFile(signedFolder({{"f", "abc"}}) + "/f", "a9993e364706816aba3e25717850c26c9cd0d89d"));
  EXPECT_FALSE(RZSDKUpdateVerify::verifyFile(std::nullopt, "a9993e364706816aba3e25717850c26c9cd0d89d"));
}

// Characters outside the alphabet, including newlines and "=", are skipped. Padding is optional. A
// lone trailing character holds only 6 bits, less than one byte, so "Zm9vY" decodes to "foo".
// Input with nothing left after skipping gives nullopt, not empty data.
TEST_F(PackageVerifyTest, Base64SkipsWhatIsNotInTheAlphabet) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  for (const auto& c : std::vector<Case>{{"Zm9v\nYmFy", "foobar"},
                                         {"Zm9vYg==", "foob"},
                                         {"Zg", "f"},
                                         {"Zm9vY", "foo"},
                                         {" -=\n", std::nullopt},
                                         {"", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    auto got = RZSDKRSACryptor::dataWithBase64EncodedString(c.text);
    EXPECT_EQ(got ? std::optional(ns::stringFromData(*got)) : std::nullopt, c.bytes);
  }
}

TEST_F(PackageVerifyTest, PublicKeysAreStrippedToTheirPKCS1Body) {
  const std::string& spki = keys().publicKeyBase64;
  // Builds an X.509 PEM by wrapping the base64 SPKI at 64 characters per line between the header
  // and footer lines.
  std::string pem = RZSDKRSACryptor::X509PublicHeader() + "\n";
  for (size_t i = 0; i < spki.size(); i += 64) pem += spki.substr(i, 64) + "\n";
  pem += RZSDKRSACryptor::X509PublicFooter() + "\n";
  EXPECT_TRUE(RZSDKRSACryptor::isX509PublicKey(pem));
  EXPECT_FALSE(RZSDKRSACryptor::isPKCS1PublicKey(pem));
  // strippedKey removes the header, the footer and the line breaks, giving back exactly the
  // one-line base64 it started from.
  const std::string body = RZSDKRSACryptor::strippedKey(pem, RZSDKRSACryptor::X509PublicHeader(),
                                                        RZSDKRSACryptor::X509PublicFooter());
  EXPECT_EQ(body, spki);

  // strippedPublicKey peels the SPKI wrapper off, leaving the PKCS#1 body. A 128-byte block size
  // means a 1024-bit modulus.
  auto pkcs1 = RZSDKRSACryptor::strippedPublicKey(body);
  ASSERT_TRUE(pkcs1);
  auto key = sec::PublicKey::createWithPKCS1(*pkcs1);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->blockSize(), 128u);

  auto spkiBytes = *sec::base64::decodeSkippingUnknown(spki);
  // Each bad input must fail: a first byte of 0x31, which is not the DER SEQUENCE tag 0x30; a DER
  // blob cut to 20 bytes; and a blob with byte 21 set to 1 in place of the zero the case name
  // refers to.
  for (auto [name, bytes] : std::vector<std::pair<const char*, ns::Data>>{
           {"not a sequence", ns::Data{0x31, 0x81, 0x9f}},
           {"cut short", ns::Data(spkiBytes.begin(), spkiBytes.begin() + 20)},
           {"no zero before the key", [&] {
              ns::Data d = spkiBytes;
              d[21] = 1;
              return d;
            }()}}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(RZSDKRSACryptor::strippedPublicKey(sec::base64::encode(bytes)));
  }
}

TEST_F(PackageVerifyTest, KeychainKeepsPublicKeysByTag) {
  // The fixture resets the keychain, so no key exists under "t" before setPublicKey stores one.
  EXPECT_FALSE(RZSDKRSACryptor::keyDataWithTag("t"));
  RZSDKRSACryptor::setPublicKey(keys().publicKeyBase64, "t");
  auto stored = RZSDKRSACryptor::keyDataWithTag("t");
  ASSERT_TRUE(stored);
  // The keychain holds the stripped PKCS#1 body, not the SPKI text it was given.
  EXPECT_EQ(stored, RZSDKRSACryptor::strippedPublicKey(keys().publicKeyBase64));
  EXPECT_TRUE(RZSDKRSACryptor::keyRefWithTag("t"));
  EXPECT_FALSE(RZSDKRSACryptor::keyDataWithTag("other"));
  RZSDKRSACryptor::setPublicKey(keys().publicKeyBase64, "t");  // replaces, never duplicates
  RZSDKRSACryptor::removeKey("t");
  EXPECT_FALSE(RZSDKRSACryptor::keyDataWithTag("t"));
  // The query for a tag carries the tag's UTF-8 bytes as its application tag, even after the key
  // itself is gone.
  EXPECT_EQ(RZSDKRSACryptor::keyQueryDictionary("t").get(sec::kSecAttrApplicationTag), ns::dataFromString("t"));
}

TEST_F(PackageVerifyTest, PublicKeyIdentifiersFollowTheBundleIdentifier) {
  // Identifiers are the main bundle's identifier, which the fixture sets, followed by ".publicKey"
  // and, when a tag is given, "." and the tag.
  EXPECT_EQ(RZSDKRSACryptor::publicKeyIdentifierWithTag("t"), "com.example.host.publicKey.t");
  EXPECT_EQ(RZSDKRSACryptor::publicKeyIdentifier(), "com.example.host.publicKey");
}

}  // namespace
