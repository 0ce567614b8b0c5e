// Feeds arbitrary bytes to the JSON parser. The first byte picks the parse options (low four bits);
// the rest is the text. Whatever parses must also write, and writing what the writer wrote must
// give the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/json/json_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  unsigned options = data[0] & JCParseOption::Valid;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  ns::ErrorPtr error;
  ns::Value value = jc::parse(text, options, &error);
  if (value.isNil()) {
    if (!error) std::abort();  // a failure must say why
    return 0;
  }
  const jc::UnsupportedFormatter none;
  for (unsigned serializeOptions : {0u, 1u | 2u | 16u}) {
    auto written = jc::serialize(value, serializeOptions, JCEncodeOption::AsString, none, &error);
    if (!written) std::abort();
    ns::Value again = jc::parse(*written, 0, &error);
    if (again.isNil()) std::abort();
    auto rewritten = jc::serialize(again, serializeOptions, JCEncodeOption::AsString, none, &error);
    if (!rewritten || *rewritten != *written) std::abort();
  }
  return 0;
}
