/*
 * Answers VDANUtil's questions about the device, the application and the clock by asking the
 * platform objects, and carries its shared tools. Local date and time come from nowFields, which
 * adds the offset of ICU's default zone to the clock and then reads the shifted seconds as UTC
 * fields, so dateString and timeString follow the device's zone. sessionId hashes the clamped
 * whole seconds together with the shared instance's application key, so it depends on the key
 * stored by startWithAppkey or given by the delegate. The JSON helpers wrap the kit's writer and
 * parser and log their error traces, and the deflate helpers call zlib's compress2 into a buffer
 * sized for its worst case.
 */
#include "src/sdk/analytics/vdan_util.h"

#include <unicode/timezone.h>
#include <zlib.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/device/device_facts.h"
#include "platform/device/network_interfaces.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/log.h"
#include "platform/foundation/url.h"
#include "platform/security/digest.h"
#include "platform/ui/device.h"
#include "platform/ui/screen.h"
#include "src/sdk/analytics/vov_edavu.h"
#include "src/sdk/freeudid/free_udid.h"
#include "src/sdk/pemo/json/vov_edavu_ljson.h"

namespace {

// A missing Info entry, or one that is not a string, becomes "" through returnCheck.
std::string infoString(const char* key) {
  return VDANUtil::returnCheck(ns::Bundle::mainBundle()->objectForInfoDictionaryKey(key));
}

// Puts each error's description on its own indented line inside parentheses; an empty trace gives
// "()".
std::string traceText(const std::vector<ns::ErrorPtr>& trace) {
  std::string text = "(";
  for (size_t i = 0; i < trace.size(); ++i) {
    text += (i ? ",\n    " : "\n    ") + trace[i]->description();
  }
  return text + (trace.empty() ? ")" : "\n)");
}

// The device's zone is ICU's default zone, which every local time of the system follows.
int secondsFromGMT(double date) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // ICU takes milliseconds, and false says the date is UTC rather than local wall time; raw is the
  // standard offset and dst the extra daylight offset, both in ms. Example: at GMT+5:30 raw is
  // 19800000 and dst is 0, which gives 19800 seconds.
  zone->getOffset(date * 1000.0, false, raw, dst, status);
  // A failed lookup counts as GMT.
  return U_FAILURE(status) ? 0 : (raw + dst) / 1000;
}

// Now's local calendar fields; a clock the calendar cannot take gives the epoch.
struct tm nowFields() {
  struct tm fields {};
  double now = ns::Clock::nowSeconds();
  // The negated test also catches NaN; a clock at or beyond 1e15 seconds is replaced by the epoch,
  // which keeps the time_t cast in range.
  if (!(std::fabs(now) < 1.0e15)) now = 0;
  // Adding the offset before gmtime_r makes the UTC breakdown show local wall time: clock 0 at
  // GMT+5:30 becomes 19800, which reads as 1970-01-01 05:30:00.
  time_t local = static_cast<time_t>(std::floor(now)) + secondsFromGMT(now);
  gmtime_r(&local, &fields);
  return fields;
}

}  // namespace

std::string VDANUtil::osVersionString() { return dev::DeviceFacts::shared().systemVersion(); }

std::string VDANUtil::deviceModelString() { return dev::DeviceFacts::shared().machine(); }

std::string VDANUtil::appVersionString() {
  std::string version = VovEdavu::appVersion();
  // setAppVersion refuses empty text, so "" here means no version was set and the bundle's value
  // is used instead.
  return version.empty() ? infoString(ns::kCFBundleVersionKey) : version;
}

std::string VDANUtil::appShortVersionString() { return infoString(ns::kCFBundleShortVersionStringKey); }

std::string VDANUtil::appPackageNameString() { return infoString(ns::kCFBundleIdentifierKey); }

std::string VDANUtil::appDisplayNameString() { return infoString(ns::kCFBundleDisplayNameKey); }

std::string VDANUtil::countryString() { return ns::Locale::currentLocale().countryCode(); }

std::string VDANUtil::languageString() {
  auto languages = ns::Locale::preferredLanguages();
  // The first preferred language, or "" when the list is empty.
  return languages.empty() ? std::string() : languages.front();
}

std::string VDANUtil::timezoneString() {
  // Integer division truncates toward zero: -12600 seconds divided by 3600 gives -3.
  return std::to_string(secondsFromGMT(ns::Clock::nowSeconds()) / 3600);
}

std::string VDANUtil::resolutionString() {
  auto screen = ui::Screen::mainScreen();
  // Without a main screen the answer is "".
  if (!screen) return {};
  gfx::Size size = screen->bounds().size;
  double scale = screen->scale();
  char text[64];
  // Height comes first; both sides are scaled to pixels and truncated, so 568 by 320 points at
  // scale 2 give "1136 x 640".
  std::snprintf(text, sizeof text, "%d x %d", static_cast<int>(size.height * scale),
                static_cast<int>(size.width * scale));
  return text;
}

std::string VDANUtil::accessString() {
  // A simulator, whether known by its model name or by an x86_64 or i386 machine, reports WiFi
  // without looking at the interfaces.
  if (ui::Device::currentDevice()->model() == "iPhone Simulator") return "WiFi";
  std::string model = deviceModelString();
  if (model == "x86_64" || model == "i386") return "WiFi";
  std::vector<std::string> names;
  // Only non-loopback IPv4 interfaces count. If one of them is named "en0" the answer is WiFi, any
  // other non-empty set gives CellNetwork, and no interface at all gives "".
  for (const auto& address : dev::NetworkInterfaces::addresses()) {
    if (address.family == dev::AddressFamily::IPv4 && !address.isLoopback) names.push_back(address.name);
  }
  if (names.empty()) return {};
  for (const auto& name : names) {
    if (name == "en0") return "WiFi";
  }
  return "CellNetwork";
}

