// URLTools: a URL with a query made from a dictionary, for the kit's dialog pages; and the
// escaping sets of the kit's requests.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/value.h"

// What RezidarRequest escapes in query and form values besides the characters a URL may not hold.
inline constexpr const char* kRezidarRequestEscapedCharacters = "!*'();:@&=+$,/?%#[]";
// What URLTools escapes: "@" and the ASCII apostrophe stay, U+2019 is listed (and, not being
// ASCII, is escaped anyway).
inline constexpr const char* kURLToolsEscapedCharacters = "!*\u2019();:&=+$,/?%#[]";

class URLTools {
 public:
  // base followed by "?k=v&k2=v2" in the dictionary's order, values escaped (keys as they are)
  // and every value written as text; base unchanged for an empty dictionary; nullopt for no base.
  static std::optional<std::string> GetURLWithParam(const std::optional<std::string>& base, const ns::Dictionary& params);
};

// A parameter value as text in a query or form: a string as it is, a number in decimal, anything
// else by its description.
std::string parameterText(const ns::Value& value);
