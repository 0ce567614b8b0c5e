// sec certificates and public keys: an X.509 certificate read from DER, and the RSA public key
// taken from it.
//
// Both are immutable once made and may be shared between threads. Making either from bad bytes
// gives nullptr, never a crash; the certificate's validity (dates, issuer, chain) is not judged,
// because the one caller that builds on it trusts a certificate it carries itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/foundation/data.h"

namespace sec {

// An RSA public key.
class PublicKey {
 public:
  ~PublicKey();
  PublicKey(const PublicKey&) = delete;
  PublicKey& operator=(const PublicKey&) = delete;

  // The modulus size in bytes: 128 for a 1024-bit key.
  size_t blockSize() const;

  // Raw RSA without padding: the input is read as one big-endian number (shorter input is
  // left-padded with zero bytes) and the result is one block of blockSize() bytes. Empty when the
  // input is longer than a block or its number is not below the modulus.
  std::optional<ns::Data> encryptRaw(std::span<const uint8_t> plain) const;

  // Whether signature is the PKCS #1 v1.5 signature of a 20-byte SHA-1 digest (the digest wrapped
  // in its DigestInfo), as the platform's raw verification checks it. False for any other input.
  bool verifyPKCS1SHA1(std::span<const uint8_t> digest, std::span<const uint8_t> signature) const;

  // A key from the DER bytes of a PKCS #1 RSAPublicKey (modulus and exponent); nullptr unless the
  // bytes hold exactly one.
  static std::shared_ptr<const PublicKey> createWithPKCS1(std::span<const uint8_t> der);

 private:
  friend class Certificate;
  struct Impl;
  explicit PublicKey(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// An X.509 certificate.
class Certificate {
 public:
  // nullptr unless bytes hold exactly one DER-encoded certificate.
  static std::shared_ptr<const Certificate> createWithData(std::span<const uint8_t> der);
  ~Certificate();
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;

  // The certificate's RSA key; nullptr when its key is not RSA or cannot be read.
  std::shared_ptr<const PublicKey> publicKey() const;

 private:
  struct Impl;
  explicit Certificate(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sec
