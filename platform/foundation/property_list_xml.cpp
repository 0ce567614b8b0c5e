// The XML property-list format: <plist version="1.0"> around one value element; dict, array,
// key, string, data (Base64), date (ISO 8601 in UTC), integer, real, true and false. The reader
// takes only what these files contain: no external entities, no entity declarations, and the
// DOCTYPE is skipped unread.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/foundation/property_list_internal.h"
#include "platform/foundation/utf16.h"

namespace ns::plist_detail {

namespace {

// The standard Base64 alphabet, where a character's index is its sextet value; kSextets is built
// from it, so the encoder and decoder always agree.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each full three-byte group becomes four characters. The reserve is the exact output length, for
// example (5 + 2) / 3 * 4 = 8 for five bytes.
std::string base64Encode(const Data& data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kBase64[(v >> s) & 63];
  }
  // One or two leftover bytes are zero-filled to 24 bits. One leftover byte yields two characters
  // and "==", two yield three characters and "=", so five bytes end in a single '='.
  if (size_t rest = data.size() - i) {
    uint32_t v = uint32_t{data[i]} << 16;
    if (rest == 2) v |= uint32_t{data[i + 1]} << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The value of each Base64 character, -1 for the others.
constexpr auto kSextets = [] {
  // The table is value-initialised and then filled with -1, so every byte outside the alphabet,
  // '=' and whitespace included, maps to the failure value. The lambda runs at compile time.
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64[i])] = static_cast<int8_t>(i);
  return table;
}();

// Whitespace anywhere is ignored and padding is optional; any other stray character fails.
bool base64Decode(std::string_view text, Data& out) {
  // acc gathers 6-bit groups and emits a byte whenever at least eight bits are waiting. Only its
  // low bits are ever read, so older bits shifting out of the 32-bit word do no harm.
  uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    // Padding adds no bits. It only marks that no further data character may follow, which the
    // check below enforces.
    if (c == '=') {
      padding = true;
      continue;
    }
    const int sextet = kSextets[static_cast<unsigned char>(c)];
    if (sextet < 0 || padding) return false;
    acc = (acc << 6) | static_cast<uint32_t>(sextet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  // For example, "TWE=" gives 18 bits, which is two bytes with 2 bits over, so it passes. Five
  // data characters give 30 bits, which is three bytes with 6 bits over, so they fail.
  return bits < 6;  // a lone sextet cannot be a byte
}

bool formatDate(Date date, std::string& out) {
  // floor moves fractional seconds to the earlier second, so the text is never later than the
  // date. The 1e13 bound keeps the cast to int64_t and the arithmetic below in range.
  double t = std::floor(date.secondsSince1970);
  if (!std::isfinite(t) || std::fabs(t) > 1e13) return false;
  int64_t secs = static_cast<int64_t>(t);
  // Days round toward negative infinity, so rem always stays in 0..86399. For secs = -1, days is
  // -((1 + 86399) / 86400) = -1 and rem is 86399, which is 23:59:59 on the day before the epoch.
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t rem = secs - days * 86400;
  int64_t y;
  unsigned m, d;
  Date::civilFromDays(days, y, m, d);
  // Years outside 1..9999 do not fit the four-digit year field, so the writer reports a failure
  // instead of emitting them.
  if (y < 1 || y > 9999) return false;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(y), m, d,
                static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60));
  out = buf;
  return true;
}

