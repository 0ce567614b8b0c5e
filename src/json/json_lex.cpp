// The JSON parser's reading of the bytes: white space and comments, tokens, numbers and strings.
// Plain strings are taken straight from the input; only strings with escapes (or replaced bad
// UTF-8) are decoded through a scratch buffer that lives as long as the parse.
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/foundation/utf16.h"
#include "src/json/json_codec.h"
#include "src/json/json_internal.h"
#include "src/json/json_parser.h"

namespace jc::detail {

namespace {

// Which side of the representable range an out-of-range decimal text lies on: the decimal exponent
// of its first significant digit decides.
bool underflows(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  int64_t magnitude = 0;
  bool seenPoint = false, found = false;
  int64_t integerDigits = 0, leadingFractionZeros = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    char c = text[i];
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    if (!found && c != '0') {
      found = true;
      magnitude = seenPoint ? -(leadingFractionZeros + 1) : 0;
    }
    if (!seenPoint) {
      if (found) ++integerDigits;
    } else if (!found) {
      ++leadingFractionZeros;
    }
  }
  if (found && integerDigits > 0) magnitude = integerDigits - 1;
  int64_t exponent = 0;
  if (i < text.size()) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
      if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent < 0;
}

// The value of eight digits, one a byte (0 to 9, not ASCII), the first in the lowest byte.
inline uint64_t eightDigits(uint64_t d) {
  d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;     // pairs
  d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;   // fours
  return (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
}

}  // namespace

// Length of the line break at p, 0 when there is none. "\r\n" is one break.
size_t Parser::lineBreakAt(size_t p) const {
  uint8_t c = b_[p];
  if (c == '\n') return 1;
  if (c == '\r') return (p + 1 < n_ && b_[p + 1] == '\n') ? 2 : 1;
  if (has(JCParseOption::UnicodeLineBreaks)) {
    if (c == 0xE2 && p + 2 < n_ && b_[p + 1] == 0x80 && (b_[p + 2] == 0xA8 || b_[p + 2] == 0xA9)) return 3;
    if (c == 0xC2 && p + 1 < n_ && b_[p + 1] == 0x85) return 2;
  }
  return 0;
}

void Parser::skipSpaceAndComments() {
  while (pos_ < n_) {
    uint8_t c = b_[pos_];
    if (c == ' ' || c == '\t') {
      ++pos_;
      continue;
    }
    if (size_t br = lineBreakAt(pos_)) {
      pos_ += br;
      ++line_;
      continue;
    }
    if (c == '/' && has(JCParseOption::AllowComments) && pos_ + 1 < n_) {
      if (b_[pos_ + 1] == '*') {
        pos_ += 2;
        // An unclosed block comment runs to the end of the input.
        while (pos_ < n_) {
          if (b_[pos_] == '*' && pos_ + 1 < n_ && b_[pos_ + 1] == '/') {
            pos_ += 2;
            break;
          }
          if (size_t br = lineBreakAt(pos_)) {
            pos_ += br;
            ++line_;
          } else {
            ++pos_;
          }
        }
        continue;
      }
      if (b_[pos_ + 1] == '/') {
        pos_ += 2;
        while (pos_ < n_ && lineBreakAt(pos_) == 0) ++pos_;
        continue;
      }
    }
    return;
  }
}

// The whole word, and at least one byte after it.
bool Parser::literal(const char* word, size_t length) {
  if (pos_ + length < n_ && std::memcmp(word, b_ + pos_, length) == 0) {
    pos_ += length;
    return true;
  }
  return fail(kUnexpectedToken);
}

bool Parser::nextToken(Token& t) {
  skipSpace();
  t.start = pos_;
  if (pos_ >= n_) return fail(kUnexpectedToken);
  auto single = [&](Tok kind) {
    ++pos_;
    t.kind = kind;
    t.length = 1;
    return true;
  };
  bool read = false;
  switch (b_[pos_]) {
    case '{': return single(Tok::ObjectBegin);
    case '}': return single(Tok::ObjectEnd);
    case '[': return single(Tok::ArrayBegin);
    case ']': return single(Tok::ArrayEnd);
    case ':': return single(Tok::Separator);
    case ',': return single(Tok::Comma);
    case '"': {
      std::string_view ignored;
      t.kind = Tok::String;
      read = readString(ignored);
      break;
    }
    case 't':
      t.kind = Tok::True;
      read = literal("true", 4);
      break;
    case 'f':
      t.kind = Tok::False;
      read = literal("false", 5);
      break;
    case 'n':
      t.kind = Tok::Null;
      read = literal("null", 4);
      break;
    case '-':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
      ns::Value ignored;
      t.kind = Tok::Number;
      read = readNumber(ignored);
      break;
    }
    default: return fail(kUnexpectedToken);
  }
  t.length = pos_ - t.start;
  return read;
}

