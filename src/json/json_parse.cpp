// The JSON parser: a single-pass tokenizer under a recursive-descent builder. Plain strings are
// taken straight from the input; only strings with escapes (or replaced bad UTF-8) are decoded
// through a scratch buffer that lives as long as the parse.
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/foundation/utf16.h"
#include "src/json/json_codec.h"
#include "src/json/json_internal.h"

namespace jc {

std::string detail::formatMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int needed = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (needed > 0) {
    out.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<size_t>(needed));
  }
  va_end(again);
  return out;
}

namespace {

using detail::formatMessage;

constexpr const char* kUnexpectedToken =
    "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', '\"STRING\"', 'NUMBER'.";
constexpr const char* kEndOfBuffer = "Reached the end of the buffer.";
constexpr const char* kInvalidNumber = "Invalid number.";
constexpr const char* kInvalidString = "Invalid string.";
constexpr const char* kIllegalEscape = "Illegal \\u Unicode escape sequence.";
constexpr const char* kIllegalUtf8 = "Illegal UTF8 sequence found in \"\" string.";
constexpr const char* kTooDeep = "Maximum nesting depth of 512 exceeded.";
constexpr char32_t kReplacement = 0xFFFD;

enum class Tok { Number, String, ObjectBegin, ObjectEnd, ArrayBegin, ArrayEnd, Separator, Comma, True, False, Null };

bool isValueToken(Tok t) {
  return t == Tok::Number || t == Tok::String || t == Tok::ObjectBegin || t == Tok::ArrayBegin || t == Tok::True ||
         t == Tok::False || t == Tok::Null;
}

struct Token {
  Tok kind = Tok::Null;
  size_t start = 0;   // text of the token in the input
  size_t length = 0;
  std::string_view string;  // a string token's decoded value (into the input or the scratch buffer)
  enum class Number { Int, UInt, Double } number = Number::Int;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
};

// What a collection's state allows next, for the expectation message.
enum Accept : unsigned { kAcceptValue = 1, kAcceptKey = 2, kAcceptComma = 4, kAcceptCloser = 8 };

// What a parse builds with besides the tree. Kept per thread between parses, emptied after each,
// so that small documents do not pay for growing it again.
struct Workspace {
  std::string scratch;  // strings with escapes, decoded
  // Elements and entries of the collections being built, innermost last: each collection is made
  // at its exact size once its end is seen.
  std::vector<ns::Value> elements;
  std::vector<ns::Dictionary::Entry> entries;
  // Keys seen so far, so that the dictionaries of one document share them (open addressing).
  std::vector<ns::Value> keys;
  size_t keyCount = 0;
  bool busy = false;

  void reset() {
    // What a large document grew is given back rather than kept for the thread's life.
    constexpr size_t kKept = 4096;
    elements.clear();
    entries.clear();
    if (elements.capacity() > kKept) elements = {};
    if (entries.capacity() > kKept) entries = {};
    if (scratch.capacity() > 16 * kKept) scratch = {};
    if (keys.size() > kKept) {
      keys = {};
    } else if (keyCount > 0) {
      for (ns::Value& k : keys) k = ns::Value();
    }
    keyCount = 0;
    busy = false;
  }
};

class Parser {
 public:
  Parser(std::string_view input, unsigned options, Workspace& workspace)
      : b_(reinterpret_cast<const uint8_t*>(input.data())), n_(input.size()), options_(options), w_(workspace) {}

  ns::Value run(ns::ErrorPtr* error, const ErrorNames& names);

 private:
  bool fail(std::string message);
  bool failAt(size_t position, std::string message) {
    pos_ = position;
    return fail(std::move(message));
  }
  bool failExpecting(unsigned accept, const char* closer, const Token& t);

  size_t lineBreakAt(size_t p) const;
  __attribute__((always_inline)) void skipSpace() {
    // Compact text has no space between tokens: nothing to skip before most of them.
    if (pos_ < n_) {
      const uint8_t c = b_[pos_];
      if (c > ' ' && c < 0x80 && c != '/') return;
    }
    skipSpaceAndComments();
  }
  void skipSpaceAndComments();
  bool nextToken(Token& t);
  bool readNumber(Token& t);
  bool readString(Token& t);
  size_t plainText(size_t p) const;
  bool decodeEscapedString(size_t start, size_t p, Token& t);
  bool readHex4(size_t p, uint32_t& out);

