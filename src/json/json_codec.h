// The JSON codec's engine: one strict UTF-8 parser and one writer, shared by every named entry
// point of the system (the application's JSONDecoder / JCSerializer and their category functions,
// and the SDK codec that wraps the same engine under its own names and error domain).
//
// Values are ns::Value trees. Decoding keeps the kind of each number (signed, unsigned, double),
// and dictionaries keep the order of the input (a repeated key keeps its first place and its last
// value). Encoding follows the dictionary's own order, or sorted keys when pretty printing.
//
// Every function here is reentrant: it keeps its state on the caller's stack (the parser also
// reuses a scratch area of its thread, which a nested call does not share), so any thread may
// call it. Failures never throw: the result is empty and, when the caller passed a place for it,
// an ns::Error is stored there. Only misuse of the interface (parse options above 15, a delegate
// without a usable selector) throws, std::invalid_argument with the message the codec defines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

// Parse options, a bit set; values above 15 are refused.
namespace JCParseOption {
inline constexpr unsigned Strict = 0;
// /* block */ and // line comments count as white space.
inline constexpr unsigned AllowComments = 1;
// U+2028, U+2029 and U+0085 count as line breaks between tokens.
inline constexpr unsigned UnicodeLineBreaks = 2;
// Invalid UTF-8 and invalid or unpaired \u escapes become U+FFFD instead of failing.
inline constexpr unsigned ReplaceInvalidUnicode = 4;
// Text after the top-level value is ignored instead of failing.
inline constexpr unsigned AllowTrailingText = 8;
inline constexpr unsigned Valid = 15;
}  // namespace JCParseOption

// Serialize options, a bit set; unknown bits have no effect.
namespace JCSerializeOption {
inline constexpr unsigned None = 0;
// Line breaks, two-space indentation and dictionary keys in ascending order.
inline constexpr unsigned PrettyPrint = 1;
// Every character from U+0080 as a \u escape (surrogate pairs above U+FFFF).
inline constexpr unsigned EscapeNonASCII = 2;
// "/" as backslash-slash.
inline constexpr unsigned EscapeSlashes = 16;
}  // namespace JCSerializeOption

// What an encode returns and what its root must be. The low three bits must be AsData or AsString.
namespace JCEncodeOption {
inline constexpr unsigned AsData = 1;
inline constexpr unsigned AsString = 2;
inline constexpr unsigned CollectionObj = 8;         // the root must be an array or a dictionary
inline constexpr unsigned StringObj = 16;            // the root must be a string
inline constexpr unsigned StringObjTrimQuotes = 32;  // a root string is written without its quotes
}  // namespace JCEncodeOption

namespace jc {

// The names under which a codec reports its errors: the application codec and the SDK codec share
// the engine and differ only here.
struct ErrorNames {
  const char* domain;
  const char* atIndexKey;
  const char* lineNumberKey;
};
inline constexpr ErrorNames kApplicationErrorNames{"JCErrorDomain", "JCAtIndexKey", "JCLineNumberKey"};

// Code of every codec error.
inline constexpr int64_t kErrorCode = -1;
// Nesting deeper than this fails the parse (and the encode) instead of exhausting the stack.
inline constexpr int kMaximumDepth = 512;

// Parses UTF-8 JSON text whose top-level value is an array or a dictionary. On failure the result
// is nil and *error (when error is not null) gets the first failure of the parse, with its message,
// the byte index and the line number (from 1) where it was found. Throws std::invalid_argument
// "Invalid parse options." for options above 15.
ns::Value parse(std::string_view utf8, unsigned options, ns::ErrorPtr* error,
                const ErrorNames& names = kApplicationErrorNames);

// Stand-in for values the writer cannot represent (data, dates, objects, nil). The block receives
// the unsupported value and returns its replacement (nil for none).
using UnsupportedBlock = std::function<ns::Value(const ns::Value& unsupported)>;

// Where replacements for unsupported values come from: a block, or a delegate's named method
// (called with the value as its one argument). The delegate is held for the one call.
struct UnsupportedFormatter {
  UnsupportedBlock block;
  std::shared_ptr<ns::Object> delegate;
  std::string selector;  // empty: none
};

// The root of an encode, referred to without copying: any value, or an array, dictionary or string
// that the caller holds outside an ns::Value.
class Root {
 public:
  Root(const ns::Value& v) : value_(&v) {}
  Root(const ns::Array& a) : array_(&a) {}
  Root(const ns::Dictionary& d) : dictionary_(&d) {}
  Root(const std::string& s) : string_(&s) {}

  const ns::Value* value() const { return value_; }
  const ns::Array* array() const { return array_; }
  const ns::Dictionary* dictionary() const { return dictionary_; }
  const std::string* string() const { return string_; }

 private:
  const ns::Value* value_ = nullptr;
  const ns::Array* array_ = nullptr;
  const ns::Dictionary* dictionary_ = nullptr;
  const std::string* string_ = nullptr;
};

// Writes root as UTF-8 JSON text. encodeOption's CollectionObj / StringObj bits check the root's
// kind and StringObjTrimQuotes drops a root string's quotes; its AsData / AsString bits are only
// checked here (the caller picks the result type). On failure the result is empty and *error gets
// the first failure. Throws std::invalid_argument when the formatter has a delegate but no
// selector, or a delegate that does not respond to its selector.
std::optional<std::string> serialize(Root root, unsigned options, unsigned encodeOption,
                                     const UnsupportedFormatter& formatter, ns::ErrorPtr* error,
                                     const ErrorNames& names = kApplicationErrorNames);

// The platform class name that messages use for a value's kind ("NSString", "NSNumber", ...; the
// object's own class name for objects; "NULL" for nil).
std::string className(const ns::Value& value);

}  // namespace jc
