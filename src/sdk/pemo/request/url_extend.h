// URLExtend: the text operations of the kit's login answers and pages: trimming, escaping a query
// value, and reading the name-value pairs of a query or fragment.
//
// Pieces whose escapes do not decode as UTF-8 are skipped when read and escaped as they stand
// when written, so a hostile answer loses only its bad piece. Class methods only; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

class URLExtend {
 public:
  // text without white space and line breaks at both ends.
  static std::string trim(const std::string& text);
  // Escapes undone first (when they decode), then every character a URL may not hold and each of
  // "!*'();:@&=+$,/?%#[]" escaped in UTF-8.
  static std::string stringByEncodeUrl(const std::string& text);
  // The pairs after separator's first occurrence (empty when it is absent): "&"-separated pieces
  // of exactly one "=" with a non-empty name, name and value unescaped; a later name replaces an
  // earlier one.
  static ns::Dictionary dictionaryByParseUrlFromSeparator(const std::string& text, const std::string& separator);
  // The pairs of a query: pieces of two or more "="-separated parts give the first part, as it
  // stands, the unescaped second part; nullopt for no text.
  static std::optional<ns::Dictionary> parseURLParams(const std::optional<std::string>& query);
};

// The pieces of text between separators, empty ones included (one piece for text without any).
std::vector<std::string> splitText(const std::string& text, char separator);
