/*
 * Builds the exchange's naming pieces from the main bundle's Info dictionary: the MD5 hex of a
 * text, the schemes of a named URL type, and a URL with a query. pasteboardType combines the first
 * two, hashing the bundle identifier or, when there is none, kRezidarApiPastBoard.
 */
#include "src/sdk/pemo/redov/rezidar_api_util.h"

#include "platform/foundation/bundle.h"
#include "platform/foundation/data.h"
#include "platform/security/digest.h"
#include "src/sdk/pemo/request/url_tools.h"

std::optional<std::string> RezidarApiUtil::md5(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return ns::hexString(sec::md5(*text));
}

ns::Value RezidarApiUtil::scheme(const std::string& name) {
  // The Info dictionary is read on every call, not cached, so each call sees the bundle as it
  // stands.
  const ns::Dictionary& info = ns::Bundle::mainBundle()->infoDictionary();
  const ns::Value types = info.get("CFBundleURLTypes");
  const ns::Array* entries = types.asArray();
  // If CFBundleURLTypes is missing or is not an array, no name matches and nil is returned.
  if (!entries) return ns::Value();
  for (const ns::Value& entry : *entries) {
    const ns::Dictionary* type = entry.asDictionary();
    // Entries that are not dictionaries are skipped rather than ending the search.
    if (!type) continue;
    const ns::Value typeName = type->get("CFBundleURLName");
    if (typeName.isString() && typeName.stringValue() == name) return type->get("CFBundleURLSchemes");
  }
  return ns::Value();
}

std::optional<std::string> RezidarApiUtil::GetURLWithParam(const std::optional<std::string>& base,
                                                           const ns::Dictionary& params) {
  return URLTools::GetURLWithParam(base, params);
}

std::string RezidarApiUtil::pasteboardType() {
  const ns::Value identifier = ns::Bundle::mainBundle()->infoDictionary().get("CFBundleIdentifier");
  // The dereference is sound because md5 returns a value whenever it is given a string, and both
  // branches supply one.
  return *md5(identifier.isString() ? identifier.stringValue() : std::string(kRezidarApiPastBoard));
}