// End of the run of ASCII digits from p, their value added onto value (wrapping past nineteen
// digits): eight at a time where eight bytes are left.
size_t Parser::digitRun(size_t p, uint64_t& value) const {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ull, kZeros = 0x3030303030303030ull;
    constexpr uint64_t kPowers[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    while (p + 8 <= n_) {
      uint64_t w;
      std::memcpy(&w, b_ + p, 8);
      // A byte is a digit when its high nibble is 3 both as it is and with 6 added (a carry
      // out of a byte only ever starts past a byte that is no digit).
      const uint64_t others = ((w & kHighNibbles) ^ kZeros) | (((w + 0x0606060606060606ull) & kHighNibbles) ^ kZeros);
      const unsigned count = others ? static_cast<unsigned>(__builtin_ctzll(others)) / 8 : 8;
      if (count == 0) return p;
      // The digits moved to the top, zeros below them.
      const uint64_t digits = (w - kZeros) << (8 * (8 - count));
      value = value * kPowers[count] + eightDigits(digits);
      p += count;
      if (count < 8) return p;
    }
  }
  for (; p < n_ && static_cast<uint8_t>(b_[p] - '0') < 10; ++p) value = value * 10 + static_cast<uint64_t>(b_[p] - '0');
  return p;
}

bool Parser::readNumber(ns::Value& out) {
  size_t p = pos_;
  auto digit = [&](size_t i) { return i < n_ && static_cast<uint8_t>(b_[i] - '0') < 10; };
  auto invalid = [&](size_t at) { return failAt(at, kInvalidNumber); };
  const bool negative = b_[p] == '-';
  if (negative) ++p;
  if (p >= n_) return invalid(p);
  const size_t first = p;
  // Wraps past nineteen digits, where it is counted again with checks.
  uint64_t magnitude = 0;
  if (b_[p] == '0') {
    ++p;  // a digit after a leading zero starts the next token
  } else if (digit(p)) {
    p = digitRun(p, magnitude);
  } else {
    return invalid(p);
  }
  if (p >= n_) return invalid(p);
  const char* text = reinterpret_cast<const char*>(b_ + pos_);
  const bool negativeZero = negative && b_[first] == '0';
  if (b_[p] != '.' && b_[p] != 'e' && b_[p] != 'E' && !negativeZero) {
    const std::string_view view(text, p - pos_);
    bool overflow = false;
    // No leading zeros: nineteen digits or fewer stay below 10^19, which 64 bits hold.
    if (p - first > 19) {
      magnitude = 0;
      for (size_t i = first; i < p; ++i) {
        const auto digitValue = static_cast<uint64_t>(b_[i] - '0');
        if (__builtin_mul_overflow(magnitude, uint64_t{10}, &magnitude) ||
            __builtin_add_overflow(magnitude, digitValue, &magnitude)) {
          overflow = true;
          break;
        }
      }
    }
    constexpr uint64_t kMostNegative = uint64_t{1} << 63;
    if (negative) {
      if (overflow || magnitude > kMostNegative) {
        return fail(formatMessage("The value '%s' exceeded the minimum value that could be represented: %lld.",
                                  std::string(view).c_str(), static_cast<long long>(INT64_MIN)));
      }
      out = ns::Value(magnitude == kMostNegative ? INT64_MIN : -static_cast<int64_t>(magnitude));
    } else if (overflow) {
      return fail(formatMessage("The value '%s' exceeded the maximum value that could be represented: %llu.",
                                std::string(view).c_str(), static_cast<unsigned long long>(UINT64_MAX)));
    } else if (magnitude <= static_cast<uint64_t>(INT64_MAX)) {
      out = ns::Value(static_cast<int64_t>(magnitude));
    } else {
      out = ns::Value(magnitude);
    }
    pos_ = p;
    return true;
  }
  uint64_t ignored = 0;
  if (b_[p] == '.') {
    ++p;
    if (!digit(p)) return invalid(p);
    p = digitRun(p, ignored);
    if (p >= n_) return invalid(p);
  }
  if (b_[p] == 'e' || b_[p] == 'E') {
    ++p;
    if (p < n_ && (b_[p] == '+' || b_[p] == '-')) ++p;
    if (!digit(p)) return invalid(p);
    p = digitRun(p, ignored);
    if (p >= n_) return invalid(p);
  }
  const size_t length = p - pos_;
  double d = 0;
  auto r = std::from_chars(text, text + length, d);
  if (r.ec == std::errc::result_out_of_range) {
    const std::string_view view(text, length);
    return fail(formatMessage("The value '%s' could not be represented as a 'double' due to %s.",
                              std::string(view).c_str(), underflows(view) ? "underflow" : "overflow"));
  }
  if (r.ec != std::errc() || r.ptr != text + length) {
    return fail("The conversion function did not consume all of the number tokens characters.");
  }
  out = ns::Value(d);
  pos_ = p;
  return true;
}

