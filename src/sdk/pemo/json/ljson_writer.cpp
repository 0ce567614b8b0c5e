// The writer: one pass over the value tree into a growing string, given up whole on the first
// failure.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/foundation/decimal_number.h"
#include "platform/foundation/utf16.h"
#include "src/sdk/pemo/json/ljson.h"

namespace ljson {

namespace {

// Selector that an object outside the JSON kinds answers to supply a replacement value;
// appendProxy and writeObject both test it with respondsTo before performing it.
constexpr const char* kProxySelector = "proxyForJson";

// The platform class a value stands for, as the codec's messages name it.
std::string className(const ns::Value& value) {
  return ns::platformClassName(value, "(null)");
}

// Only the quote, the backslash and control bytes below 0x20 are escaped; bytes of 0x80 and above
// pass through, so multibyte UTF-8 sequences stay whole.
bool needsEscape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// Holds the output buffer, the shared State (which tracks container depth and collects errors) and
// the options. Container nesting is counted in state_.depth through enterContainer, while proxy
// chains are counted separately in proxyDepth_.
class Appender {
 public:
  Appender(State& state, WriteOptions options) : state_(state), options_(options) { out_.reserve(128); }

  std::string& text() { return out_; }

  // Each branch either appends text and returns true, or records an error in the State and returns
  // false. Every caller stops at the first false, and writeFragment then drops the partly built
  // text.
  bool appendValue(const ns::Value& value) {
    switch (value.kind()) {
      case ns::Value::Kind::Dictionary: return appendDictionary(*value.asDictionary());
      case ns::Value::Kind::Array: return appendArray(*value.asArray());
      case ns::Value::Kind::String: return appendString(*value.asString());
      case ns::Value::Kind::Bool: out_ += *value.asBool() ? "true" : "false"; return true;
      case ns::Value::Kind::Int:
      case ns::Value::Kind::UInt: {
        // 24 bytes fit the longest decimal forms: 20 digits for the largest unsigned 64-bit value,
        // or a sign plus 19 digits for the smallest signed one. So to_chars cannot run out of room
        // here.
        char buf[24];
        auto r = value.isInt() ? std::to_chars(buf, buf + sizeof buf, *value.asInt())
                               : std::to_chars(buf, buf + sizeof buf, *value.asUInt());
        out_.append(buf, r.ptr);
        return true;
      }
      case ns::Value::Kind::Double: {
        // Infinity and NaN have no JSON form.
        auto text = ns::DecimalNumber::plainString(*value.asDouble());
        // When plainString yields no text, the write fails with code 1, and the message names the
        // value's platform class.
        if (!text) return unsupported(value);
        out_ += *text;
        return true;
      }
      case ns::Value::Kind::Null: out_ += "null"; return true;
      case ns::Value::Kind::Object: {
        const auto& object = *value.asObject();
        // A decimal number is written through its own string form, and this check runs before the
        // proxy test. So a decimal is never asked for a proxy.
        if (auto decimal = std::dynamic_pointer_cast<ns::DecimalNumber>(object)) {
          out_ += decimal->stringValue();
          return true;
        }
        if (object->respondsTo(kProxySelector)) return appendProxy(*object);
        return unsupported(value);
      }
      default: return unsupported(value);
    }
  }

 private:
  bool fail(unsigned code, std::string text) {
    state_.addErrorWithCode(code, std::move(text));
    return false;
  }
  bool unsupported(const ns::Value& value) {
    return fail(1, "JSON serialisation not supported for " + className(value));
  }

  // A proxy may answer with itself or with another proxy; the chain counts as nesting, so it
  // cannot recurse without end.
  bool appendProxy(ns::Object& object) {
    // The counter goes up before the check. With a ceiling of N, the (N+1)th proxy nested inside
    // proxies fails with code 7. A proxy that answers with a container also counts toward
    // state_.depth.
    if (++proxyDepth_ > kDepthCeiling) return fail(7, "Nested too deep");
    const ns::Value proxy = object.perform(kProxySelector);
    const bool ok = appendValue(proxy);
    --proxyDepth_;
    return ok;
  }

  // Reads state_.depth at the moment of the call. Elements are indented after enterContainer, so
  // an element at depth d gets 2d spaces. The closing bracket comes after leaveContainer and sits
  // one level out. Example: [1] written human-readable becomes "[", newline, two spaces and 1,
  // newline, "]".
  void indent() {
    out_ += '\n';
    out_.append(2 * static_cast<size_t>(state_.depth), ' ');
  }

  bool appendArray(const ns::Array& array) {
    // enterContainer raises the depth and fails with code 7 past maxDepth (when it is nonzero) or
    // past kDepthCeiling. In that case nothing is appended, not even the bracket.
    if (!state_.enterContainer()) return false;
    out_ += '[';
    for (size_t i = 0; i < array.size(); ++i) {
      if (i > 0) out_ += ',';
      if (options_.humanReadable) indent();
      if (!appendValue(array[i])) return false;
    }
    state_.leaveContainer();
    // An empty array stays "[]", with no line break even when human-readable.
    if (options_.humanReadable && !array.empty()) indent();
    out_ += ']';
    return true;
  }

