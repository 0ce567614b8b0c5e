/*
 * Builds the query for GetURLWithParam, writing keys and values as text with parameterText. Only
 * values are escaped, with kURLToolsEscapedCharacters.
 */
#include "src/sdk/pemo/request/url_tools.h"

#include "platform/foundation/url.h"

std::string parameterText(const ns::Value& value) {
  if (const std::string* text = value.asString()) return *text;
  // Booleans are checked before the description fallback, so true is written as "1" and false as
  // "0".
  if (value.isBool()) return *value.asBool() ? "1" : "0";
  return value.description();
}

std::optional<std::string> URLTools::GetURLWithParam(const std::optional<std::string>& base,
                                                     const ns::Dictionary& params) {
  if (!base) return std::nullopt;
  std::string url = *base;
  bool first = true;
  for (const auto& [key, value] : params) {
    url += first ? "?" : "&";
    first = false;
    url += parameterText(key) + "=" + ns::addingPercentEscapes(parameterText(value), kURLToolsEscapedCharacters);
  }
  return url;
}
