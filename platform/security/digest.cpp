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

}  // namespace

ns::Data md5(std::span<const uint8_t> bytes) { return digest(EVP_md5(), bytes); }
ns::Data sha1(std::span<const uint8_t> bytes) { return digest(EVP_sha1(), bytes); }

}  // namespace sec
