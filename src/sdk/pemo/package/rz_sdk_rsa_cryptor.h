// RZSDKRSACryptor: the digest and signature primitives that check script packages, a lenient
// Base64 decoder, the texts and stripping of PEM public keys, and keychain functions for RSA
// public keys (over the platform's keychain, sec::Keychain).
//
// Class functions only; stateless apart from the keychain, so any thread may call them. Failures
// answer false or nullopt; nothing throws.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"
#include "platform/security/certificate.h"

class RZSDKRSACryptor {
 public:
  // Whether signature is the PKCS #1 v1.5 SHA-1 signature of data under the key of the resource
  // bundle's certificate ("public_key.der"). keyText must be present but is not the key used.
  static bool verify(const std::optional<ns::Data>& data, const std::optional<std::string>& keyText,
                     const std::optional<ns::Data>& signature);
  // The public key of a DER certificate.
  static std::shared_ptr<const sec::PublicKey> getPublicKey(const ns::Data& certificate);
  // The 20-byte SHA-1 digest.
  static ns::Data getHashBytes(const ns::Data& data);
  // The SHA-1 digest as 40 lower-case hexadecimal digits; nullopt for no data.
  static std::optional<std::string> hashValueForFile(const std::optional<ns::Data>& data);
  // Base64 that skips every character outside the alphabet; nullopt when nothing decodes.
  static std::optional<ns::Data> dataWithBase64EncodedString(std::string_view text);

  static std::string X509PublicHeader() { return "-----BEGIN PUBLIC KEY-----"; }
  static std::string X509PublicFooter() { return "-----END PUBLIC KEY-----"; }
  static std::string PKCS1PublicHeader() { return "-----BEGIN RSA PUBLIC KEY-----"; }
  static std::string PKCS1PublicFooter() { return "-----END RSA PUBLIC KEY-----"; }
  static bool isX509PublicKey(std::string_view key);
  static bool isPKCS1PublicKey(std::string_view key);
  // The text without header, footer, line breaks and spaces.
  static std::string strippedKey(std::string_view key, std::string_view header, std::string_view footer);
  // The PKCS #1 RSAPublicKey inside the Base64 of an X.509 SubjectPublicKeyInfo; nullopt when the
  // bytes are not shaped as one.
  static std::optional<ns::Data> strippedPublicKey(std::string_view key);

  // Keychain items of RSA public keys, by application tag.
  static void setPublicKey(const std::optional<std::string>& key, const std::string& tag);
  static void removeKey(const std::string& tag);
  static std::optional<ns::Data> keyDataWithTag(const std::string& tag);
  static std::shared_ptr<const sec::PublicKey> keyRefWithTag(const std::string& tag);
  static ns::Dictionary keyQueryDictionary(const std::string& tag);
  static std::string publicKeyIdentifier() { return publicKeyIdentifierWithTag(std::nullopt); }
  // The main bundle's identifier + ".publicKey", then "." + tag when there is one.
  static std::string publicKeyIdentifierWithTag(const std::optional<std::string>& tag);
};
