// The JSON writer: one pass over the value tree into a growing output string, discarded whole on
// the first failure.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/utf16.h"
#include "src/json/json_codec.h"
#include "src/json/json_internal.h"

namespace jc {

std::string className(const ns::Value& value) {
  return ns::platformClassName(value, "NULL");
}

namespace {

using detail::formatMessage;

// Reported when a string's non-ASCII bytes do not form a sequence that checkSequence accepts,
// whatever the escape options are.
constexpr const char* kConversionFailed = "An error occurred converting the contents of a NSString to UTF8.";

// The eight kinds that writeValue handles itself. A formatter's replacement must be one of them,
// so writeUnsupported never hands a replacement straight back to the formatter.
bool isSupported(const ns::Value& v) {
  switch (v.kind()) {
    case ns::Value::Kind::Null:
    case ns::Value::Kind::Bool:
    case ns::Value::Kind::Int:
    case ns::Value::Kind::UInt:
    case ns::Value::Kind::Double:
    case ns::Value::Kind::String:
    case ns::Value::Kind::Array:
    case ns::Value::Kind::Dictionary: return true;
    default: return false;
  }
}

// Where a code point falls in UTF-16 code-unit order: below U+D800 as itself, then everything
// above U+FFFF (written with surrogates D800-DFFF), then U+E000-U+FFFF.
uint32_t utf16Rank(char32_t cp) {
  // Moving U+E000-U+FFFF above U+10FFFF makes them rank after supplementary code points, just as
  // their single code unit sorts after a surrogate. Example: U+FF01 ranks 0x20FF01, above U+1F600
  // at 0x1F600, even though its UTF-8 lead byte EF is below F0.
  if (cp >= 0xE000 && cp <= 0xFFFF) return cp + 0x200000;
  return cp;
}

// Ascending order of keys as the platform compares strings: by UTF-16 code units.
bool keyLess(const std::string& a, const std::string& b) {
  // Bytes are compared first. A key that is a prefix of the other sorts first, so "ab" precedes
  // "abc".
  size_t n = std::min(a.size(), b.size()), i = 0;
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) return a.size() < b.size();
  // Both differ inside the same code point; compare the whole code points.
  while (i > 0 && (static_cast<uint8_t>(a[i]) & 0xC0) == 0x80) --i;
  size_t pa = i, pb = i;
  // Both keys are decoded from that shared start and their code points ranked. This gives UTF-16
  // order where byte order differs: U+FF01 against U+1F600 compares 0x20FF01 with 0x1F600, so the
  // U+1F600 key sorts first.
  char32_t ca = ns::utf16::decodeOne(a, pa), cb = ns::utf16::decodeOne(b, pb);
  return utf16Rank(ca) < utf16Rank(cb);
}

// Bytes that a string cannot copy through unchanged.
struct EscapeTable {
  // Indexed by byte; a set entry ends writeString's copied run. Every byte from 0x80 up is set so
  // that multi-byte sequences get validated, and '/' is set so that EscapeSlashes can be applied.
  bool special[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) special[c] = true;
    for (int c = 0x80; c < 256; ++c) special[c] = true;
    special[static_cast<int>('"')] = true;
    special[static_cast<int>('\\')] = true;
    special[static_cast<int>('/')] = true;
  }
};
constexpr EscapeTable kEscapes;

// Holds, for one serialize call, the output being built, the first failure message and the current
// indent level. Each write method returns false on failure, and its callers return at once.
class Writer {
 public:
  Writer(unsigned options, const UnsupportedFormatter& formatter) : options_(options), formatter_(formatter) {}

  bool writeRoot(const Root& root, unsigned encodeOption);
  std::string& output() { return out_; }
  const std::string& message() const { return message_; }

 private:
  // Only the first failure's message is kept.
  bool fail(std::string message) {
    if (message_.empty()) message_ = std::move(message);
    return false;
  }
  bool pretty() const { return (options_ & JCSerializeOption::PrettyPrint) != 0; }
  // Pretty output starts each element on its own line, indented two spaces per open collection.
  void indent() {
    out_.push_back('\n');
    out_.append(static_cast<size_t>(indent_) * 2, ' ');
  }
  void open(char c) {
    out_.push_back(c);
    if (pretty()) {
      ++indent_;
      indent();
    }
  }
  void comma() {
    out_.push_back(',');
    if (pretty()) indent();
  }
  // The level drops before the line break so the closer lines up with the line that opened the
  // collection.
  void close(char c) {
    if (pretty()) {
      --indent_;
      indent();
    }
    out_.push_back(c);
  }

  bool writeValue(const ns::Value& v, int depth);
  bool writeString(const std::string& s, bool quotes);
  bool writeArray(const ns::Array& a, int depth);
  bool writeDictionary(const ns::Dictionary& d, int depth);
  bool writeUnsupported(const ns::Value& v, int depth);
  // "\u" and four lower-case hexadecimal digits.
  void writeEscape(uint32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char text[6] = {'\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15],
                          kHex[unit & 15]};
    out_.append(text, 6);
  }

  unsigned options_;
  const UnsupportedFormatter& formatter_;
  std::string out_;
  std::string message_;
  int indent_ = 0;
};

