// What the script package's server answers, and the unsigned config.json a package carries: both
// come from the network before anything is verified. The first byte picks which reader gets the
// rest. Nothing may crash, and an offer or configuration, when read, is whole.
#include <cstdint>
#include <optional>

#include "src/sdk/pemo/package/js_update_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const ns::Data rest(data + 1, data + size);
  if (data[0] % 2 == 0) {
    if (auto offer = JsUpdateManager::parseCheckReply(rest)) {
      (void)offer->url.size();
      (void)offer->version.size();
    }
  } else {
    const JsUpdateManager::PackageConfig config = JsUpdateManager::parsePackageConfig(std::optional<ns::Data>(rest));
    if (config.frequency < 0) __builtin_trap();
    (void)config.version.size();
  }
  return 0;
}
