// URL text from outside (redirect targets, links, other applications): parsing and resolving
// must never crash, and what parses must read back as the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t split = text.find('\n');
  const std::string_view first = text.substr(0, split);
  auto url = ns::URL::URLWithString(first);
  if (url) {
    if (url->absoluteString() != first) std::abort();
    auto again = ns::URL::URLWithString(url->absoluteString());
    if (!again || !(*again == *url)) std::abort();
    (void)url->path();
    (void)url->lastPathComponent();
    (void)url->resourceSpecifier();
    if (split != std::string_view::npos) {
      // The rest of the input as a reference against the first line.
      if (auto resolved = ns::URL::URLWithString(text.substr(split + 1), *url)) {
        if (!ns::URL::URLWithString(resolved->absoluteString())) std::abort();
      }
    }
  }
  const std::string escaped = ns::addingPercentEscapes(text, "!*'();:@&=+$,/?%#[]");
  auto back = ns::replacingPercentEscapes(escaped);
  if (back && *back != text) std::abort();
  return 0;
}
