// Base64 text from outside reaches the push kit's strict decoders: they must never crash, and
// whatever either accepts must encode back to text that decodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/sdk/push/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using cpush::Base64;
  if (auto standard = Base64::decodeBytes(data, size)) {
    auto again = Base64::encodeData(*standard);
    if (!again || Base64::decodeData(*again) != standard) std::abort();
  }
  if (auto webSafe = Base64::webSafeDecodeBytes(data, size)) {
    auto unpadded = Base64::webSafeEncodeData(*webSafe, false);
    if (!unpadded || Base64::webSafeDecodeData(*unpadded) != webSafe) std::abort();
  }
  (void)Base64::decodeString(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
