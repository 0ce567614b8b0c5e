// PemoOpenApiUtility: opening and probing URLs for the share API, its Base64 texts, and the Pemo
// online-status query (the endpoint's host is configuration: setOnlineStatusHost, else the
// QM_PEMO_ONLINE_HOST environment variable, else "online.pemo.invalid"). Class operations only;
// main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

class PemoOpenApiUtility {
 public:
  static bool canOpenURL(const std::optional<ns::URL>& url);
  // 0 opened; -1 for no URL, a URL the system cannot open (logged) or a failed open.
  static int32_t openURL(const std::optional<ns::URL>& url);

  static std::string base64EncodedStringWithData(const ns::Data& data);
  static std::optional<std::string> base64EncodedStringWithUTF8String(const std::optional<std::string>& text);
  static std::optional<ns::Data> dataWithBase64EncodedString(const std::optional<std::string>& text);
  // The decoded bytes as text; none when they do not decode or are not UTF-8.
  static std::optional<std::string> UTF8StringWithBase64String(const std::optional<std::string>& text);

  // "http://<host>/getonline?Type=1&" then "<number>:" for each number in order.
  static std::string urlStringWithPemoUinsArray(const std::vector<std::string>& uins);
  // Pemo number to "YES" or "NO" from the reply's ";"-separated pieces (the last one ignored);
  // each piece answers from its eleventh character on.
  static ns::Dictionary dictionaryWithReturnString(const std::string& reply, const std::vector<std::string>& uins);

  static std::string onlineStatusHost();
  static void setOnlineStatusHost(std::optional<std::string> host);
};
