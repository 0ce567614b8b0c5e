// RSAKit: encrypts short texts with the RSA public key of an X.509 certificate, one raw block per
// text, so that only the holder of the private key can read them.
//
// Made by the factories below, which give nullptr for anything that is not a usable RSA
// certificate. Immutable once made: one kit may be used from several threads at once. Encryption
// failures give an empty result, never an exception.
//
// There is deliberately no padding: the operator's server decrypts raw blocks. A plain text is
// read as one big-endian number (a shorter text is left-padded with zero bytes), and the 12 bytes
// kept free at the top of the block keep that number below any modulus of the key's size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"
#include "platform/security/certificate.h"

class RSAKit {
 public:
  // From the certificate's DER bytes; nullptr when they are empty, not a certificate, or hold no
  // RSA key large enough to leave room for any plain text.
  static std::shared_ptr<RSAKit> initWithData(std::span<const uint8_t> der);
  // From a file holding the DER bytes; nullptr when it cannot be read or initWithData fails.
  static std::shared_ptr<RSAKit> initWithPublicKey(const std::string& path);

  // The key's block size less 12: the longest plain text accepted (116 for a 1024-bit key).
  size_t maxPlainLen() const { return maxPlainLen_; }

  // One block of cipher bytes, or empty when the plain text is longer than maxPlainLen().
  std::optional<ns::Data> encryptWithData(std::span<const uint8_t> plain) const;
  // encryptWithData of the text's UTF-8 bytes.
  std::optional<ns::Data> encryptWithString(std::string_view text) const;
  // base64forData of encryptWithString.
  std::optional<std::string> encryptToString(std::string_view text) const;

  // Standard Base64 on one line.
  static std::string base64forData(std::span<const uint8_t> bytes);

 private:
  RSAKit(std::shared_ptr<const sec::Certificate> certificate, std::shared_ptr<const sec::PublicKey> publicKey);

  std::shared_ptr<const sec::PublicKey> publicKey_;
  std::shared_ptr<const sec::Certificate> certificate_;
  size_t maxPlainLen_ = 0;
};
