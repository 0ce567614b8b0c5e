/*
 * Turns hex colour strings and 0-255 integer triples into gfx::Color values. colorWithHex drops
 * every '#' and reads three two-character channels with channel, which turns each character into a
 * number with hexDigit.
 */
#include "src/uikit/grv_color.h"

#include <string>

namespace GRVColor {

namespace {

// Gives the value of one hexadecimal character in either case, or -1 for anything else; channel
// treats -1 as the place to stop.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The pair starting at offset, read up to its first non-hex character.
int channel(const std::string& digits, size_t offset) {
  int value = 0;
  // Example: for digits "1g" at offset 0, '1' is read and 'g' stops the loop, giving 1. Past the
  // end of the string the loop also stops early, so a short string gives 0 for that channel.
  for (size_t i = offset; i < offset + 2 && i < digits.size(); ++i) {
    int d = hexDigit(digits[i]);
    if (d < 0) break;
    value = value * 16 + d;
  }
  return value;
}

}  // namespace

gfx::Color colorWithHex(std::string_view hex) {
  std::string digits;
  for (char c : hex) {
    if (c != '#') digits.push_back(c);
  }
  // Channels are read at offsets 0, 2 and 4, so characters after the sixth are never read.
  return gfx::Color::rgba(channel(digits, 0) / 255.0, channel(digits, 2) / 255.0, channel(digits, 4) / 255.0, 1);
}

gfx::Color colorWithRedUseInteger(int red, int green, int blue, double alpha) {
  return gfx::Color::rgba(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

}  // namespace GRVColor