// The first byte from p on that is not printable ASCII other than a quote or a backslash (n_
// when there is none): sixteen or eight bytes at a time.
size_t Parser::asciiRun(size_t p) const {
#if defined(__SSE2__)
  // A signed comparison with 0x20 marks controls and every byte from 0x80 at once.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
  for (; p + 16 <= n_; p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b_ + p));
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                                         _mm_cmplt_epi8(block, space));
    if (const auto marks = static_cast<unsigned>(_mm_movemask_epi8(special))) {
      return p + static_cast<size_t>(__builtin_ctz(marks));
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    for (; p + 8 <= n_; p += 8) {
      uint64_t w;
      std::memcpy(&w, b_ + p, 8);
      const uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
      // The high bit marks controls, quotes, backslashes and non-ASCII; a borrow only ever
      // spills past a marked byte, so the lowest mark is true.
      const uint64_t special = ((w - kOnes * 0x20) | (quote - kOnes) | (backslash - kOnes) | w) & kHigh;
      if (special) return p + static_cast<size_t>(__builtin_ctzll(special) / 8);
    }
  }
  for (; p < n_; ++p) {
    const uint8_t c = b_[p];
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return p;
  }
  return p;
}

// End of the run of string bytes at p that need no attention: printable ASCII other than quotes
// and backslashes, and whole UTF-8 sequences of code points the codec accepts.
size_t Parser::plainText(size_t p) const {
  while (p < n_) {
    uint8_t c = b_[p];
    // Within a run of other scripts' text the next byte is rarely ASCII: no use testing a block.
    if (c < 0x80) {
      p = asciiRun(p);
      if (p >= n_) break;
      c = b_[p];
      if (c < 0x80) break;
    }
    if (c >= 0xE1 && c <= 0xEC && p + 2 < n_ && (b_[p + 1] & 0xC0) == 0x80 && (b_[p + 2] & 0xC0) == 0x80) {
      p += 3;  // U+1000 to U+CFFF, the bulk of the scripts, none refused
    } else if (c >= 0xC2 && c <= 0xDF && p + 1 < n_ && (b_[p + 1] & 0xC0) == 0x80) {
      p += 2;  // two bytes: U+0080 to U+07FF, none refused
    } else {
      char32_t cp;
      size_t length;
      if (detail::checkSequence(b_ + p, n_ - p, cp, length) != detail::Utf8Check::Ok) break;
      p += length;
    }
  }
  return p;
}

bool Parser::readString(std::string_view& out) {
  const size_t start = pos_ + 1;
  size_t p = plainText(start);
  if (p < n_ && b_[p] == '"') {
    out = std::string_view(reinterpret_cast<const char*>(b_ + start), p - start);
    pos_ = p + 1;
    return true;
  }
  if (p >= n_) return failAt(p, kInvalidString);
  const uint8_t c = b_[p];
  if (c < 0x20) return failAt(p, formatMessage("Invalid character < 0x20 found in string: 0x%2.2x.", c));
  if (c >= 0x80) {
    // A sequence that plainText refused.
    char32_t cp;
    size_t length;
    if (detail::checkSequence(b_ + p, n_ - p, cp, length) == detail::Utf8Check::EndOfBuffer) {
      return failAt(p, "End of buffer reached while parsing UTF8 in \"\" string.");
    }
    if (!has(JCParseOption::ReplaceInvalidUnicode)) return failAt(p, kIllegalUtf8);
  }
  return decodeEscapedString(start, p, out);
}

