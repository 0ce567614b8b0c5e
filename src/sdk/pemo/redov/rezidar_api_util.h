// The names of the exchange with the REdov application, and its small helpers: the MD5 hex of a
// text, the application's own URL schemes by URL-type name, and a URL with a query.
//
// The constants' values are the wire format shared with the REdov and Pemo applications.
// Stateless; any thread (the bundle is read as it stands).
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/value.h"

// The CFBundleURLName of the URL type whose schemes receive exchange URLs.
inline constexpr const char* kRezidarApiSchemeIdenfiter = "rezidarApiIdentifier";
inline constexpr const char* kREdovScheme = "videre";
// Also the scheme of the URLs that carry responses.
inline constexpr const char* kREdovSupportSDK = "zevadudeve.redov.reqContent";
inline constexpr const char* kPemoScheme = "mpemo";
inline constexpr const char* kPemoSupportSDK = "zevadudeve.pemo.reqContent";
// The host of every exchange URL.
inline constexpr const char* kRezidarApiReqFromRezidarApp = "kDidoreReqContent";
inline constexpr const char* kRezidarReqContent = "kRezidarReqContent";
inline constexpr const char* kRezidarRespContent = "kRezidarRespContent";
// Query keys: the pasteboard's name and the pasteboard type that holds the message.
inline constexpr const char* kPastboardName = "kPastboardName";
inline constexpr const char* kPastboardType = "kPastboardType";
// What the pasteboard type is the MD5 of when the bundle has no identifier.
inline constexpr const char* kRezidarApiPastBoard = "kRezidarApiPastBoard";

class RezidarApiUtil {
 public:
  // 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes; nullopt for no text.
  static std::optional<std::string> md5(const std::optional<std::string>& text);
  // The "CFBundleURLSchemes" value, as stored, of the main bundle's first URL type named name;
  // nil when there is none.
  static ns::Value scheme(const std::string& name);
  // base followed by "?k=v&…" in the dictionary's order, values escaped as URLTools does.
  static std::optional<std::string> GetURLWithParam(const std::optional<std::string>& base, const ns::Dictionary& params);
  // The pasteboard type of the exchange: md5 of the main bundle's identifier, or of
  // "kRezidarApiPastBoard" without one.
  static std::string pasteboardType();
};