  bool build(const Token& t, ns::Value& out, int depth);
  bool buildArray(ns::Value& out, int depth);
  bool buildDictionary(ns::Value& out, int depth);

  bool has(unsigned option) const { return (options_ & option) != 0; }
  // The key's value; shared is set when it comes from the table of shared keys, where one text
  // has one string.
  ns::Value key(std::string_view text, bool& shared);

  const uint8_t* b_;
  size_t n_;
  unsigned options_;
  size_t pos_ = 0;
  int64_t line_ = 1;
  Workspace& w_;

  bool failed_ = false;
  std::string message_;
  size_t errorIndex_ = 0;
  int64_t errorLine_ = 0;
};

bool Parser::fail(std::string message) {
  if (!failed_) {
    failed_ = true;
    message_ = std::move(message);
    errorIndex_ = pos_;
    errorLine_ = line_;
  }
  return false;
}

bool Parser::failExpecting(unsigned accept, const char* closer, const Token& t) {
  std::vector<std::string> alternatives;
  if (accept & kAcceptValue) alternatives.push_back("a value");
  if (accept & kAcceptKey) alternatives.push_back("a \"STRING\"");
  if (accept & kAcceptComma) alternatives.push_back("a comma");
  if (accept & kAcceptCloser) alternatives.push_back(std::string("a ") + closer);
  const char* text = reinterpret_cast<const char*>(b_ + t.start);
  int length = static_cast<int>(t.length);
  switch (alternatives.size()) {
    case 1:
      return fail(formatMessage("Expected %s, not '%.*s'", alternatives[0].c_str(), length, text));
    case 2:
      return fail(formatMessage("Expected %s or %s, not '%.*s'", alternatives[0].c_str(), alternatives[1].c_str(),
                                length, text));
    default:
      // The three-way form has never had its closing quote.
      return fail(formatMessage("Expected %s, %s, or %s, not '%.*s", alternatives[0].c_str(),
                                alternatives[1].c_str(), alternatives[2].c_str(), length, text));
  }
}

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

bool Parser::nextToken(Token& t) {
  skipSpace();
  t.start = pos_;
  if (pos_ >= n_) return fail(kUnexpectedToken);
  auto word = [&](const char* w, size_t len, Tok kind) {
    // The whole word, and at least one byte after it.
    if (pos_ + len < n_ && std::equal(w, w + len, b_ + pos_)) {
      pos_ += len;
      t.kind = kind;
      t.length = len;
      return true;
    }
    return fail(kUnexpectedToken);
  };
  auto single = [&](Tok kind) {
    ++pos_;
    t.kind = kind;
    t.length = 1;
    return true;
  };
  switch (b_[pos_]) {
    case '{': return single(Tok::ObjectBegin);
    case '}': return single(Tok::ObjectEnd);
    case '[': return single(Tok::ArrayBegin);
    case ']': return single(Tok::ArrayEnd);
    case ':': return single(Tok::Separator);
    case ',': return single(Tok::Comma);
    case '"': return readString(t);
    case 't': return word("true", 4, Tok::True);
    case 'f': return word("false", 5, Tok::False);
    case 'n': return word("null", 4, Tok::Null);
    case '-':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      return readNumber(t);
    default: return fail(kUnexpectedToken);
  }
}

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

bool Parser::readNumber(Token& t) {
  size_t p = pos_;
  auto digit = [&](size_t i) { return i < n_ && b_[i] >= '0' && b_[i] <= '9'; };
  auto invalid = [&](size_t at) { return failAt(at, kInvalidNumber); };
  bool negative = false, fractional = false;
  if (b_[p] == '-') {
    negative = true;
    ++p;
  }
  if (p >= n_) return invalid(p);
  if (b_[p] == '0') {
    ++p;  // a digit after a leading zero starts the next token
  } else if (digit(p)) {
    while (digit(p)) ++p;
  } else {
    return invalid(p);
  }
  if (p >= n_) return invalid(p);
  if (b_[p] == '.') {
    fractional = true;
    ++p;
    if (!digit(p)) return invalid(p);
    while (digit(p)) ++p;
    if (p >= n_) return invalid(p);
  }
  if (b_[p] == 'e' || b_[p] == 'E') {
    fractional = true;
    ++p;
    if (p < n_ && (b_[p] == '+' || b_[p] == '-')) ++p;
    if (!digit(p)) return invalid(p);
    while (digit(p)) ++p;
    if (p >= n_) return invalid(p);
  }
  t.kind = Tok::Number;
  t.length = p - pos_;
  const char* text = reinterpret_cast<const char*>(b_ + pos_);
  std::string_view view(text, t.length);
  if (fractional || view == "-0") {
    double d = 0;
    auto r = std::from_chars(text, text + t.length, d);
    if (r.ec == std::errc::result_out_of_range) {
      return fail(formatMessage("The value '%s' could not be represented as a 'double' due to %s.",
                                std::string(view).c_str(), underflows(view) ? "underflow" : "overflow"));
    }
    if (r.ec != std::errc() || r.ptr != text + t.length) {
      return fail("The conversion function did not consume all of the number tokens characters.");
    }
    t.number = Token::Number::Double;
    t.d = d;
  } else {
    uint64_t magnitude = 0;
    bool overflow = false;
    const size_t first = negative ? 1 : 0;
    // No leading zeros: nineteen digits or fewer stay below 10^19, which 64 bits hold.
    if (t.length - first <= 19) {
      for (size_t i = first; i < t.length; ++i) magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
    } else {
      for (size_t i = first; i < t.length; ++i) {
        const auto digitValue = static_cast<uint64_t>(text[i] - '0');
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
      t.number = Token::Number::Int;
      t.i = magnitude == kMostNegative ? INT64_MIN : -static_cast<int64_t>(magnitude);
    } else if (overflow) {
      return fail(formatMessage("The value '%s' exceeded the maximum value that could be represented: %llu.",
                                std::string(view).c_str(), static_cast<unsigned long long>(UINT64_MAX)));
    } else if (magnitude <= static_cast<uint64_t>(INT64_MAX)) {
      t.number = Token::Number::Int;
      t.i = static_cast<int64_t>(magnitude);
    } else {
      t.number = Token::Number::UInt;
      t.u = magnitude;
    }
  }
  pos_ = p;
  return true;
}

// End of the run of string bytes at p that need no attention: ASCII other than quotes,
// backslashes and controls, eight bytes at a time, and the sequences that make most of the
// replies' text (two bytes, and three below U+D000), where no code point is ever refused.
size_t Parser::plainText(size_t p) const {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  while (p < n_) {
    if constexpr (std::endian::native == std::endian::little) {
      // Within a run of other scripts' text the next byte is rarely ASCII: no use testing a word.
      if (b_[p] < 0x80 && p + 8 <= n_) {
        uint64_t w;
        std::memcpy(&w, b_ + p, 8);
        const uint64_t quote = w ^ (kOnes * '"'), backslash = w ^ (kOnes * '\\');
        // The high bit marks controls, quotes, backslashes and non-ASCII; a borrow only ever
        // spills past a marked byte, so the lowest mark is true.
        const uint64_t special = ((w - kOnes * 0x20) | (quote - kOnes) | (backslash - kOnes) | w) & kHigh;
        if (!special) {
          p += 8;
          continue;
        }
        p += static_cast<size_t>(__builtin_ctzll(special) / 8);
      }
    }
    const uint8_t c = b_[p];
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++p;
    } else if (c >= 0xC2 && c <= 0xDF && p + 1 < n_ && (b_[p + 1] & 0xC0) == 0x80) {
      p += 2;
    } else if (c >= 0xE1 && c <= 0xEC && p + 2 < n_ && (b_[p + 1] & 0xC0) == 0x80 && (b_[p + 2] & 0xC0) == 0x80) {
      p += 3;
    } else {
      break;
    }
  }
  return p;
}

bool Parser::readString(Token& t) {
  t.kind = Tok::String;
  size_t start = pos_ + 1, p = start;
  while (true) {
    p = plainText(p);
    if (p >= n_) return failAt(p, kInvalidString);
    uint8_t c = b_[p];
    if (c == '"') {
      t.string = std::string_view(reinterpret_cast<const char*>(b_ + start), p - start);
      t.length = p + 1 - t.start;
      pos_ = p + 1;
      return true;
    }
    if (c == '\\') break;
    if (c < 0x20) return failAt(p, formatMessage("Invalid character < 0x20 found in string: 0x%2.2x.", c));
    if (c < 0x80) {
      ++p;
      continue;
    }
    char32_t cp;
    size_t length;
    detail::Utf8Check check = detail::checkSequence(b_ + p, n_ - p, cp, length);
    if (check == detail::Utf8Check::Ok) {
      p += length;
      continue;
    }
    if (check == detail::Utf8Check::EndOfBuffer) {
      return failAt(p, "End of buffer reached while parsing UTF8 in \"\" string.");
    }
    if (!has(JCParseOption::ReplaceInvalidUnicode)) return failAt(p, kIllegalUtf8);
    break;
  }
  return decodeEscapedString(start, p, t);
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
bool Parser::decodeEscapedString(size_t start, size_t p, Token& t) {
  const bool replace = has(JCParseOption::ReplaceInvalidUnicode);
  w_.scratch.assign(reinterpret_cast<const char*>(b_ + start), p - start);
  while (true) {
    const size_t plain = plainText(p);
    w_.scratch.append(reinterpret_cast<const char*>(b_ + p), plain - p);
    p = plain;
    if (p >= n_) return failAt(p, kInvalidString);
    uint8_t c = b_[p];
    if (c == '"') {
      t.string = w_.scratch;
      t.length = p + 1 - t.start;
      pos_ = p + 1;
      return true;
    }
    if (c < 0x20) return failAt(p, formatMessage("Invalid character < 0x20 found in string: 0x%2.2x.", c));
    if (c >= 0x80) {
      char32_t cp;
      size_t length;
      detail::Utf8Check check = detail::checkSequence(b_ + p, n_ - p, cp, length);
      if (check == detail::Utf8Check::Ok) {
        w_.scratch.append(reinterpret_cast<const char*>(b_ + p), length);
        p += length;
      } else if (check == detail::Utf8Check::EndOfBuffer) {
        return failAt(p, "End of buffer reached while parsing UTF8 in \"\" string.");
      } else if (replace) {
        ns::utf16::appendUtf8(w_.scratch, kReplacement);
        p += detail::replacedSpan(b_ + p, n_ - p);
      } else {
        return failAt(p, kIllegalUtf8);
      }
      continue;
    }
    if (c != '\\') {
      w_.scratch.push_back(static_cast<char>(c));
      ++p;
      continue;
    }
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

// Hash of a key for the table of shared keys: eight bytes at a time, the last word overlapping
// the one before it. Every load has a fixed width: copying a short tail into a word byte by byte
// and reading the word back stalls the processor for longer than the rest of the hash.
size_t keyHash(std::string_view text) {
  constexpr uint64_t kMix = 0xff51afd7ed558ccdull;
  const size_t n = text.size();
  const char* p = text.data();
  uint64_t h = n * 0x9e3779b97f4a7c15ull;
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 < n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      h = (h ^ w) * kMix;
    }
    uint64_t w;
    std::memcpy(&w, p + n - 8, 8);
    h = (h ^ w) * kMix;
  } else if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    h = (h ^ (first | uint64_t{last} << 32)) * kMix;
  } else if (n > 0) {
    const auto byte = [&](size_t i) { return uint64_t{static_cast<uint8_t>(p[i])}; };
    h = (h ^ (byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16)) * kMix;
  }
  return static_cast<size_t>(h ^ (h >> 32));
}

// Whether a shared key is text: keys are short, so two overlapping loads usually settle it.
bool sameKey(const std::string& key, std::string_view text) {
  const size_t n = text.size();
  if (key.size() != n) return false;
  const char* a = key.data();
  const char* b = text.data();
  if (n >= 8 && n <= 16) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&a1, a + n - 8, 8);
    std::memcpy(&b1, b + n - 8, 8);
    return a0 == b0 && a1 == b1;
  }
  if (n >= 4 && n < 8) {
    uint32_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 4);
    std::memcpy(&b0, b, 4);
    std::memcpy(&a1, a + n - 4, 4);
    std::memcpy(&b1, b + n - 4, 4);
    return a0 == b0 && a1 == b1;
  }
  return std::memcmp(a, b, n) == 0;
}

