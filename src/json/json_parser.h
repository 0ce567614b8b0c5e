// The JSON parser's parts, shared by its two halves: json_lex.cpp reads white space, tokens,
// strings and numbers; json_parse.cpp builds the collections over them. Internal to the codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "src/json/json_codec.h"
#include "src/json/json_keys.h"

namespace jc::detail {

inline constexpr const char* kUnexpectedToken =
    "Unexpected token, wanted '{', '}', '[', ']', ',', ':', 'true', 'false', 'null', '\"STRING\"', 'NUMBER'.";
inline constexpr const char* kEndOfBuffer = "Reached the end of the buffer.";
inline constexpr const char* kInvalidNumber = "Invalid number.";
inline constexpr const char* kInvalidString = "Invalid string.";
inline constexpr const char* kIllegalEscape = "Illegal \\u Unicode escape sequence.";
inline constexpr const char* kIllegalUtf8 = "Illegal UTF8 sequence found in \"\" string.";
inline constexpr const char* kTooDeep = "Maximum nesting depth of 512 exceeded.";
inline constexpr char32_t kReplacement = 0xFFFD;

enum class Tok { Number, String, ObjectBegin, ObjectEnd, ArrayBegin, ArrayEnd, Separator, Comma, True, False, Null };

// A token read only to be named in a failure: its kind and its text in the input.
struct Token {
  Tok kind = Tok::Null;
  size_t start = 0;
  size_t length = 0;
};

// The bytes that open a value token: a quote, a digit, a minus, a bracket, or the first letter of
// true, false and null.
constexpr bool opensValue(uint8_t c) {
  return c == '"' || c == '-' || (c >= '0' && c <= '9') || c == '{' || c == '[' || c == 't' || c == 'f' ||
         c == 'n';
}

// What a collection's state allows next, for the expectation message.
enum Accept : unsigned { kAcceptValue = 1, kAcceptKey = 2, kAcceptComma = 4, kAcceptCloser = 8 };

enum class ArrayState { Start, AfterValue, AfterComma };
enum class DictionaryState { Start, AfterPair, AfterComma };

// What a parse builds with besides the tree. Kept per thread between parses, emptied after each,
// so that small documents do not pay for growing it again.
struct Workspace {
  std::string scratch;  // strings with escapes, decoded
  // Elements and entries of the collections being built, innermost last: each collection is made
  // at its exact size once its end is seen.
  std::vector<ns::Value> elements;
  std::vector<ns::Dictionary::Entry> entries;
  KeyTable keys;
  bool busy = false;

  void reset() {
    // What a large document grew is given back rather than kept for the thread's life.
    constexpr size_t kKept = 4096;
    elements.clear();
    entries.clear();
    if (elements.capacity() > kKept) elements = {};
    if (entries.capacity() > kKept) entries = {};
    if (scratch.capacity() > 16 * kKept) scratch = {};
    keys.clear();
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
  bool literal(const char* word, size_t length);
  size_t digitRun(size_t p, uint64_t& value) const;
  bool readNumber(ns::Value& out);
  bool readString(std::string_view& out);
  size_t asciiRun(size_t p) const;
  size_t plainText(size_t p) const;
  bool decodeEscapedString(size_t start, size_t p, std::string_view& out);
  bool readHex4(size_t p, uint32_t& out);

  bool readValue(ns::Value& out, int depth);
  bool buildArray(ns::Value& out, int depth);
  bool buildDictionary(ns::Value& out, int depth);
  bool readPair(int depth, size_t base, bool& distinct, uint64_t& seen);
  bool arrayMisfit(ArrayState state);
  bool dictionaryMisfit(DictionaryState state);

  bool has(unsigned option) const { return (options_ & option) != 0; }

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

}  // namespace jc::detail
