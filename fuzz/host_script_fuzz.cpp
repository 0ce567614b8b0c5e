// The host's script is a file anyone may hand it: every line is read as a step or refused with a
// reason, never crashes the host.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int number = 0;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const quillmere::StepParse parsed = quillmere::parseStep(std::string(text.substr(at, end - at)), ++number);
    if (parsed.step) {
      (void)parsed.step->verb.size();
      for (const auto& arg : parsed.step->args) (void)arg.size();
    }
    at = end + 1;
  }
  return 0;
}