// Replies repeat a handful of keys in every entry: one string each, shared by every dictionary.
ns::Value Parser::key(std::string_view text, bool& isShared) {
  constexpr size_t kLongestShared = 64, kMostShared = 4096;
  isShared = false;
  if (text.size() > kLongestShared) return ns::Value(text);
  if (w_.keys.empty()) w_.keys.resize(64);
  const size_t mask = w_.keys.size() - 1;
  size_t slot = keyHash(text) & mask;
  for (; !w_.keys[slot].isNil(); slot = (slot + 1) & mask) {
    if (sameKey(*w_.keys[slot].asString(), text)) {
      isShared = true;
      return w_.keys[slot];
    }
  }
  if (w_.keyCount >= kMostShared) return ns::Value(text);
  isShared = true;
  w_.keys[slot] = ns::Value(text);
  ns::Value shared = w_.keys[slot];
  if (++w_.keyCount * 2 > w_.keys.size()) {
    std::vector<ns::Value> larger(w_.keys.size() * 2);
    const size_t largerMask = larger.size() - 1;
    for (ns::Value& k : w_.keys) {
      if (k.isNil()) continue;
      size_t at = keyHash(*k.asString()) & largerMask;
      while (!larger[at].isNil()) at = (at + 1) & largerMask;
      larger[at] = std::move(k);
    }
    w_.keys = std::move(larger);
  }
  return shared;
}