std::string VDANUtil::dateString() {
  auto f = nowFields();
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday);
  return text;
}

std::string VDANUtil::timeString() {
  auto f = nowFields();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", f.tm_hour, f.tm_min, f.tm_sec);
  return text;
}

std::string VDANUtil::orientationString() {
  auto orientation = ui::Device::currentDevice()->orientation();
  bool portrait =
      orientation == ui::DeviceOrientation::Portrait || orientation == ui::DeviceOrientation::PortraitUpsideDown;
  // Landscape, face up, face down and unknown orientations all give "1".
  return portrait ? "0" : "1";
}

bool VDANUtil::isPad() { return ui::Device::currentDevice()->userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }

std::string VDANUtil::freeUDIDString() { return VovEdavuFreeUDID::value(); }

std::string VDANUtil::deviceIDVendorString() { return ui::Device::currentDevice()->identifierForVendor().UUIDString(); }

std::string VDANUtil::sessionId() {
  double now = ns::Clock::nowSeconds();
  // The platform formats the seconds as an int: a clock outside its range is clamped, not UB.
  int seconds = now >= 2147483647.0 ? 2147483647 : now <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(now);
  // The decimal seconds are followed directly by the key, with no separator.
  return md5Value(std::to_string(seconds) + VovEdavu::sharedInstance()->appKey());
}

std::string VDANUtil::returnCheck(const ns::Value& value) { return value.isString() ? value.stringValue() : ""; }

std::string VDANUtil::md5Value(std::string_view text) {
  // Everything from the first zero byte on is dropped before hashing.
  text = text.substr(0, text.find('\0'));
  ns::Data digest = sec::md5(text);
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // Each byte gives two upper-case digits, high nibble first, so 0x3A becomes "3A".
  for (uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

std::string VDANUtil::urlEncode(std::string_view text) {
  // The listed reserved characters and the space are escaped in addition to what the platform
  // escapes by itself.
  return ns::addingPercentEscapes(text, "!*'\"();:@&=+$,/?%#[] ");
}

std::string VDANUtil::getString(const std::string& text, int n) {
  if (n < 0) return text;
  size_t limit = static_cast<size_t>(n);
  size_t fits = 0;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte sets the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four. A stray continuation byte, or 0xF8 and above, gives 0.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // An invalid or cut-off sequence anywhere returns the whole text uncut.
    if (length == 0 || i + length > text.size()) return text;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return text;
    }
    i += length;
    // fits is the end of the last whole character inside the limit, and the scan goes on only to
    // check the rest. Example: "aé" with n 2 gives fits 1 after 'a', then 'é' ends at 3, which is
    // past 2, so the result is "a".
    if (i <= limit) fits = i;
  }
  return text.substr(0, fits);
}

std::optional<std::string> VDANUtil::JSONFragment(const ns::Value& value) {
  VovEdavuLJsonWriter writer;
  auto text = writer.stringWithFragment(value);
  // On failure the writer's trace is logged and the nullopt is passed on.
  if (!text) ns::logf("-JSONFragment failed. Error trace is: %s", traceText(writer.errorTrace()).c_str());
  return text;
}

ns::Value VDANUtil::JSONValue(std::optional<std::string_view> text) {
  VovEdavuLJsonParser parser;
  ns::Value value = parser.objectWithString(text);
  // A nil result is logged with the parser's trace and returned as it is.
  if (value.isNil()) ns::logf("-JSONValue failed. Error trace is: %s", traceText(parser.errorTrace()).c_str());
  return value;
}

std::optional<ns::Data> VDANUtil::deflatedData(const ns::Data& source) {
  return deflatedDataPrefixedWith({}, Z_DEFAULT_COMPRESSION, source);
}

std::optional<ns::Data> VDANUtil::deflatedDataPrefixedWith(const ns::Data& prefix, int level, const ns::Data& source) {
  // compress2's worst case for the size: source times 1.001 plus 12, so 1000 bytes give 1013.
  uint64_t bound = static_cast<uint64_t>(source.size()) * 1001 / 1000 + 12;
  ns::Data out(prefix.size() + bound);
  // On the way in this is the space available; on the way out it is the number of bytes compress2
  // wrote.
  uLongf written = static_cast<uLongf>(bound);
  if (compress2(out.data() + prefix.size(), &written, source.data(), static_cast<uLong>(source.size()), level) != Z_OK) {
    return std::nullopt;
  }
  // The prefix is copied only after compression succeeds, and the resize trims the unused tail of
  // the bound.
  std::copy(prefix.begin(), prefix.end(), out.begin());
  out.resize(prefix.size() + written);
  return out;
}

void dedovLog(const char* format, ...) {
  // The switch is checked before anything is formatted.
  if (!VovEdavu::dedovLogEnabled()) return;
  // The prefix is joined to the format string itself, so the caller's arguments still line up with
  // its conversions.
  std::string prefixed = std::string("Dedov: ") + format;
  va_list args;
  va_start(args, format);
  ns::vlogf(prefixed.c_str(), args);
  va_end(args);
}
