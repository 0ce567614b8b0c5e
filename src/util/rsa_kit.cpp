/*
 * Wraps a certificate's RSA public key for raw single-block encryption. The factories load and
 * check the certificate, and the constructor fixes the plain-text limit from the key's block size.
 * Each encrypt call checks that limit before handing the bytes to the key, and encryptToString
 * adds Base64 on top.
 */
#include "src/util/rsa_kit.h"

#include <cstdio>

#include "platform/security/base64.h"

namespace {
// Room the operator's protocol keeps free at the top of every block.
constexpr size_t kReservedBytes = 12;
}  // namespace

RSAKit::RSAKit(std::shared_ptr<const sec::Certificate> certificate, std::shared_ptr<const sec::PublicKey> publicKey)
    : publicKey_(std::move(publicKey)),
      certificate_(std::move(certificate)),
      maxPlainLen_(publicKey_->blockSize() - kReservedBytes) {}

std::shared_ptr<RSAKit> RSAKit::initWithData(std::span<const uint8_t> der) {
  auto certificate = sec::Certificate::createWithData(der);
  if (!certificate) return nullptr;
  auto key = certificate->publicKey();
  // A block size of 12 or less is refused so the subtraction in the constructor cannot wrap around
  // below zero.
  if (!key || key->blockSize() <= kReservedBytes) return nullptr;
  // Built with new because make_shared cannot reach the private constructor.
  return std::shared_ptr<RSAKit>(new RSAKit(std::move(certificate), std::move(key)));
}

std::shared_ptr<RSAKit> RSAKit::initWithPublicKey(const std::string& path) {
  if (path.empty()) return nullptr;
  // Plain stdio: a stream would throw on a read error (reading a folder, say).
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  ns::Data bytes;
  uint8_t buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return nullptr;
  return initWithData(bytes);
}

std::optional<ns::Data> RSAKit::encryptWithData(std::span<const uint8_t> plain) const {
  // A text of exactly maxPlainLen_ bytes is accepted, and one byte more is refused.
  if (plain.size() > maxPlainLen_) return std::nullopt;
  return publicKey_->encryptRaw(plain);
}

std::optional<ns::Data> RSAKit::encryptWithString(std::string_view text) const {
  // The string's bytes are passed unchanged, so the limit counts UTF-8 bytes: a Chinese character
  // uses 3 of them.
  return encryptWithData(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<std::string> RSAKit::encryptToString(std::string_view text) const {
  auto cipher = encryptWithString(text);
  if (!cipher) return std::nullopt;
  return base64forData(*cipher);
}

std::string RSAKit::base64forData(std::span<const uint8_t> bytes) { return sec::base64::encode(bytes); }
