// Small text helpers shared by the SQL wrapper's files.
#pragma once

#include <string>

namespace sqtext {

// ASCII lower case: the folding SQLite itself applies to names and to lower().
inline std::string lowercased(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// text with every quote character doubled, to sit inside that quote in SQL.
inline std::string doubled(const std::string& text, char quote) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  return out;
}

}  // namespace sqtext