bool Parser::build(const Token& t, ns::Value& out, int depth) {
  switch (t.kind) {
    case Tok::String: out = ns::Value(t.string); return true;
    case Tok::Number:
      switch (t.number) {
        case Token::Number::Int: out = ns::Value(t.i); break;
        case Token::Number::UInt: out = ns::Value(t.u); break;
        case Token::Number::Double: out = ns::Value(t.d); break;
      }
      return true;
    case Tok::True: out = ns::Value(true); return true;
    case Tok::False: out = ns::Value(false); return true;
    case Tok::Null: out = ns::Value::null(); return true;
    case Tok::ArrayBegin:
    case Tok::ObjectBegin:
      if (depth + 1 > kMaximumDepth) return fail(kTooDeep);
      return t.kind == Tok::ArrayBegin ? buildArray(out, depth + 1) : buildDictionary(out, depth + 1);
    default: return fail("Internal error: Unknown token type.");
  }
}

bool Parser::buildArray(ns::Value& out, int depth) {
  enum { Start, AfterValue, AfterComma } state = Start;
  const size_t base = w_.elements.size();
  while (pos_ < n_) {
    Token t;
    if (!nextToken(t)) return false;
    switch (t.kind) {
      case Tok::ArrayEnd:
        if (state == AfterComma) return fail("Unexpected ']'.");
        {
          ns::Array items(std::make_move_iterator(w_.elements.begin() + static_cast<std::ptrdiff_t>(base)),
                          std::make_move_iterator(w_.elements.end()));
          w_.elements.resize(base);
          out = ns::Value(std::move(items));
        }
        return true;
      case Tok::Comma:
        if (state != AfterValue) return fail("Unexpected ','.");
        state = AfterComma;
        break;
      case Tok::ObjectEnd:
      case Tok::Separator: {
        unsigned accept = state == Start        ? kAcceptValue | kAcceptCloser
                          : state == AfterValue ? kAcceptComma | kAcceptCloser
                                                : kAcceptValue;
        return failExpecting(accept, "']'", t);
      }
      default: {
        if (state == AfterValue) return fail("Unexpected value.");
        ns::Value v;
        if (!build(t, v, depth)) return false;
        w_.elements.push_back(std::move(v));
        state = AfterValue;
        break;
      }
    }
  }
  return false;
}

