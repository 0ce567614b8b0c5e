// URLs that other applications open this one with, as the Sayo kit reads them: the value lookup
// and the query splitting must never crash, and what they find must be valid text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/utf16.h"
#include "src/sdk/sayo/sayo_sdk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"id", "sdkversion", "access_token", "error_code"}) {
    if (auto value = SayoSDK::queryValueWithName(name, text); value && !ns::utf16::isValidUtf8(*value)) std::abort();
  }
  const ns::Dictionary pairs = SayoSDK::queryDictionaryOfURLQuery(text);
  for (const auto& [key, value] : pairs) {
    if (!key.isString() || !value.isString()) std::abort();
  }
  (void)SayoSDK::serializeURLString(text, pairs);
  return 0;
}
