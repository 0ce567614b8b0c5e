// The parser: one recursive descent over the UTF-8 text, each step adding its own error on top of
// an inner failure so that the trace reads from the cause outwards.
#include <cstdio>

#include "platform/foundation/decimal_number.h"
#include "platform/foundation/utf16.h"
#include "src/sdk/pemo/json/ljson.h"

namespace ljson {

namespace {

// Vertical tab and form feed count as white space besides JSON's four.
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Where a run of plain string bytes stops.
bool isStop(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string withByte(const char* format, unsigned char byte) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, static_cast<unsigned>(byte));
  return buf;
}

// A cursor over the text; every failing step appends its own error after the inner one, so the
// trace runs from the cause outwards. A container that fails is never left, so state_.depth stays
// where the failure happened.
class Scanner {
 public:
  Scanner(State& state, std::string_view text) : state_(state), text_(text) {}

  bool scanValue(ns::Value& out) {
    skipWhitespace();
    if (atEnd()) return fail(11, "Unexpected end of string");
    // The first byte is consumed to choose the branch; for a number it is put back, so scanNumber
    // sees the sign or first digit.
    switch (text_[pos_++]) {
      case '{': return scanRestOfDictionary(out);
      case '[': return scanRestOfArray(out);
      case '"': {
        std::string s;
        if (!scanRestOfString(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't': return scanRestOfLiteral("rue", true, out, "Expected 'true'");
      case 'f': return scanRestOfLiteral("alse", false, out, "Expected 'false'");
      case 'n': return scanRestOfLiteral("ull", ns::Null{}, out, "Expected 'null'");
      case '+': return fail(2, "Leading + disallowed in number");
      case '-':
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        --pos_;
        return scanNumber(out);
      default: return fail(3, "Unrecognised leading character");
    }
  }

  bool scanIsAtEnd() {
    skipWhitespace();
    return atEnd();
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  // The byte at the cursor (or ahead of it); the end of the text reads as a zero byte.
  unsigned char peek(size_t ahead = 0) const {
    // The end reads as 0, which is a stop byte and neither a digit nor a hex digit, so the loops
    // built on peek stop at the end without a bound check of their own.
    return pos_ + ahead < text_.size() ? static_cast<unsigned char>(text_[pos_ + ahead]) : 0;
  }
  void skipWhitespace() {
    while (!atEnd() && isSpace(peek())) ++pos_;
  }
  bool fail(unsigned code, std::string text) {
    state_.addErrorWithCode(code, std::move(text));
    return false;
  }

  // The literal is matched as a prefix: what follows it is for the caller to judge.
  bool scanRestOfLiteral(std::string_view rest, ns::Value value, ns::Value& out, const char* error) {
    // At the top level, nullify matches null and then fails with code 10 for the trailing ify.
    if (text_.substr(pos_, rest.size()) != rest) return fail(3, error);
    pos_ += rest.size();
    out = std::move(value);
    return true;
  }

  // Commas between elements are optional; one before the closing bracket is not allowed.
  bool scanRestOfArray(ns::Value& out) {
    // enterContainer has already logged code 7, so the caller's own error goes on top of it.
    if (!state_.enterContainer()) return false;
    ns::Array array;
    // The text [1, runs to the end and fails with code 11, while [1 2] gives [1, 2] because commas
    // are optional.
    while (!atEnd()) {
      skipWhitespace();
      if (peek() == ']') {
        ++pos_;
        state_.leaveContainer();
        out = std::move(array);
        return true;
      }
      ns::Value element;
      // The inner error stays under this one: [+1] leaves code 2, then code 3.
      if (!scanValue(element)) return fail(3, "Expected value while parsing array");
      array.push_back(std::move(element));
      skipWhitespace();
      if (peek() == ',') {
        ++pos_;
        skipWhitespace();
        // The text [1,] fails here with code 9.
        if (peek() == ']') return fail(9, "Trailing comma disallowed in array");
      }
    }
    return fail(11, "End of input while parsing array");
  }

  bool scanRestOfDictionary(ns::Value& out) {
    if (!state_.enterContainer()) return false;
    ns::Dictionary dictionary;
    while (!atEnd()) {
      skipWhitespace();
      if (peek() == '}') {
        ++pos_;
        state_.leaveContainer();
        out = std::move(dictionary);
        return true;
      }
      std::string key;
      // Keys must be quoted strings; {a:1} fails here with code 3.
      if (peek() != '"') return fail(3, "Object key string expected");
      ++pos_;
      if (!scanRestOfString(key)) return fail(3, "Object key string expected");
      skipWhitespace();
      if (peek() != ':') return fail(3, "Expected ':' separating key and value");
      ++pos_;
      ns::Value value;
      if (!scanValue(value)) return fail(3, "Object value expected for key: " + key);
      dictionary.set(std::move(key), std::move(value));  // a repeated key keeps the last value
      skipWhitespace();
      if (peek() == ',') {
        ++pos_;
        skipWhitespace();
        if (peek() == '}') return fail(9, "Trailing comma disallowed in object");
      }
    }
    return fail(11, "End of input while parsing object");
  }

  // Called after the opening quote; plain runs are copied whole, and only quotes, backslashes and
  // control bytes are handled one at a time.
  bool scanRestOfString(std::string& out) {
    for (;;) {
      const size_t start = pos_;
      while (!atEnd() && !isStop(peek())) ++pos_;
      out.append(text_, start, pos_ - start);
      // An unterminated string stops at the end, which reads as the zero byte.
      const unsigned char c = peek();
      if (c == '"') {
        ++pos_;
        return true;
      }
      // A string such as "abc with no closing quote reaches the end and fails here with code 5 and
      // byte 0x0.
      if (c != '\\') return fail(5, withByte("Unescaped control character '0x%x'", c));
      ++pos_;
      const unsigned char escape = peek();
      switch (escape) {
        case '"':
        case '/':
        case '\\': out += static_cast<char>(escape); break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          ++pos_;
          char32_t character = 0;
          if (!scanUnicodeChar(character)) return fail(6, "Broken unicode character");
          ns::utf16::appendUtf8(out, character);
          --pos_;  // the quad's last digit stands where the other escapes' letter does
          break;
        }
        default: return fail(8, withByte("Illegal escape sequence '0x%x'", escape));
      }
      ++pos_;
      // A text that ends right after an escape, such as "a\n, fails with code 11.
      if (atEnd()) return fail(11, "Unexpected EOF while parsing string");
    }
  }

  // Reads four digits, most significant first: 00e9 gives 0x00E9, that is 233, and the cursor ends
  // just after the last digit.
  bool scanHexQuad(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexValue(peek());
      if (digit < 0) return fail(6, "Missing hex digit in quad");
      out = out * 16 + static_cast<uint32_t>(digit);
      ++pos_;
    }
    return true;
  }

  bool scanUnicodeChar(char32_t& out) {
    uint32_t high = 0;
    if (!scanHexQuad(high)) return fail(6, "Missing hex quad");
    if (high < 0xD800 || high >= 0xE000) {
      out = high;
      return true;
    }
    // A value from DC00 to DFFF cannot start a pair.
    if (high >= 0xDC00) return fail(6, "Invalid high character in surrogate pair");
    if (peek() != '\\' || peek(1) != 'u') return fail(6, "Missing low character in surrogate pair");
    pos_ += 2;
    uint32_t low = 0;
    if (!scanHexQuad(low)) return fail(6, "Missing low character in surrogate pair");
    if (low < 0xDC00 || low > 0xDFFF) return fail(6, "Invalid low surrogate char");
    out = 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00);
    return true;
  }

  // Checks the shape before converting: a lone minus, 01, 1. and 1e each fail with their own text,
  // all code 2.
  bool scanNumber(ns::Value& out) {
    const size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (peek() == '0') {
      ++pos_;
      if (isDigit(peek())) return fail(2, "Leading 0 disallowed in number");
    } else if (isDigit(peek())) {
      while (isDigit(peek())) ++pos_;
    } else {
      return fail(2, "No digits after initial minus");
    }
    if (peek() == '.') {
      ++pos_;
      if (!isDigit(peek())) return fail(2, "No digits after decimal point");
      while (isDigit(peek())) ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!isDigit(peek())) return fail(2, "No digits after exponent");
      while (isDigit(peek())) ++pos_;
    }
    // The number's own text, not a double, is converted.
    auto number = ns::DecimalNumber::decimalNumberWithString(text_.substr(start, pos_ - start));
    if (!number) return fail(2, "Failed creating decimal instance");
    // 42 reads as a signed integer; 18446744073709551615 is too large for int64 but fits uint64,
    // so it reads as unsigned; 1.5 stays a DecimalNumber.
    if (auto i = number->exactInt64()) {
      out = *i;
    } else if (auto u = number->exactUInt64()) {
      out = *u;
    } else {
      out = std::move(number);
    }
    return true;
  }