bool Parser::buildDictionary(ns::Value& out, int depth) {
  enum { Start, AfterPair, AfterComma } state = Start;
  const size_t base = w_.entries.size();
  // Whether the keys so far are shared ones, each a different string: then they differ in text
  // too, and the dictionary takes them without looking each up. A short dictionary is checked
  // key by key; a longer one, or one with another key, goes through set().
  constexpr size_t kCheckedDistinct = 16;
  bool distinct = true;
  while (pos_ < n_) {
    Token t;
    if (!nextToken(t)) return false;
    switch (t.kind) {
      case Tok::ObjectEnd:
        if (state == AfterComma) return fail("Unexpected '}'.");
        {
          ns::Dictionary dictionary;
          dictionary.reserve(w_.entries.size() - base);
          if (distinct) {
            dictionary.appendDistinct(w_.entries.begin() + static_cast<std::ptrdiff_t>(base), w_.entries.end());
          } else {
            for (size_t i = base; i < w_.entries.size(); ++i) {
              dictionary.set(std::move(w_.entries[i].first), std::move(w_.entries[i].second));
            }
          }
          w_.entries.resize(base);
          out = ns::Value(std::move(dictionary));
        }
        return true;
      case Tok::Comma:
        if (state != AfterPair) return fail("Unexpected ','.");
        state = AfterComma;
        break;
      case Tok::String: {
        if (state == AfterPair) return fail("Unexpected string.");
        // The key's text may live in the scratch buffer, which the next string token reuses.
        bool shared;
        ns::Value k = key(t.string, shared);
        if (distinct) {
          const size_t count = w_.entries.size() - base;
          distinct = shared && count < kCheckedDistinct;
          for (size_t i = base; distinct && i < w_.entries.size(); ++i)
            distinct = w_.entries[i].first.asString() != k.asString();
        }
        // The separator nearly always follows at once; anything else is read as a token, for its
        // message.
        skipSpace();
        if (pos_ < n_ && b_[pos_] == ':') {
          ++pos_;
        } else {
          Token separator;
          if (!nextToken(separator)) return false;
          if (separator.kind != Tok::Separator) return fail("Expected ':'.");
        }
        Token valueToken;
        if (!nextToken(valueToken)) return false;
        if (!isValueToken(valueToken.kind)) return failExpecting(kAcceptValue | kAcceptCloser, "'}'", valueToken);
        ns::Value v;
        if (!build(valueToken, v, depth)) return false;
        w_.entries.emplace_back(std::move(k), std::move(v));
        state = AfterPair;
        break;
      }
      default: {
        unsigned accept = state == Start       ? kAcceptKey | kAcceptCloser
                          : state == AfterPair ? kAcceptComma | kAcceptCloser
                                               : kAcceptKey;
        return failExpecting(accept, "'}'", t);
      }
    }
  }
  return false;
}

