// VDANUtil: every fact the analytics kit reports about the device and the application, in the
// fixed text formats the collector expects, and the kit's small shared tools: MD5 hex, URL
// encoding, byte-length cutting, JSON writing and reading, deflate and the session id. dedovLog is
// the kit's switchable trace.
//
// The upload header, the records and the request headers carry these answers as they are, so each
// format is part of the wire format. Facts come from the platform stand-ins (device facts, network
// interfaces, screen, locale, ICU's default time zone, main bundle) and the clock; a missing answer is "".
//
// Class functions only, callable from any thread (the kit calls them on its queues as well as on
// the main thread). Failures are results: nullopt or nil, never an exception.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"

class VDANUtil {
 public:
  static constexpr const char* kSdkVersion = "2.2.2.FreeUDID";

  static std::string sdkTypeString() { return "iOS"; }
  static std::string osString() { return "iOS"; }
  static std::string sdkVersionString() { return kSdkVersion; }
  static std::string protocolVersionString() { return "6"; }
  // Phones no longer tell their hardware address; the collector expects this placeholder.
  static std::string deviceMacAddressString() { return "02:00:00:00:00:00"; }
  static std::string osVersionString();
  // The hardware model identifier ("iPhone6,1").
  static std::string deviceModelString();
  // The version set with VovEdavu::setAppVersion, else the bundle's "CFBundleVersion".
  static std::string appVersionString();
  static std::string appShortVersionString();
  static std::string appPackageNameString();
  static std::string appDisplayNameString();
  static std::string countryString();
  static std::string languageString();
  // Whole hours east of GMT, truncated toward zero: "5" for GMT+5:30, "-3" for GMT-3:30.
  static std::string timezoneString();
  // "1136 x 640": the screen's height first, in pixels.
  static std::string resolutionString();
  // "WiFi", "CellNetwork", or "" when no IPv4 interface besides loopback exists.
  static std::string accessString();
  // Now in the device's time zone: "yyyy-MM-dd" and "HH:mm:ss".
  static std::string dateString();
  static std::string timeString();
  // "0" in portrait (either way up), else "1".
  static std::string orientationString();
  static bool isPad();
  static std::string freeUDIDString();
  static std::string deviceIDVendorString();
  // A new session id: the MD5 (upper-case hex) of the whole seconds since 1970 followed by the
  // application key, so two ids made in one second with one key are equal.
  static std::string sessionId();

  // The value's text, or "" when it is nil or not a string.
  static std::string returnCheck(const ns::Value& value);
  // MD5 of the UTF-8 bytes up to the first zero byte, as 32 upper-case hexadecimal digits.
  static std::string md5Value(std::string_view text);
  // The platform's escaping of URLs with every reserved character escaped too: all but letters,
  // digits and "-._~" become %XX (upper-case hex) of the UTF-8 form.
  static std::string urlEncode(std::string_view text);
  // The longest prefix of whole characters whose UTF-8 form fits in n bytes; text itself when it is
  // not valid UTF-8 or n is negative.
  static std::string getString(const std::string& text, int n);

  // The value written as JSON by the kit's writer; nullopt (with the writer's trace logged) when
  // it holds something JSON cannot carry.
  static std::optional<std::string> JSONFragment(const ns::Value& value);
  // The object or array the text holds; nil (with the parser's trace logged) when it holds none.
  static ns::Value JSONValue(std::optional<std::string_view> text);

  // source as a zlib stream (header, deflate data, Adler-32) at zlib's default level.
  static std::optional<ns::Data> deflatedData(const ns::Data& source);
  // prefix followed by source as a zlib stream at level (-1 is zlib's default); nullopt on a zlib
  // error or a level zlib refuses.
  static std::optional<ns::Data> deflatedDataPrefixedWith(const ns::Data& prefix, int level, const ns::Data& source);
};

// The kit's trace: "Dedov: " and the formatted message, written only while VovEdavu's log is
// switched on (VovEdavu::setLogEnabled).
void dedovLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
