/*
 * Wraps the platform's Base64 encoder and lenient decoder with this module's nullopt rules and CR
 * LF line wrapping. The data functions do the work. The text functions convert to and from UTF-8
 * bytes and call them, and the base64Encoded and base64Decoded names are aliases.
 */
#include "src/util/base64.h"

#include "platform/foundation/utf16.h"
#include "platform/security/base64.h"

namespace Base64 {

std::string wrapLines(std::string_view line, size_t wrapWidth) {
  // 64 and 76 are already multiples of 4; every other width keeps whole 4-character groups on a
  // line. A width that rounds down to nothing would never advance, so it means one line.
  const size_t width = wrapWidth / 4 * 4;
  if (width == 0 || line.size() <= width) return std::string(line);
  std::string out;
  // Reserves one CR LF for each full width of input, which is at least the number of breaks.
  out.reserve(line.size() + line.size() / width * 2);
  for (size_t at = 0; at < line.size(); at += width) {
    // A break goes before every chunk but the first. Ten characters at width 5 (rounded to 4) give
    // "abcd", "efgh" and "ij" joined by CR LF.
    if (at > 0) out += "\r\n";
    out.append(line.substr(at, width));
  }
  return out;
}

std::optional<ns::Data> dataWithBase64EncodedString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto data = sec::base64::decodeSkippingUnknown(text);
  // A text made only of skipped characters decodes to no bytes and also gives nullopt.
  if (!data || data->empty()) return std::nullopt;
  return data;
}

std::optional<std::string> base64EncodedStringWithWrapWidth(const ns::Data& data, size_t wrapWidth) {
  if (data.empty()) return std::nullopt;
  return wrapLines(sec::base64::encode(data), wrapWidth);
}

// Width 0 means a single line.
std::optional<std::string> base64EncodedString(const ns::Data& data) { return base64EncodedStringWithWrapWidth(data, 0); }

std::optional<std::string> stringWithBase64EncodedString(std::string_view text) {
  auto data = dataWithBase64EncodedString(text);
  if (!data) return std::nullopt;
  std::string decoded = ns::stringFromData(*data);
  // Bytes that are not valid UTF-8 reject the whole result rather than being replaced.
  if (!ns::utf16::isValidUtf8(decoded)) return std::nullopt;
  return decoded;
}

std::optional<std::string> base64EncodedStringWithWrapWidth(std::string_view text, size_t wrapWidth) {
  return base64EncodedStringWithWrapWidth(ns::dataFromString(text), wrapWidth);
}

std::optional<std::string> base64EncodedString(std::string_view text) { return base64EncodedStringWithWrapWidth(text, 0); }

std::optional<std::string> base64DecodedString(std::string_view text) { return stringWithBase64EncodedString(text); }

std::optional<ns::Data> base64DecodedData(std::string_view text) { return dataWithBase64EncodedString(text); }

}  // namespace Base64