ns::Value Parser::run(ns::ErrorPtr* error, const ErrorNames& names) {
  ns::Value result;
  bool ok = false;
  if (n_ == 0) {
    fail(kEndOfBuffer);
  } else {
    Token first;
    if (nextToken(first)) {
      if (first.kind != Tok::ArrayBegin && first.kind != Tok::ObjectBegin) {
        fail("Expected either '[' or '{'.");
      } else {
        ok = build(first, result, 0);
      }
    }
  }
  if (!ok && !failed_) fail(pos_ >= n_ ? kEndOfBuffer : "Unable to parse JSON.");
  if (ok) {
    skipSpace();
    if (pos_ < n_ && !has(JCParseOption::AllowTrailingText)) {
      fail("A valid JSON object was parsed but there were additional non-white-space characters remaining.");
    }
  }
  if (failed_) {
    if (error) {
      *error = ns::Error::make(names.domain, kErrorCode,
                               ns::Dictionary{{ns::kLocalizedDescriptionKey, message_},
                                              {names.atIndexKey, static_cast<uint64_t>(errorIndex_)},
                                              {names.lineNumberKey, errorLine_}});
    }
    return ns::Value();
  }
  if (error) *error = nullptr;
  return result;
}

}  // namespace

ns::Value parse(std::string_view utf8, unsigned options, ns::ErrorPtr* error, const ErrorNames& names) {
  if (options > JCParseOption::Valid) throw std::invalid_argument("Invalid parse options.");
  thread_local Workspace kept;
  Workspace fresh;
  Workspace& workspace = kept.busy ? fresh : kept;
  workspace.busy = true;
  struct Release {
    Workspace& w;
    ~Release() { w.reset(); }
  } release{workspace};
  Parser parser(utf8, options, workspace);
  return parser.run(error, names);
}

}  // namespace jc
