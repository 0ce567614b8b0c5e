/*
 * Wraps OpenSSL objects for X.509 certificates and RSA public keys. Each class owns one library
 * object through an Impl whose destructor frees it. The factories and publicKey() therefore hand
 * ownership to an Impl before their last checks, so an early nullptr return releases the object.
 * The key methods build a fresh EVP_PKEY_CTX for each call and free it before returning.
 */
#include "platform/security/certificate.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <limits>

namespace sec {

struct PublicKey::Impl {
  EVP_PKEY* key = nullptr;
  ~Impl() { EVP_PKEY_free(key); }
};

PublicKey::PublicKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PublicKey::~PublicKey() = default;

size_t PublicKey::blockSize() const { return static_cast<size_t>(EVP_PKEY_get_size(impl_->key)); }

std::optional<ns::Data> PublicKey::encryptRaw(std::span<const uint8_t> plain) const {
  const size_t block = blockSize();
  // Input longer than one block cannot be a number below the modulus.
  if (block == 0 || plain.size() > block) return std::nullopt;
  // Without padding the operation takes exactly one block; a short input is the same number with
  // leading zero bytes.
  ns::Data input(block, 0);
  // Example: with a 128-byte key and 5 input bytes, the copy fills offsets 123 to 127, and offsets
  // 0 to 122 stay zero.
  std::copy(plain.begin(), plain.end(), input.end() - static_cast<ptrdiff_t>(plain.size()));

  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(impl_->key, nullptr);
  if (ctx == nullptr) return std::nullopt;
  std::optional<ns::Data> result;
  size_t length = block;
  ns::Data out(block);
  // Every step must succeed. With no padding the library rejects a number not below the modulus,
  // and any output length other than block also counts as failure, so a returned value always
  // holds blockSize() bytes.
  if (EVP_PKEY_encrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1 &&
      EVP_PKEY_encrypt(ctx, out.data(), &length, input.data(), input.size()) == 1 && length == block) {
    result = std::move(out);
  }
  EVP_PKEY_CTX_free(ctx);
  return result;
}

bool PublicKey::verifyPKCS1SHA1(std::span<const uint8_t> digest, std::span<const uint8_t> signature) const {
  // The library itself checks the padding and the SHA-1 DigestInfo that wraps the digest.
  if (digest.size() != 20 || signature.empty()) return false;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(impl_->key, nullptr);
  if (ctx == nullptr) return false;
  const bool ok = EVP_PKEY_verify_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                  EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1()) == 1 &&
                  EVP_PKEY_verify(ctx, signature.data(), signature.size(), digest.data(), digest.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

std::shared_ptr<const PublicKey> PublicKey::createWithPKCS1(std::span<const uint8_t> der) {
  // The size limit keeps the cast to the parser's long length from wrapping.
  if (der.empty() || der.size() > static_cast<size_t>(std::numeric_limits<long>::max())) return nullptr;
  const unsigned char* cursor = der.data();
  EVP_PKEY* key = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(der.size()));
  if (key == nullptr) return nullptr;
  // Owned before the remaining checks, so the nullptr return below frees the key.
  auto impl = std::make_unique<Impl>();
  impl->key = key;
  // Trailing bytes after the RSAPublicKey, or a key with no usable size, reject the input.
  if (cursor != der.data() + der.size() || EVP_PKEY_get_size(key) <= 0) return nullptr;
  return std::shared_ptr<const PublicKey>(new PublicKey(std::move(impl)));
}

struct Certificate::Impl {
  X509* x509 = nullptr;
  ~Impl() { X509_free(x509); }
};

Certificate::Certificate(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Certificate::~Certificate() = default;

std::shared_ptr<const Certificate> Certificate::createWithData(std::span<const uint8_t> der) {
  if (der.empty() || der.size() > static_cast<size_t>(std::numeric_limits<long>::max())) return nullptr;
  const unsigned char* cursor = der.data();
  auto impl = std::make_unique<Impl>();
  impl->x509 = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
  // Bytes after the certificate mean the input is not what the caller thinks it is.
  if (impl->x509 == nullptr || cursor != der.data() + der.size()) return nullptr;
  return std::shared_ptr<const Certificate>(new Certificate(std::move(impl)));
}

std::shared_ptr<const PublicKey> Certificate::publicKey() const {
  EVP_PKEY* key = X509_get_pubkey(impl_->x509);  // a new reference, or null
  if (key == nullptr) return nullptr;
  // The Impl owns the key before the type check, so a non-RSA key is freed on return.
  auto impl = std::make_unique<PublicKey::Impl>();
  impl->key = key;
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_size(key) <= 0) return nullptr;
  return std::shared_ptr<const PublicKey>(new PublicKey(std::move(impl)));
}

}  // namespace sec
