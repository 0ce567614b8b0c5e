// Feeds arbitrary bytes to the kits' JSON parser. Whatever it reads must write, in both the
// compact and the readable sorted form, and read back equal to what was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/sdk/pemo/json/vavirul_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  VAVIRULJSONParser parser;
  ns::Value value = parser.fragmentWithString(text);
  if (value.isNil()) {
    if (parser.errorTrace().empty()) std::abort();  // a failure must say why
    return 0;
  }
  for (bool readable : {false, true}) {
    VAVIRULJSONWriter writer;
    writer.setHumanReadable(readable);
    writer.setSortKeys(readable);
    auto written = writer.stringWithFragment(value);
    if (!written) std::abort();
    ns::Value again = VAVIRULJSONParser().fragmentWithString(*written);
    if (!(again == value)) std::abort();
  }
  return 0;
}
