#include "platform/security/digest.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace sec {
namespace {

ns::Data digest(const EVP_MD* md, std::span<const uint8_t> bytes) {
  ns::Data out(static_cast<size_t>(EVP_MD_get_size(md)));
  unsigned int length = 0;
  // EVP_Digest only fails when the library is out of memory or the algorithm is unavailable;
  // neither is something a caller could recover from.
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr) != 1) std::abort();
  out.resize(length);
  return out;
}

// The library looks an algorithm up among its providers on every use of the EVP_md5() kind of
// handle, which costs more than hashing a short key; an algorithm fetched once skips that.
// Never freed: hashing may go on while the process exits.
const EVP_MD* fetched(const char* name, const EVP_MD* fallback) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  return md ? md : fallback;
}

}  // namespace

ns::Data md5(std::span<const uint8_t> bytes) {
  static const EVP_MD* md = fetched("MD5", EVP_md5());
  return digest(md, bytes);
}
ns::Data sha1(std::span<const uint8_t> bytes) {
  static const EVP_MD* md = fetched("SHA1", EVP_sha1());
  return digest(md, bytes);
}

}  // namespace sec