bool Writer::writeRoot(const Root& root, unsigned encodeOption) {
  // With no value set, the root is taken as an array, a dictionary or else a string, by which
  // member of Root is set. The kind only chooses the checks below and the class named in their
  // messages.
  ns::Value::Kind kind = root.value()        ? root.value()->kind()
                         : root.array()      ? ns::Value::Kind::Array
                         : root.dictionary() ? ns::Value::Kind::Dictionary
                                             : ns::Value::Kind::String;
  auto rootClass = [&] {
    if (root.value()) return className(*root.value());
    return std::string(kind == ns::Value::Kind::Array ? "NSArray"
                       : kind == ns::Value::Kind::Dictionary ? "NSDictionary"
                                                             : "NSString");
  };
  // The root-kind flags fail before anything is written and name the class found, for example a
  // number passed where CollectionObj asks for an array or dictionary.
  if ((encodeOption & JCEncodeOption::CollectionObj) && kind != ns::Value::Kind::Array &&
      kind != ns::Value::Kind::Dictionary) {
    return fail(formatMessage("Unable to serialize object class %s, expected a NSArray or NSDictionary.",
                              rootClass().c_str()));
  }
  if ((encodeOption & JCEncodeOption::StringObj) && kind != ns::Value::Kind::String) {
    return fail(formatMessage("Unable to serialize object class %s, expected a NSString.", rootClass().c_str()));
  }
  // Quotes can be dropped only for a root string; strings inside collections always keep them.
  bool quotes = (encodeOption & JCEncodeOption::StringObjTrimQuotes) == 0;
  // Collections written directly start at depth 1. writeValue gives them the same depth from a
  // value root at 0, so the nesting limit counts alike on both paths.
  if (root.array()) return writeArray(*root.array(), 1);
  if (root.dictionary()) return writeDictionary(*root.dictionary(), 1);
  if (root.string()) return writeString(*root.string(), quotes);
  // A value holding a string goes through writeString here, so StringObjTrimQuotes applies to it
  // too.
  if (kind == ns::Value::Kind::String) return writeString(*root.value()->asString(), quotes);
  return writeValue(*root.value(), 0);
}

bool Writer::writeValue(const ns::Value& v, int depth) {
  switch (v.kind()) {
    case ns::Value::Kind::String: return writeString(*v.asString(), true);
    case ns::Value::Kind::Bool: out_.append(*v.asBool() ? "true" : "false"); return true;
    case ns::Value::Kind::Int:
    case ns::Value::Kind::UInt: {
      // 24 bytes hold the widest 64-bit integer: 20 digits plus a sign.
      char buf[24];
      auto r = v.isInt() ? std::to_chars(buf, buf + sizeof buf, *v.asInt())
                         : std::to_chars(buf, buf + sizeof buf, *v.asUInt());
      out_.append(buf, r.ptr);
      return true;
    }
    case ns::Value::Kind::Double: {
      double d = *v.asDouble();
      if (!std::isfinite(d)) {
        return fail("Floating point values must be finite.  JSON does not support NaN or Infinity.");
      }
      char buf[32];
      // The shortest form would be nicer, but readers may compare texts: keep 17 significant digits.
      auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17);
      out_.append(buf, r.ptr);
      return true;
    }
    case ns::Value::Kind::Null: out_.append("null"); return true;
    case ns::Value::Kind::Array: return writeArray(*v.asArray(), depth + 1);
    case ns::Value::Kind::Dictionary: return writeDictionary(*v.asDictionary(), depth + 1);
    // Every other kind goes to the formatter at the same depth.
    default: return writeUnsupported(v, depth);
  }
}

bool Writer::writeUnsupported(const ns::Value& v, int depth) {
  // With neither a block nor a delegate, an unsupported value fails the whole write.
  if (!formatter_.block && !formatter_.delegate) {
    return fail(formatMessage("Unable to serialize object class %s.", className(v).c_str()));
  }
  // The block is used when both are set. The delegate's method gets the value as a one-element
  // argument array.
  ns::Value replacement =
      formatter_.block ? formatter_.block(v) : formatter_.delegate->perform(formatter_.selector, ns::Array{v});
  // The replacement must itself be a supported kind. A replacement collection is written through
  // writeValue, so its own unsupported elements go through the formatter again.
  if (!isSupported(replacement)) {
    return fail(formatMessage("Unable to serialize object class %s that was returned by the unsupported class "
                              "formatter.  Original object class was %s.",
                              className(replacement).c_str(), className(v).c_str()));
  }
  return writeValue(replacement, depth);
}