// "YYYY-MM-DDTHH:MM:SSZ"; the trailing fields may be left out ("YYYY-MM-DDZ", "YYYYZ"...).
bool parseDate(std::string_view s, Date& out) {
  size_t p = 0;
  // Reads exactly the given number of decimal digits at p and advances past them. Too few
  // characters or a non-digit fails without moving p.
  auto number = [&](size_t digits, int& v) {
    if (p + digits > s.size()) return false;
    v = 0;
    for (size_t i = 0; i < digits; ++i) {
      char c = s[p + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    p += digits;
    return true;
  };
  // Omitted fields default to month 1, day 1 and time 00:00:00, so "YYYYZ" means the first second
  // of that year.
  int fields[6] = {0, 1, 1, 0, 0, 0};
  static const char kSeparators[] = "--T::";
  if (!number(4, fields[0])) return false;
  // Each further field is read only while the next character is the separator that precedes it
  // ('-', '-', 'T', ':', ':'). The loop stops at the first other character, which must then be the
  // final 'Z'.
  for (int i = 1; i < 6 && p < s.size() && s[p] == kSeparators[i - 1]; ++i) {
    ++p;
    if (!number(2, fields[i])) return false;
  }
  // 'Z' must be the last character, so offsets, fractions or trailing text fail.
  if (p + 1 != s.size() || s[p] != 'Z') return false;
  // Each field is checked against its own range. A seconds value of 60 is accepted and, like any
  // other value, is simply added as seconds.
  if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 || fields[3] > 23 || fields[4] > 59 ||
      fields[5] > 60) {
    return false;
  }
  int64_t days = Date::daysFromCivil(fields[0], static_cast<unsigned>(fields[1]), static_cast<unsigned>(fields[2]));
  // The result counts whole seconds since 1970 in UTC, the same scale formatDate reads.
  out = Date{static_cast<double>(days * 86400 + fields[3] * 3600 + fields[4] * 60 + fields[5])};
  return true;
}

// Returns an empty view for all-whitespace text, before find_last_not_of could yield npos.
std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\n";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Accepts surrounding whitespace, one optional sign, then decimal digits or "0x" hexadecimal
// digits. Values above INT64_MAX become unsigned, so "18446744073709551615" yields a UInt.
bool parseInteger(std::string_view text, Value& out) {
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The size check requires at least one character after "0x". A bare "0x" stays in base 10, where
  // from_chars stops at 'x' and the whole-text check fails.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // A second sign, as in "--5" or "0x+5", is rejected, so at most one sign is ever taken.
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  if (!negative) {
    out = magnitude > static_cast<uint64_t>(INT64_MAX) ? Value(magnitude) : Value(static_cast<int64_t>(magnitude));
    return true;
  }
  // The negative range reaches one past INT64_MAX. For "-9223372036854775808", magnitude is 2^63
  // and 0 - magnitude wraps to 2^63 unsigned, which the cast turns into INT64_MIN.
  if (magnitude > uint64_t{1} << 63) return false;
  out = Value(static_cast<int64_t>(0 - magnitude));
  return true;
}

bool parseReal(std::string_view text, double& out) {
  std::string_view s = trim(text);
  // std::from_chars takes no leading '+', so one is stripped here and a second fails. It does
  // accept "nan", "inf" and "-inf", the forms formatReal writes.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// ---- Writing ----

class XmlWriter {
 public:
  // Keeps references to the caller's limits and failure string, so both must outlive the writer.
  XmlWriter(const PropertyListLimits& limits, std::string& failure) : limits_(limits), failure_(failure) {}

  // The whole document is built in out_ and copied into Data only on success. On failure the
  // message is in failure, nullopt is returned and the partial text is dropped.
  std::optional<Data> write(const Value& root) {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    if (!value(root, 0)) return std::nullopt;
    out_ += "</plist>\n";
    return Data(out_.begin(), out_.end());
  }

 private:
  // Always returns false, so callers can write return fail(...).
  bool fail(std::string why) {
    failure_ = std::move(why);
    return false;
  }

  void indent(size_t depth) { out_.append(depth, '\t'); }

  void text(const std::string& raw) {
    // Bytes that are not UTF-8 would make the file unreadable; they become U+FFFD.
    const std::string fixed = utf16::isValidUtf8(raw) ? std::string() : utf16::toUtf8(utf16::fromUtf8(raw));
    // The converted copy is used only when the raw bytes failed the UTF-8 check; otherwise raw is
    // escaped directly.
    for (unsigned char c : fixed.empty() ? raw : fixed) {
      switch (c) {
        case '&': out_ += "&amp;"; break;
        case '<': out_ += "&lt;"; break;
        case '>': out_ += "&gt;"; break;
        case '\t':
        case '\n': out_ += static_cast<char>(c); break;
        default:
          if (c < 0x20) {
            // A raw CR would read back as LF, other controls are not XML characters: keep them
            // as references so the text comes back unchanged.
            char buf[8];
            // A control byte such as 13 becomes "&#13;", at most six characters, which fits buf.
            std::snprintf(buf, sizeof buf, "&#%d;", c);
            out_ += buf;
          } else {
            out_ += static_cast<char>(c);
          }
      }
    }
  }

  // Writes one indented line "<name>body</name>". The body goes in unescaped, which is correct for
  // the numbers, dates and fixed key passed here.
  void element(const char* name, const std::string& body, size_t depth) {
    indent(depth);
    out_ += '<';
    out_ += name;
    out_ += '>';
    out_ += body;
    out_ += "</";
    out_ += name;
    out_ += ">\n";
  }

  // Appends v at the given depth, one tab per level. It returns false with failure_ set at the
  // first value that cannot be written, leaving out_ partial.
  bool value(const Value& v, size_t depth) {
    using K = Value::Kind;
    switch (v.kind()) {
      // The reader likewise uses a nil Value only to signal failure.
      case K::Nil: return fail("nil is not a property-list value");
      case K::Null: return fail("null is not a property-list value");
      case K::Bool:
        indent(depth);
        out_ += *v.asBool() ? "<true/>\n" : "<false/>\n";
        return true;
      case K::Int: element("integer", std::to_string(*v.asInt()), depth); return true;
      case K::UInt: element("integer", std::to_string(*v.asUInt()), depth); return true;
      // formatReal may write "nan", "inf" or "-inf", which parseReal reads back.
      case K::Double: element("real", formatReal(*v.asDouble()), depth); return true;
      case K::Date: {
        std::string s;
        if (!formatDate(*v.asDate(), s)) return fail("date outside the years an XML property list can hold");
        element("date", s, depth);
        return true;
      }
      case K::String:
        indent(depth);
        out_ += "<string>";
        text(*v.asString());
        out_ += "</string>\n";
        return true;
      case K::Data: {
        indent(depth);
        out_ += "<data>\n";
        // The Base64 text is cut into lines of 76 characters, each indented at the element's own
        // depth. append clamps the last, shorter line.
        const std::string b64 = base64Encode(*v.asData());
        for (size_t i = 0; i < b64.size(); i += 76) {
          indent(depth);
          out_.append(b64, i, 76);
          out_ += '\n';
        }
        indent(depth);
        out_ += "</data>\n";
        return true;
      }
      case K::Object: {
        // Only objects that uidValue turns into a number are written. They become the one-entry
        // dictionary {"CF$UID": n}, which the reader turns back into a UID, and they count as a
        // nesting level like any dict.
        auto uid = uidValue(v);
        if (!uid) return fail("an object of class " + (*v.asObject())->className() + " is not a property-list value");
        if (depth + 1 > limits_.maxDepth) return fail("property list nests deeper than the limit");
        indent(depth);
        out_ += "<dict>\n";
        element("key", "CF$UID", depth + 1);
        element("integer", std::to_string(*uid), depth + 1);
        indent(depth);
        out_ += "</dict>\n";
        return true;
      }
      case K::Array:
      case K::Dictionary: break;
    }
    // A container at depth d puts its children at d + 1, so maxDepth counts container levels. With
    // maxDepth 1, a root array of scalars is written, but an array inside it fails.
    if (depth + 1 > limits_.maxDepth) return fail("property list nests deeper than the limit");
    const bool isArray = v.isArray();
    // Empty containers use the self-closing form, which the reader handles through startTag's
    // empty flag.
    if (v.count() == 0) {
      indent(depth);
      out_ += isArray ? "<array/>\n" : "<dict/>\n";
      return true;
    }
    indent(depth);
    out_ += isArray ? "<array>\n" : "<dict>\n";
    if (isArray) {
      for (const Value& e : *v.asArray()) {
        if (!value(e, depth + 1)) return false;
      }
    } else {
      for (const auto& [key, item] : *v.asDictionary()) {
        // Keys are checked as they come, so earlier entries may already be in out_ when a
        // non-string key fails; write then discards everything.
        if (!key.isString()) return fail("dictionary keys of a property list are strings");
        indent(depth + 1);
        out_ += "<key>";
        // Keys get the same escaping as strings, so "&" or "<" in a key reads back unchanged.
        text(*key.asString());
        out_ += "</key>\n";
        if (!value(item, depth + 1)) return false;
      }
    }
    indent(depth);
    out_ += isArray ? "</array>\n" : "</dict>\n";
    return true;
  }

  const PropertyListLimits& limits_;
  std::string& failure_;
  std::string out_;
};

// ---- Reading ----

class XmlReader {
 public:
  // s_ views the caller's bytes without copying, so data must stay alive while reading. The budget
  // is limits.decodedBudget of the input size.
  XmlReader(const Data& data, const PropertyListLimits& limits, std::string& failure)
      : s_(reinterpret_cast<const char*>(data.data()), data.size()), limits_(limits),
        budget_(limits.decodedBudget(data.size())), failure_(failure) {}

  // Accepts either a <plist> wrapper around one value or a bare value element as the root, and
  // returns nil with failure set on any error.
  Value read() {
    // A matching three-byte prefix is skipped before the prolog. Error offsets still count it,
    // since p_ starts after it.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
    if (!skipMisc(true)) return Value();
    std::string name;
    bool empty;
    if (!startTag(name, empty)) return fail("no root element");
    Value out;
    // Inside <plist>, comments and processing instructions may surround the single value, but a
    // DOCTYPE is skipped only in the prolog.
    if (name == "plist") {
      if (empty) return fail("empty plist element");
      if (!skipMisc(false)) return Value();
      if (!startTag(name, empty)) return fail("plist element holds no value");
      out = value(name, empty, 0);
      // value() has already recorded the reason, so read just passes the nil on.
      if (out.isNil()) return Value();
      if (!skipMisc(false) || !endTag("plist")) return fail("plist element holds more than one value");
    } else {
      out = value(name, empty, 0);
      if (out.isNil()) return Value();
    }
    // Only whitespace, comments and processing instructions may follow the root. A second element
    // or stray text fails.
    if (!skipMisc(false) || p_ != s_.size()) return fail("content after the root element");
    return out;
  }

 private:
  // Keeps only the first reason, so a caller's more general message cannot replace the specific
  // one. The offset is into the text being parsed.
  bool bad(std::string why) {
    if (failure_.empty()) failure_ = std::move(why) + " (at byte " + std::to_string(p_) + ")";
    return false;
  }
  // Returns nil, the reader's failure result, which every caller checks with isNil.
  Value fail(std::string why) {
    bad(std::move(why));
    return Value();
  }

  bool startsWith(std::string_view prefix) const { return s_.substr(p_, prefix.size()) == prefix; }

  // Moves p_ just past the next occurrence of end, so markup that never closes fails.
  bool skipPast(std::string_view end) {
    size_t e = s_.find(end, p_);
    if (e == std::string_view::npos) return bad("unterminated markup");
    p_ = e + end.size();
    return true;
  }

  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // Whitespace, comments and processing instructions; in the prolog also the DOCTYPE.
  bool skipMisc(bool prolog) {
    for (;;) {
      while (p_ < s_.size() && isSpace(s_[p_])) ++p_;
      if (startsWith("<!--")) {
        if (!skipPast("-->")) return false;
      } else if (startsWith("<?")) {
        if (!skipPast("?>")) return false;
      } else if (prolog && startsWith("<!DOCTYPE")) {
        if (!skipDoctype()) return false;
      } else {
        return true;
      }
    }
  }

  // Starts on "<!DOCTYPE" and scans to the first '>' that is outside quotes and outside the
  // bracketed internal subset. Declarations inside [ ] with their own '>' are thus passed over
  // unread.
  bool skipDoctype() {
    int brackets = 0;
    char quote = 0;
    for (p_ += 9; p_ < s_.size(); ++p_) {
      char c = s_[p_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        ++p_;
        return true;
      }
    }
    return bad("unterminated DOCTYPE");
  }

  // Bytes from 0x80 up are accepted, so UTF-8 names pass; besides these, only the listed ASCII
  // characters are allowed.
  static bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
  }

  // Reads a run of name characters at p_. An empty run means no name and fails without moving p_.
  bool name(std::string& out) {
    size_t b = p_;
    while (p_ < s_.size() && isNameChar(s_[p_])) ++p_;
    out.assign(s_.substr(b, p_ - b));
    return !out.empty();
  }

  // "<name attr='v' ...>" or "<name .../>"; attributes are skipped.
  bool startTag(std::string& tag, bool& empty) {
    // Returns false without a message, so the caller chooses the reason. "</" and "<!" are
    // excluded, so a close tag or declaration is never read as an element.
    if (!startsWith("<") || startsWith("</") || startsWith("<!")) return false;
    ++p_;
    if (!name(tag)) return false;
    for (;;) {
      while (p_ < s_.size() && isSpace(s_[p_])) ++p_;
      if (p_ >= s_.size()) return false;
      if (startsWith("/>")) {
        p_ += 2;
        empty = true;
        return true;
      }
      if (s_[p_] == '>') {
        ++p_;
        empty = false;
        return true;
      }
      std::string attribute;
      if (!name(attribute)) return false;
      while (p_ < s_.size() && isSpace(s_[p_])) ++p_;
      if (p_ >= s_.size() || s_[p_] != '=') return false;
      ++p_;
      while (p_ < s_.size() && isSpace(s_[p_])) ++p_;
      if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return false;
      // Attribute values are skipped to the matching quote with no entity handling, since their
      // content is never used.
      size_t close = s_.find(s_[p_], p_ + 1);
      if (close == std::string_view::npos) return false;
      p_ = close + 1;
    }
  }

  // Returns false without a message, so array and dict can probe for their closing tag before
  // reading a child.
  bool endTag(std::string_view tag) {
    if (!startsWith("</")) return false;
    p_ += 2;
    std::string n;
    if (!name(n) || n != tag) return false;
    while (p_ < s_.size() && isSpace(s_[p_])) ++p_;
    if (p_ >= s_.size() || s_[p_] != '>') return false;
    ++p_;
    return true;
  }

  // p_ sits on '&', and the ';' must come within 12 bytes. For example, "&#x10FFFF;" spans 9.
  bool entity(std::string& out) {
    size_t semi = s_.find(';', p_);
    if (semi == std::string_view::npos || semi - p_ > 12) return bad("bad entity reference");
    std::string_view ref = s_.substr(p_ + 1, semi - p_ - 1);
    p_ = semi + 1;
    if (ref == "lt") out += '<';
    else if (ref == "gt") out += '>';
    else if (ref == "amp") out += '&';
    else if (ref == "quot") out += '"';
    else if (ref == "apos") out += '\'';
    else if (ref.size() > 1 && ref[0] == '#') {
      // Decimal "&#65;" and hex "&#x41;" both append 'A' as UTF-8. Values above 0x10FFFF and
      // surrogates are rejected because they have no UTF-8 form.
      const bool hex = ref[1] == 'x' || ref[1] == 'X';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      uint32_t cp = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || cp > 0x10FFFF ||
          (cp >= 0xD800 && cp <= 0xDFFF)) {
        return bad("bad character reference");
      }
      utf16::appendUtf8(out, cp);
    } else {
      return bad("unknown entity");
    }
    return true;
  }

  // Character data up to the next element tag: entities resolved, CDATA taken as is, comments
  // dropped, line ends normalised to LF.
  bool text(std::string& out) {
    // Stops at the first '<' that starts neither a comment nor CDATA, leaving p_ on it for the
    // caller's tag check.
    while (p_ < s_.size()) {
      char c = s_[p_];
      if (c == '<') {
        if (startsWith("<!--")) {
          if (!skipPast("-->")) return false;
        } else if (startsWith("<![CDATA[")) {
          size_t b = p_ + 9;
          if (!skipPast("]]>")) return false;
          // p_ is now just past "]]>", so the CDATA body runs from b to p_ - 3. It is appended
          // without entity or line-end processing.
          out.append(s_.substr(b, p_ - 3 - b));
        } else {
          break;
        }
      } else if (c == '&') {
        if (!entity(out)) return false;
      } else if (c == '\r') {
        // A lone CR and a CRLF pair both become one LF.
        out += '\n';
        ++p_;
        if (p_ < s_.size() && s_[p_] == '\n') ++p_;
      } else {
        out += c;
        ++p_;
      }
    }
    // Reaching the end of input before any tag means the element was never closed.
    if (p_ >= s_.size()) return bad("unterminated element");
    // The check runs after entities are resolved, so literal bytes and character references are
    // validated together.
    if (!utf16::isValidUtf8(out)) return bad("text is not UTF-8");
    return true;
  }

  // The text of a leaf element whose start tag has been read.
  bool leaf(std::string_view tag, bool empty, std::string& out) {
    // An empty element such as "<string/>" yields empty text.
    if (empty) return true;
    if (!text(out)) return false;
    // Anything but the matching close tag lands here, including a child element or a mismatched
    // close.
    if (!endTag(tag)) return bad("<" + std::string(tag) + "> holds an element");
    return true;
  }

  // Each value costs kValueCost plus its decoded bytes. A failed take leaves the budget at zero,
  // so every later charge fails too.
  bool charge(size_t bytes) {
    if (budget_.take(kValueCost) && budget_.take(bytes)) return true;
    return bad("property list expands beyond the decoded-size limit");
  }

  Value value(const std::string& tag, bool empty, size_t depth) {
    // The fixed cost is charged for every element, containers and scalars alike, before it is
    // parsed.
    if (!charge(0)) return Value();
    if (tag == "dict" || tag == "array") {
      // Same depth rule as the writer: the root container is at 0 and its children at 1.
      if (depth + 1 > limits_.maxDepth) return fail("property list nests deeper than the limit");
      return tag == "dict" ? dict(empty, depth + 1) : array(empty, depth + 1);
    }
    std::string body;
    if (!leaf(tag, empty, body)) return Value();
    if (tag == "string") {
      // Strings are charged by decoded length, and data below by decoded byte count, so
      // entity-heavy or Base64 input is measured by what it produces.
      if (!charge(body.size())) return Value();
      return Value(std::move(body));
    }
    if (tag == "integer") {
      Value out;
      if (!parseInteger(body, out)) return fail("bad integer");
      return out;
    }
    if (tag == "real") {
      double d;
      if (!parseReal(body, d)) return fail("bad real");
      return Value(d);
    }
    if (tag == "true" || tag == "false") {
      // Both <true/> and an explicit pair with only whitespace inside are accepted.
      if (!trim(body).empty()) return fail("boolean element holds text");
      return Value(tag == "true");
    }
    if (tag == "date") {
      Date d;
      if (!parseDate(trim(body), d)) return fail("bad date");
      return Value(d);
    }
    if (tag == "data") {
      Data bytes;
      if (!base64Decode(body, bytes)) return fail("bad Base64 data");
      if (!charge(bytes.size())) return Value();
      return Value(std::move(bytes));
    }
    return fail("unknown element <" + tag + ">");
  }

  Value array(bool empty, size_t depth) {
    Array a;
    if (empty) return Value(std::move(a));
    for (;;) {
      if (!skipMisc(false)) return Value();
      // The close tag is tried first; if it is absent, the next item must be a child element.
      if (endTag("array")) return Value(std::move(a));
      std::string tag;
      bool childEmpty;
      if (!startTag(tag, childEmpty)) return fail("bad element in array");
      Value v = value(tag, childEmpty, depth);
      if (v.isNil()) return Value();
      a.push_back(std::move(v));
    }
  }

  Value dict(bool empty, size_t depth) {
    Dictionary d;
    if (empty) return Value(std::move(d));
    for (;;) {
      if (!skipMisc(false)) return Value();
      if (endTag("dict")) break;
      std::string tag;
      bool childEmpty;
      // Each entry is a <key> followed by exactly one value element, with only whitespace,
      // comments or processing instructions between them.
      if (!startTag(tag, childEmpty) || tag != "key") return fail("dictionary entry without a key");
      std::string key;
      if (!leaf("key", childEmpty, key) || !charge(key.size())) return Value();
      if (!skipMisc(false)) return Value();
      if (!startTag(tag, childEmpty)) return fail("dictionary key without a value");
      Value v = value(tag, childEmpty, depth);
      if (v.isNil()) return Value();
      // Keys become string Values, and their length was charged to the budget above.
      d.set(Value(std::move(key)), std::move(v));
    }
    // {"CF$UID": n} is how XML lists write a keyed archive's object reference.
    if (d.size() == 1) {
      // A dictionary whose only entry is "CF$UID", holding a UInt or a non-negative Int, becomes a
      // UID, matching what the writer emits for objects. Anything else stays a plain dictionary.
      const Value* uid = d.find(Value("CF$UID"));
      if (uid && uid->isInteger() && !(uid->isInt() && *uid->asInt() < 0)) return UID::make(uid->uint64Value());
    }
    return Value(std::move(d));
  }

  std::string_view s_;
  // Offset of the next unread byte in s_; it is also the position reported in failure messages.
  size_t p_ = 0;
  const PropertyListLimits& limits_;
  Budget budget_;
  std::string& failure_;
};

}  // namespace

