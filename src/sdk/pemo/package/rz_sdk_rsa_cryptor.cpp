/*
 * Implements the checks behind package verification and key storage on the platform's sec:: layer.
 * verify loads the bundle's "public_key.der", extracts its key and checks the signature over the
 * SHA-1 of the data; hashValueForFile gives the hex form that manifest digests are compared with.
 * The PEM helpers feed strippedPublicKey, which decodes leniently and walks the DER header down to
 * the embedded RSA key. setPublicKey stores that key under a tag-based keychain query that
 * removeKey, keyDataWithTag and keyRefWithTag reuse.
 */
#include "src/sdk/pemo/package/rz_sdk_rsa_cryptor.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdio>

#include "platform/foundation/bundle.h"
#include "platform/security/base64.h"
#include "platform/security/digest.h"
#include "platform/security/keychain.h"
#include "src/sdk/pemo/package/package_files.h"
#include "src/sdk/pemo/package/resource_bundle.h"

bool RZSDKRSACryptor::verify(const std::optional<ns::Data>& data, const std::optional<std::string>& keyText,
                             const std::optional<ns::Data>& signature) {
  if (!data || !keyText || !signature) return false;
  auto bundle = RZResourceBundle();
  // Each step runs only when the previous one produced something, so a missing bundle, resource,
  // unreadable file or unparsable certificate ends as false.
  auto certificatePath = bundle ? bundle->pathForResource("public_key", "der") : std::nullopt;
  auto certificate = certificatePath ? pemo_files::read(*certificatePath) : std::nullopt;
  auto key = certificate ? getPublicKey(*certificate) : nullptr;
  if (!key) return false;
  // The 20-byte digest is what gets handed over, not the data itself.
  return key->verifyPKCS1SHA1(getHashBytes(*data), *signature);
}

std::shared_ptr<const sec::PublicKey> RZSDKRSACryptor::getPublicKey(const ns::Data& certificate) {
  auto parsed = sec::Certificate::createWithData(certificate);
  return parsed ? parsed->publicKey() : nullptr;
}

ns::Data RZSDKRSACryptor::getHashBytes(const ns::Data& data) { return sec::sha1(data); }

std::optional<std::string> RZSDKRSACryptor::hashValueForFile(const std::optional<ns::Data>& data) {
  if (!data) return std::nullopt;
  return ns::hexString(getHashBytes(*data));
}

std::optional<ns::Data> RZSDKRSACryptor::dataWithBase64EncodedString(std::string_view text) {
  // A lone character left over holds no byte: it is dropped rather than failing the rest.
  auto inAlphabet = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; };
  std::string symbols;
  // Padding "=", whitespace and line breaks are all filtered out here along with any other stray
  // character.
  std::copy_if(text.begin(), text.end(), std::back_inserter(symbols), inAlphabet);
  // Example: 9 alphabet symbols leave remainder 1, so the last is dropped and 8 decode to 6 bytes.
  if (symbols.size() % 4 == 1) symbols.pop_back();
  auto decoded = sec::base64::decodeSkippingUnknown(symbols);
  // Empty input, or input with no alphabet characters, ends here as nullopt.
  if (!decoded || decoded->empty()) return std::nullopt;
  return decoded;
}

namespace {
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
}  // namespace

bool RZSDKRSACryptor::isX509PublicKey(std::string_view key) {
  return contains(key, X509PublicHeader()) && contains(key, X509PublicFooter());
}

bool RZSDKRSACryptor::isPKCS1PublicKey(std::string_view key) {
  return contains(key, PKCS1PublicHeader()) && contains(key, PKCS1PublicFooter());
}

std::string RZSDKRSACryptor::strippedKey(std::string_view key, std::string_view header, std::string_view footer) {
  std::string out(key);
  for (std::string_view cut : {header, footer}) {
    // An empty header or footer is skipped; strippedPublicKey relies on this by passing "".
    if (cut.empty()) continue;
    // The search resumes at the cut point, so text joined by an erase is searched again.
    for (size_t at = out.find(cut); at != std::string::npos; at = out.find(cut, at)) out.erase(at, cut.size());
  }
  // Only newline, carriage return and space are removed; any other character is left for the
  // Base64 decoder to skip.
  std::erase_if(out, [](char c) { return c == '\n' || c == '\r' || c == ' '; });
  return out;
}