bool Writer::writeString(const std::string& s, bool quotes) {
  const bool escapeSlashes = (options_ & JCSerializeOption::EscapeSlashes) != 0;
  const bool escapeNonAscii = (options_ & JCSerializeOption::EscapeNonASCII) != 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const size_t n = s.size();
  // Room for the bytes plus two quotes; escapes can still make the string grow.
  out_.reserve(out_.size() + n + 2);
  if (quotes) out_.push_back('"');
  size_t i = 0;
  while (i < n) {
    size_t run = i;
    while (run < n && !kEscapes.special[p[run]]) ++run;
    out_.append(s, i, run - i);
    i = run;
    if (i >= n) break;
    uint8_t c = p[i];
    if (c >= 0x80) {
      char32_t cp;
      size_t length;
      // Every non-ASCII sequence is validated, even when it is copied unchanged. Noncharacters are
      // let through; anything else that checkSequence rejects fails the whole write.
      if (detail::checkSequence(p + i, n - i, cp, length, /*allowNoncharacters=*/true) != detail::Utf8Check::Ok) {
        return fail(kConversionFailed);
      }
      if (!escapeNonAscii) {
        out_.append(s, i, length);
      } else if (detail::isIllegalCodePoint(cp)) {
        return fail("Error converting UTF8.");
      } else if (cp < 0x10000) {
        writeEscape(cp);
      } else {
        writeEscape(0xD800 + ((cp - 0x10000) >> 10));
        writeEscape(0xDC00 + (cp & 0x3FF));
      }
      i += length;
      continue;
    }
    switch (c) {
      case '"': out_.append("\\\""); break;
      case '\\': out_.append("\\\\"); break;
      // '/' is escaped only with EscapeSlashes.
      case '/': out_.append(escapeSlashes ? "\\/" : "/"); break;
      case '\b': out_.append("\\b"); break;
      case '\t': out_.append("\\t"); break;
      case '\n': out_.append("\\n"); break;
      case '\f': out_.append("\\f"); break;
      case '\r': out_.append("\\r"); break;
      default: writeEscape(c); break;
    }
    ++i;
  }
  if (quotes) out_.push_back('"');
  return true;
}

bool Writer::writeArray(const ns::Array& a, int depth) {
  // Depth counts open collections. Past kMaximumDepth the write fails before this one is opened.
  if (depth > kMaximumDepth) return fail("Maximum nesting depth of 512 exceeded.");
  open('[');
  for (size_t i = 0; i < a.size(); ++i) {
    if (i > 0) comma();
    if (!writeValue(a[i], depth)) return false;
  }
  close(']');
  return true;
}

bool Writer::writeDictionary(const ns::Dictionary& d, int depth) {
  if (depth > kMaximumDepth) return fail("Maximum nesting depth of 512 exceeded.");
  const char* separator = pretty() ? ": " : ":";
  open('{');
  // Compact output keeps the dictionary's own iteration order.
  if (!pretty()) {
    bool first = true;
    for (const auto& [key, value] : d) {
      if (!key.isString()) return fail("Key must be a string object.");
      if (!first) comma();
      first = false;
      if (!writeString(*key.asString(), true)) return false;
      out_.append(separator);
      if (!writeValue(value, depth)) return false;
    }
  } else {
    // Pretty output sorts pointers to the entries with keyLess, so key order follows UTF-16
    // comparison. Every key is checked to be a string before any pair is written.
    std::vector<const ns::Dictionary::Entry*> entries;
    entries.reserve(d.size());
    for (const auto& entry : d) {
      if (!entry.first.isString()) return fail("Key must be a string object.");
      entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(), [](const ns::Dictionary::Entry* a, const ns::Dictionary::Entry* b) {
      return keyLess(*a->first.asString(), *b->first.asString());
    });
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) comma();
      if (!writeString(*entries[i]->first.asString(), true)) return false;
      out_.append(separator);
      if (!writeValue(entries[i]->second, depth)) return false;
    }
  }
  close('}');
  return true;
}

}  // namespace

std::optional<std::string> serialize(Root root, unsigned options, unsigned encodeOption,
                                     const UnsupportedFormatter& formatter, ns::ErrorPtr* error,
                                     const ErrorNames& names) {
  // The delegate is checked before anything is written, and only when one is given, so block-only
  // formatters skip this. A bad pairing throws instead of returning an error.
  if (formatter.delegate) {
    if (formatter.selector.empty()) {
      throw std::invalid_argument("The delegate argument is not NULL, but the selector argument is NULL.");
    }
    if (!formatter.delegate->respondsTo(formatter.selector)) {
      throw std::invalid_argument(
          "The serializeUnsupportedClassesUsingDelegate: delegate does not respond to the selector argument.");
    }
  }
  // Cleared up front so that the caller sees null after a success.
  if (error) *error = nullptr;
  Writer writer(options, formatter);
  // The low three bits choose the output form. Any value other than AsData or AsString fails
  // without writing anything.
  unsigned as = encodeOption & 7;
  bool ok = (as == JCEncodeOption::AsData || as == JCEncodeOption::AsString)
                ? writer.writeRoot(root, encodeOption)
                : false;
  // On success the output is moved out. On failure it is dropped, and only the message reaches the
  // error.
  if (ok) return std::move(writer.output());
  if (error) {
    std::string message = as == JCEncodeOption::AsData || as == JCEncodeOption::AsString ? writer.message()
                                                                                          : "Unknown encode as type.";
    *error = ns::Error::make(names.domain, kErrorCode, ns::Dictionary{{ns::kLocalizedDescriptionKey, message}});
  }
  return std::nullopt;
}

}  // namespace jc