// Tries precisions 1 through 17 and stops at the first text that reads back as d, since 17
// significant digits always round-trip a double. For 100.0, "%.1g" already gives "1e+02", which is
// returned.
std::string formatReal(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  char buf[40];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    double back = 0;
    std::from_chars(buf, buf + std::strlen(buf), back);
    if (back == d) break;
  }
  return buf;
}

Value readXml(const Data& data, const PropertyListLimits& limits, std::string& failure) {
  // A byte-order mark announces UTF-16, which other writers use; the reader itself reads UTF-8.
  const bool littleEndian = data.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE;
  const bool bigEndian = data.size() >= 2 && data[0] == 0xFE && data[1] == 0xFF;
  if (!littleEndian && !bigEndian) return XmlReader(data, limits, failure).read();
  // Whole 16-bit code units must follow the two-byte mark, so an odd total length cannot be
  // converted.
  if (data.size() % 2 != 0) {
    failure = "UTF-16 text of an odd number of bytes";
    return Value();
  }
  // The mark is dropped, so the reader sees plain UTF-8. Its error offsets and budget then refer
  // to the converted text, not the input.
  std::u16string units((data.size() - 2) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const uint8_t a = data[2 + 2 * i], b = data[3 + 2 * i];
    // Each pair is assembled in the byte order the mark names.
    units[i] = static_cast<char16_t>(littleEndian ? (b << 8 | a) : (a << 8 | b));
  }
  const std::string text = utf16::toUtf8(units);
  return XmlReader(Data(text.begin(), text.end()), limits, failure).read();
}

std::optional<Data> writeXml(const Value& plist, const PropertyListLimits& limits, std::string& failure) {
  // The writer is a temporary; the returned Data holds its own copy of the text.
  return XmlWriter(limits, failure).write(plist);
}

}  // namespace ns::plist_detail
