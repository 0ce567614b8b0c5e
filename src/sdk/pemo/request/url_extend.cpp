/*
 * Implements URLExtend's text helpers on top of the platform's percent-escape functions and the
 * splitText helper defined at the end. trim strips the 23 space sequences in kSpaces from both
 * ends as whole UTF-8 sequences. The two parsers split on "&" and then on "=", and differ in how
 * strictly they accept a piece and in whether names are unescaped.
 */
#include "src/sdk/pemo/request/url_extend.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/foundation/url.h"
#include "src/sdk/pemo/request/url_tools.h"

namespace {

// White space and line breaks as UTF-8: the ASCII ones, NEL, no-break space and the Unicode
// separators and spaces.
constexpr std::array<std::string_view, 23> kSpaces{
    " ",      "\t",     "\n",     "\r",     "\v",     "\f",     "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE3\x80\x80"};

// Returns the byte length of the first kSpaces entry that text starts with, or 0. Whole sequences
// are compared, so a lone leading 0xC2 byte is not stripped.
size_t spaceAtStart(std::string_view text) {
  for (std::string_view space : kSpaces) {
    if (text.substr(0, space.size()) == space) return space.size();
  }
  return 0;
}

size_t spaceAtEnd(std::string_view text) {
  for (std::string_view space : kSpaces) {
    if (text.size() >= space.size() && text.substr(text.size() - space.size()) == space) return space.size();
  }
  return 0;
}

}  // namespace

std::string URLExtend::trim(const std::string& text) {
  std::string_view view = text;
  while (const size_t n = spaceAtStart(view)) view.remove_prefix(n);
  while (const size_t n = spaceAtEnd(view)) view.remove_suffix(n);
  return std::string(view);
}

std::string URLExtend::stringByEncodeUrl(const std::string& text) {
  // Unescaping first keeps an already escaped "%20" from turning into "%2520". When the escapes do
  // not decode, text is escaped as it stands, and its "%" become "%25".
  const auto unescaped = ns::replacingPercentEscapes(text);
  return ns::addingPercentEscapes(unescaped ? *unescaped : text, kRezidarRequestEscapedCharacters);
}

ns::Dictionary URLExtend::dictionaryByParseUrlFromSeparator(const std::string& text, const std::string& separator) {
  ns::Dictionary result;
  // An empty separator finds nothing. Only text after the first occurrence is read, so "a#x=1&y"
  // with "#" yields {x: 1}: y has no "=", and a piece like "a=b=c" is dropped as well.
  const size_t at = separator.empty() ? std::string::npos : text.find(separator);
  if (at == std::string::npos) return result;
  for (const std::string& piece : splitText(text.substr(at + separator.size()), '&')) {
    const std::vector<std::string> parts = splitText(piece, '=');
    if (parts.size() != 2 || parts[0].empty()) continue;
    const auto name = ns::replacingPercentEscapes(parts[0]);
    const auto value = ns::replacingPercentEscapes(parts[1]);
    if (!name || !value || name->empty()) continue;
    result.set(*name, *value);
  }
  return result;
}

std::optional<ns::Dictionary> URLExtend::parseURLParams(const std::optional<std::string>& query) {
  if (!query) return std::nullopt;
  ns::Dictionary params;
  for (const std::string& piece : splitText(*query, '&')) {
    const std::vector<std::string> parts = splitText(piece, '=');
    // A piece with more than one "=" keeps only the part between the first and second, so "a=b=c"
    // gives a: b. The name is stored without unescaping.
    if (parts.size() < 2) continue;
    if (const auto value = ns::replacingPercentEscapes(parts[1])) params.set(parts[0], *value);
  }
  return params;
}

// Always returns at least one piece: "a&&b" gives "a", "", "b", and a trailing separator adds a
// final empty piece.
std::vector<std::string> splitText(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}
