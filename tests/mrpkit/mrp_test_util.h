// Hex helpers for byte-exact expectations.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/foundation/data.h"

namespace mrptest {

// "0A 0B" from bytes.
inline std::string hex(const ns::Data& d) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < d.size(); ++i) {
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", d[i]);
    out += b;
  }
  return out;
}

// Bytes from hex text; blanks are ignored.
inline ns::Data bytes(const std::string& text) {
  ns::Data out;
  std::string digits;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace mrptest
