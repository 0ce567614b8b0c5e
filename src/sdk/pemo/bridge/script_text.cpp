/*
 * Turns native values into script text. literal() walks the input one code point at a time and
 * writes each one as UTF-8 or as a script escape. jsonExpression() copies JSON bytes but swaps the
 * raw line and paragraph separators for escapes. decimal() prints a number with "%f".
 */
#include "src/sdk/pemo/bridge/script_text.h"

#include <cstdio>

#include "platform/foundation/utf16.h"

namespace pemo_script {

std::string literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t pos = 0;
  while (pos < text.size()) {
    // decodeOne moves pos past the whole code point, so the loop ends once every byte is used.
    const char32_t c = ns::utf16::decodeOne(text, pos);
    switch (c) {
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0x2028: out += "\\u2028"; break;
      case 0x2029: out += "\\u2029"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
          out += escape;
        } else {
          ns::utf16::appendUtf8(out, c);
        }
    }
  }
  return out;
}

std::string jsonExpression(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  // The i + 2 < size test keeps all three bytes inside the text; i += 2 plus the loop's ++i skips
  // the whole sequence.
  for (size_t i = 0; i < json.size(); ++i) {
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (i + 2 < json.size() && static_cast<unsigned char>(json[i]) == 0xE2 &&
        static_cast<unsigned char>(json[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(json[i + 2]) == 0xA8 || static_cast<unsigned char>(json[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(json[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += json[i];
    }
  }
  return out;
}

std::string decimal(double value) {
  char text[512];
  // 512 bytes hold the longest "%f" of a double, which has over 300 integer digits; e.g. 2.5 gives
  // "2.500000".
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

}  // namespace pemo_script
