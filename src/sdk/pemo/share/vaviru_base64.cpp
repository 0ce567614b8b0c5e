#include "src/sdk/pemo/share/vaviru_base64.h"

#include <span>

#include "platform/security/base64.h"

namespace {

int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string vaviru_base64_encode(const uint8_t* bytes, size_t length) {
  return sec::base64::encode(std::span<const uint8_t>(bytes, length));
}

std::optional<ns::Data> vaviru_base64_decode(const char* text, size_t length) {
  std::string kept;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '=' || valueOf(text[i]) >= 0) kept.push_back(text[i]);
  }
  if (kept.empty() || kept.size() % 4 != 0) return std::nullopt;
  // "=" fills only the end of the last group: "xx==" or "xxx=". One anywhere else would make the
  // codec read it as a zero digit and give wrong bytes.
  const size_t padding = kept.back() != '=' ? 0 : kept[kept.size() - 2] == '=' ? 2 : 1;
  for (size_t i = 0; i < kept.size() - padding; ++i) {
    if (kept[i] == '=') return std::nullopt;
  }
  ns::Data out;
  out.reserve(kept.size() / 4 * 3);
  for (size_t i = 0; i < kept.size(); i += 4) {
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) group = (group << 6) | static_cast<uint32_t>(std::max(0, valueOf(kept[i + k])));
    out.push_back(static_cast<uint8_t>(group >> 16));
    out.push_back(static_cast<uint8_t>(group >> 8));
    out.push_back(static_cast<uint8_t>(group));
  }
  out.resize(out.size() - padding);
  return out;
}