std::optional<ns::Data> RZSDKRSACryptor::strippedPublicKey(std::string_view key) {
  // With an empty header and footer only whitespace is stripped before decoding.
  auto bytes = dataWithBase64EncodedString(strippedKey(key, "", ""));
  if (!bytes) return std::nullopt;
  const ns::Data& b = *bytes;
  size_t at = 0;
  // Gives -1 past the end, so every tag test below fails instead of reading out of range.
  auto byteAt = [&](size_t i) -> int { return i < b.size() ? b[i] : -1; };
  // A DER length: one byte up to 0x80, else that many more bytes.
  auto skipLength = [&] {
    const int first = byteAt(at);
    // Example: a first length byte of 0x0D skips 1 byte; 0x81 skips 2 (itself and one length
    // byte).
    at += first > 0x80 ? static_cast<size_t>(first - 0x80) + 1 : 1;
  };
  // Outer SubjectPublicKeyInfo SEQUENCE.
  if (byteAt(at++) != 0x30) return std::nullopt;
  skipLength();
  // AlgorithmIdentifier SEQUENCE; its 0x30 0x0D header plus 13 content bytes make the fixed 15
  // skipped next.
  if (byteAt(at) != 0x30) return std::nullopt;
  at += 15;  // the rsaEncryption algorithm identifier
  // BIT STRING holding the key; at least two more bytes must remain for its length and the
  // unused-bits byte.
  if (byteAt(at++) != 0x03 || at + 2 > b.size()) return std::nullopt;
  skipLength();
  // The unused-bits byte must be 0; everything after it is returned as the PKCS #1 key.
  if (byteAt(at++) != 0x00 || at >= b.size()) return std::nullopt;
  return ns::Data(b.begin() + static_cast<ptrdiff_t>(at), b.end());
}

ns::Dictionary RZSDKRSACryptor::keyQueryDictionary(const std::string& tag) {
  // The same four attributes identify the item for add, remove and lookup, so a key stored by
  // setPublicKey is found again only under the same tag.
  return ns::Dictionary{{sec::kSecClass, sec::kSecClassKey},
                        {sec::kSecAttrKeyType, sec::kSecAttrKeyTypeRSA},
                        {sec::kSecAttrApplicationTag, ns::dataFromString(tag)},
                        {sec::kSecAttrAccessible, sec::kSecAttrAccessibleWhenUnlocked}};
}

void RZSDKRSACryptor::setPublicKey(const std::optional<std::string>& key, const std::string& tag) {
  // Removing first lets a repeated add under the same tag succeed; a missing or malformed key
  // leaves no key under the tag at all.
  removeKey(tag);
  if (!key) return;
  auto stripped = strippedPublicKey(*key);
  if (!stripped) return;
  ns::Dictionary item = keyQueryDictionary(tag);
  item.set(sec::kSecValueData, *stripped);
  item.set(sec::kSecAttrKeyClass, sec::kSecAttrKeyClassPublic);
  sec::Keychain::shared().add(std::move(item));  // errors are not reported
}

void RZSDKRSACryptor::removeKey(const std::string& tag) { sec::Keychain::shared().remove(keyQueryDictionary(tag)); }

std::optional<ns::Data> RZSDKRSACryptor::keyDataWithTag(const std::string& tag) {
  auto item = sec::Keychain::shared().copyMatching(keyQueryDictionary(tag));
  if (!item) return std::nullopt;
  // A match without data, or with a non-data value, counts as no key.
  const ns::Value* data = item->find(sec::kSecValueData);
  if (!data || !data->isData()) return std::nullopt;
  return *data->asData();
}

std::shared_ptr<const sec::PublicKey> RZSDKRSACryptor::keyRefWithTag(const std::string& tag) {
  auto data = keyDataWithTag(tag);
  // The stored bytes are the PKCS #1 form written by setPublicKey.
  return data ? sec::PublicKey::createWithPKCS1(*data) : nullptr;
}

std::string RZSDKRSACryptor::publicKeyIdentifierWithTag(const std::optional<std::string>& tag) {
  std::string identifier = ns::Bundle::mainBundle()->bundleIdentifier() + ".publicKey";
  if (tag) identifier += "." + *tag;
  return identifier;
}
