// Base64 text from outside (push payloads, partner exchanges): decoding must never crash, and what
// decodes must survive a round trip.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/security/base64.h"
#include "src/util/base64.h"
#include "src/util/grv_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto decoded = Base64::dataWithBase64EncodedString(text);
  if (decoded) {
    auto wrapped = Base64::base64EncodedStringWithWrapWidth(*decoded, size % 100);
    if (!wrapped || Base64::dataWithBase64EncodedString(*wrapped) != decoded) std::abort();
  }
  (void)Base64::stringWithBase64EncodedString(text);
  (void)GRVString::stringByBase64Decode(text);
  return 0;
}