bool Parser::readHex4(size_t p, uint32_t& out) {
  out = 0;
  for (size_t i = p; i < p + 4; ++i) {
    if (i >= n_) return failAt(i, kInvalidString);
    uint8_t c = b_[i];
    uint32_t v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      v = c - 'A' + 10;
    } else {
      // A byte outside printable ASCII would make the message itself bad text.
      std::string found = (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c))
                                                   : formatMessage("\\x%2.2x", c);
      return failAt(i, formatMessage("Unexpected character found in \\u Unicode escape sequence.  Found '%s', "
                                     "expected [0-9a-fA-F].",
                                     found.c_str()));
    }
    out = out * 16 + v;
  }
  return true;
}

// The slow path: the string has escapes or bad UTF-8 to replace. [start, p) is plain text already
// checked.
bool Parser::decodeEscapedString(size_t start, size_t p, std::string_view& out) {
  const bool replace = has(JCParseOption::ReplaceInvalidUnicode);
  w_.scratch.assign(reinterpret_cast<const char*>(b_ + start), p - start);
  while (true) {
    const size_t plain = plainText(p);
    w_.scratch.append(reinterpret_cast<const char*>(b_ + p), plain - p);
    p = plain;
    if (p >= n_) return failAt(p, kInvalidString);
    uint8_t c = b_[p];
    if (c == '"') {
      out = w_.scratch;
      pos_ = p + 1;
      return true;
    }
    if (c < 0x20) return failAt(p, formatMessage("Invalid character < 0x20 found in string: 0x%2.2x.", c));
    if (c >= 0x80) {
      // A sequence that plainText refused: cut short by the end, or one to replace.
      char32_t cp;
      size_t length;
      if (detail::checkSequence(b_ + p, n_ - p, cp, length) == detail::Utf8Check::EndOfBuffer) {
        return failAt(p, "End of buffer reached while parsing UTF8 in \"\" string.");
      }
      if (!replace) return failAt(p, kIllegalUtf8);
      ns::utf16::appendUtf8(w_.scratch, kReplacement);
      p += detail::replacedSpan(b_ + p, n_ - p);
      continue;
    }
    // A backslash.
    if (p + 1 >= n_) return failAt(p + 1, kInvalidString);
    uint8_t e = b_[p + 1];
    char simple = 0;
    switch (e) {
      case '"': simple = '"'; break;
      case '\\': simple = '\\'; break;
      case '/': simple = '/'; break;
      case 'b': simple = '\b'; break;
      case 'f': simple = '\f'; break;
      case 'n': simple = '\n'; break;
      case 'r': simple = '\r'; break;
      case 't': simple = '\t'; break;
      case 'u': break;
      default: return failAt(p, "Invalid escape sequence found in \"\" string.");
    }
    if (simple) {
      w_.scratch.push_back(simple);
      p += 2;
      continue;
    }
    uint32_t unit;
    if (!readHex4(p + 2, unit)) return false;
    size_t escapeStart = p;
    p += 6;
    char32_t cp = unit;
    bool illegal = false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (p + 1 < n_ && b_[p] == '\\' && b_[p + 1] == 'u') {
        uint32_t low;
        if (!readHex4(p + 2, low)) return false;
        p += 6;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          illegal = detail::isIllegalCodePoint(cp);
        } else {
          illegal = true;  // both escapes make one replacement
        }
      } else if (replace) {
        // Whatever follows is read again as ordinary string content.
        ns::utf16::appendUtf8(w_.scratch, kReplacement);
        continue;
      } else {
        return failAt(p, "Required a second \\u Unicode escape sequence following a surrogate \\u Unicode "
                         "escape sequence.");
      }
    } else {
      illegal = detail::isIllegalCodePoint(cp);
    }
    if (illegal) {
      if (!replace) return failAt(escapeStart, kIllegalEscape);
      cp = kReplacement;
    }
    ns::utf16::appendUtf8(w_.scratch, cp);
  }
}

}  // namespace jc::detail
