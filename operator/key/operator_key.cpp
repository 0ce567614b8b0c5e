/*
 * Decrypts client cipher text with the built-in private key using raw RSA with no padding.
 * rsaDecryptHex turns lower-case hex into bytes, rsaDecryptText strips the leading zero bytes, and
 * rsaDecryptRaw runs the OpenSSL decryption and left-pads the result to the block width. The key
 * is parsed from PEM once, on first use.
 */
#include "operator/key/operator_key.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>

namespace qmop {
namespace {

// Loaded once and never freed: shared by every test and the fake server for the whole process.
EVP_PKEY* privateKey() {
  // A function-local static is initialised exactly once even when threads race; a PEM that fails
  // to parse leaves key null, and every decryption then returns nothing.
  static EVP_PKEY* key = [] {
    const std::string_view pem = builtInPrivateKeyPem();
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return k;
  }();
  return key;
}

}  // namespace

std::optional<ns::Data> rsaDecryptRaw(std::span<const uint8_t> cipher) {
  EVP_PKEY* key = privateKey();
  // The cipher must be exactly one block as wide as the key, e.g. 128 bytes, or 256 hex digits,
  // for a 1024-bit key.
  if (key == nullptr || cipher.size() != static_cast<size_t>(EVP_PKEY_get_size(key))) return std::nullopt;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  if (ctx == nullptr) return std::nullopt;
  ns::Data out(cipher.size());
  size_t length = out.size();
  std::optional<ns::Data> result;
  if (EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1 &&
      EVP_PKEY_decrypt(ctx, out.data(), &length, cipher.data(), cipher.size()) == 1) {
    // Raw decryption gives the number back in full block width.
    out.resize(length);
    // Zeros are added in front so the big-endian number keeps its value at the full block width.
    if (length < cipher.size()) out.insert(out.begin(), cipher.size() - length, 0);
    result = std::move(out);
  }
  EVP_PKEY_CTX_free(ctx);
  return result;
}

std::optional<ns::Data> rsaDecryptText(std::span<const uint8_t> cipher) {
  auto block = rsaDecryptRaw(cipher);
  if (!block) return std::nullopt;
  // Every leading zero byte is dropped; an all-zero block leaves empty data.
  block->erase(block->begin(), std::find_if(block->begin(), block->end(), [](uint8_t b) { return b != 0; }));
  return block;
}

std::optional<std::string> rsaDecryptHex(std::string_view hex) {
  // Odd-length hex cannot form whole bytes.
  if (hex.size() % 2 != 0) return std::nullopt;
  // Only lower-case digits are accepted; an upper-case letter gives -1 and fails the decode.
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  ns::Data cipher;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    cipher.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  auto plain = rsaDecryptText(cipher);
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

}  // namespace qmop
