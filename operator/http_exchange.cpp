/*
 * Finds the first header whose name matches ignoring ASCII case, in the order the headers arrived.
 */
#include "operator/http_exchange.h"

#include <algorithm>
#include <cctype>

namespace qmop {

std::optional<std::string> HTTPRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    // Comparing the lengths first keeps std::equal from reading past the end of name.
    const bool same = key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
    if (same) return value;
  }
  return std::nullopt;
}

}  // namespace qmop