  bool appendDictionary(const ns::Dictionary& dictionary) {
    if (!state_.enterContainer()) return false;
    out_ += '{';
    // Pointers to the entries are collected so that sorting reorders only the pointers and leaves
    // the dictionary untouched.
    std::vector<const ns::Dictionary::Entry*> entries;
    entries.reserve(dictionary.size());
    for (const auto& entry : dictionary) entries.push_back(&entry);
    if (options_.sortKeys) sortByKey(entries);
    bool first = true;
    for (const auto* entry : entries) {
      if (!first) out_ += ',';
      first = false;
      if (options_.humanReadable) indent();
      const std::string* key = entry->first.asString();
      // A key that is not a string fails with code 1. With sortKeys on, such keys are ordered
      // first, so no string key has been written before the failure.
      if (!key) return fail(1, "JSON object key must be string");
      if (!appendString(*key)) return false;
      out_ += options_.humanReadable ? " : " : ":";
      // This pushes a second code-1 error on top of the value's own error, whatever that error was
      // (including code 7). The trace then ends with the key's message, and it links back to the
      // cause.
      if (!appendValue(entry->second)) return fail(1, "Unsupported value for key " + *key + " in object");
    }
    state_.leaveContainer();
    if (options_.humanReadable && !dictionary.empty()) indent();
    out_ += '}';
    return true;
  }

  // Ascending in UTF-16 code units, as the platform's strings compare. A key that is not a string
  // comes first, so the write fails on it before anything else.
  static void sortByKey(std::vector<const ns::Dictionary::Entry*>& entries) {
    // Each key is converted to UTF-16 once rather than on every comparison. A key that is not a
    // string gets an empty sort key, but the comparator orders it by kind first anyway.
    std::vector<std::pair<std::u16string, const ns::Dictionary::Entry*>> keyed;
    keyed.reserve(entries.size());
    for (const auto* entry : entries) {
      const std::string* key = entry->first.asString();
      keyed.emplace_back(key ? ns::utf16::fromUtf8(*key) : std::u16string(), entry);
    }
    // The stable sort keeps dictionary iteration order among equal keys, which includes all the
    // keys that are not strings.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      const bool aString = a.second->first.isString(), bString = b.second->first.isString();
      if (aString != bString) return !aString;
      // Comparing code units can differ from comparing UTF-8 bytes. U+FF61 is the single unit
      // 0xFF61, while an emoji such as U+1F600 starts with the surrogate 0xD83D, so the emoji
      // sorts first here even though its UTF-8 bytes (F0…) are greater than EF….
      return a.first < b.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i) entries[i] = keyed[i].second;
  }

  bool appendString(std::string_view s) {
    // A string that is not UTF-8 has no JSON form.
    if (!ns::utf16::isValidUtf8(s)) return fail(1, "JSON serialisation not supported for NSString");
    out_ += '"';
    // Fast path: when no byte needs escaping, the whole view is appended in one step.
    if (std::none_of(s.begin(), s.end(), [](char c) { return needsEscape(static_cast<unsigned char>(c)); })) {
      out_ += s;
    } else {
      for (char c : s) {
        switch (c) {
          case '"': out_ += "\\\""; break;
          case '\\': out_ += "\\\\"; break;
          case '\t': out_ += "\\t"; break;
          case '\n': out_ += "\\n"; break;
          case '\r': out_ += "\\r"; break;
          case '\b': out_ += "\\b"; break;
          case '\f': out_ += "\\f"; break;
          default:
            if (static_cast<unsigned char>(c) < 0x20) {
              char buf[8];
              std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
              out_ += buf;
            } else {
              out_ += c;  // the solidus and every non-ASCII character as they are
            }
        }
      }
    }
    out_ += '"';
    return true;
  }

  State& state_;
  WriteOptions options_;
  std::string out_;
  // Counts only proxies nested inside proxies; container depth lives in the State.
  uint32_t proxyDepth_ = 0;
};

}  // namespace

// Clears the error trace and resets the depth so every write starts fresh. Any kind of value is
// accepted at the top level, scalars included. On failure it returns nullopt, and the State's
// trace holds the errors.
std::optional<std::string> writeFragment(State& state, const ns::Value& value, WriteOptions options) {
  state.clearErrorTrace();
  state.depth = 0;
  Appender appender(state, options);
  if (!appender.appendValue(value)) return std::nullopt;
  return std::move(appender.text());
}

std::optional<std::string> writeObject(State& state, const ns::Value& value, WriteOptions options) {
  const ns::Value* current = &value;
  ns::Value proxied;
  // Follows at most kDepthCeiling+1 proxy hops looking for an array or dictionary. A longer chain,
  // or a value that is neither a container nor a proxy, ends in code 4.
  for (uint32_t hops = 0; hops <= kDepthCeiling; ++hops) {
    if (current->isDictionary() || current->isArray()) {
      auto text = writeFragment(state, *current, options);
      // Written directly, the failure keeps its own trace; through a proxy, it becomes code 4.
      if (text || hops == 0) return text;
      break;
    }
    const auto* object = current->asObject();
    if (!object || !(*object)->respondsTo(kProxySelector)) break;
    // The next value is computed through current, which may point into proxied. It has to be held
    // in a temporary before proxied is overwritten.
    ns::Value next = (*object)->perform(kProxySelector);
    proxied = std::move(next);
    current = &proxied;
  }
  // Clearing the trace first leaves code 4 as the only error, dropping any errors from writing the
  // proxied value.
  state.clearErrorTrace();
  state.addErrorWithCode(4, "Not valid type for JSON");
  return std::nullopt;
}

}  // namespace ljson