  State& state_;
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

ns::Value parseFragment(State& state, Text text) {
  // Each call starts with an empty trace, so a successful call leaves it empty.
  state.clearErrorTrace();
  if (!text) {
    state.addErrorWithCode(12, "Input was 'nil'");
    return {};
  }
  // The scanners hand out spans of the text as strings, which must be UTF-8.
  if (!ns::utf16::isValidUtf8(*text)) {
    state.addErrorWithCode(12, "Input is not valid UTF-8");
    return {};
  }
  // Depth restarts at 0, so the count left by a failed earlier call does not carry over.
  state.depth = 0;
  Scanner scanner(state, *text);
  ns::Value value;
  if (!scanner.scanValue(value)) return {};
  // Trailing white space is allowed; {} x fails with code 10.
  if (!scanner.scanIsAtEnd()) {
    state.addErrorWithCode(10, "Garbage after JSON");
    return {};
  }
  return value;
}

// A failure inside parseFragment returns nil with its trace as it stands; a valid scalar such as
// 42 gets code 4 appended.
ns::Value parseObject(State& state, Text text) {
  ns::Value value = parseFragment(state, text);
  if (value.isNil()) return {};
  if (!value.isDictionary() && !value.isArray()) {
    state.addErrorWithCode(4, "Valid fragment, but not JSON");
    return {};
  }
  return value;
}

}  // namespace ljson
