/*
 * Parses optional JSON text with a fresh parser; absent text gives an empty value.
 */
#include "src/sdk/pemo/share/common_sdk.h"

#include "src/sdk/pemo/json/vavirul_json.h"

ns::Value CommonSDK::JSONValue(const std::optional<std::string>& text) {
  if (!text) return {};
  VAVIRULJSONParser parser;
  return parser.objectWithString(*text);
}
