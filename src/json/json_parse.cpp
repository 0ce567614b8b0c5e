// The JSON parser: recursive descent straight over the bytes. Sound text takes the fast road: each
// collection looks at the next byte and reads the value, comma or closer it expects; anything else
// is read again as a token, only to name it in the failure.
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "src/json/json_codec.h"
#include "src/json/json_internal.h"
#include "src/json/json_parser.h"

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

namespace detail {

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

// The value whose first byte is at pos_, one that opens a value: what reading it as a token and
// building that token would give, without the token.
bool Parser::readValue(ns::Value& out, int depth) {
  switch (b_[pos_]) {
    case '"': {
      std::string_view text;
      if (!readString(text)) return false;
      out = ns::Value(text);
      return true;
    }
    case '{':
      ++pos_;
      if (depth + 1 > kMaximumDepth) return fail(kTooDeep);
      return buildDictionary(out, depth + 1);
    case '[':
      ++pos_;
      if (depth + 1 > kMaximumDepth) return fail(kTooDeep);
      return buildArray(out, depth + 1);
    case 't':
      if (!literal("true", 4)) return false;
      out = ns::Value(true);
      return true;
    case 'f':
      if (!literal("false", 5)) return false;
      out = ns::Value(false);
      return true;
    case 'n':
      if (!literal("null", 4)) return false;
      out = ns::Value::null();
      return true;
    default: return readNumber(out);
  }
}

bool Parser::buildArray(ns::Value& out, int depth) {
  ArrayState state = ArrayState::Start;
  const size_t base = w_.elements.size();
  while (pos_ < n_) {
    skipSpace();
    if (pos_ < n_) {
      const uint8_t c = b_[pos_];
      if (state != ArrayState::AfterValue && opensValue(c)) {
        ns::Value v;
        if (!readValue(v, depth)) return false;
        w_.elements.push_back(std::move(v));
        state = ArrayState::AfterValue;
        continue;
      }
      if (state == ArrayState::AfterValue && c == ',') {
        ++pos_;
        state = ArrayState::AfterComma;
        continue;
      }
      if (state != ArrayState::AfterComma && c == ']') {
        ++pos_;
        ns::Array items(std::make_move_iterator(w_.elements.begin() + static_cast<std::ptrdiff_t>(base)),
                        std::make_move_iterator(w_.elements.end()));
        w_.elements.resize(base);
        out = ns::Value(std::move(items));
        return true;
      }
    }
    return arrayMisfit(state);
  }
  return false;
}

// The next token has no place in an array in this state (or cannot be read): the failure that
// names it.
bool Parser::arrayMisfit(ArrayState state) {
  Token t;
  if (!nextToken(t)) return false;
  switch (t.kind) {
    case Tok::ArrayEnd: return fail("Unexpected ']'.");
    case Tok::Comma: return fail("Unexpected ','.");
    case Tok::ObjectEnd:
    case Tok::Separator: {
      unsigned accept = state == ArrayState::Start        ? kAcceptValue | kAcceptCloser
                        : state == ArrayState::AfterValue ? kAcceptComma | kAcceptCloser
                                                          : kAcceptValue;
      return failExpecting(accept, "']'", t);
    }
    default: return fail("Unexpected value.");
  }
}

bool Parser::buildDictionary(ns::Value& out, int depth) {
  DictionaryState state = DictionaryState::Start;
  const size_t base = w_.entries.size();
  // Whether the keys so far are shared ones, each a different string: then they differ in text
  // too, and the dictionary takes them without looking each up. `seen` has a bit for each key so
  // far (its number modulo 64), so that most keys need no comparison with the others.
  bool distinct = true;
  uint64_t seen = 0;
  while (pos_ < n_) {
    skipSpace();
    if (pos_ < n_) {
      const uint8_t c = b_[pos_];
      if (state != DictionaryState::AfterPair && c == '"') {
        if (!readPair(depth, base, distinct, seen)) return false;
        state = DictionaryState::AfterPair;
        continue;
      }
      if (state == DictionaryState::AfterPair && c == ',') {
        ++pos_;
        state = DictionaryState::AfterComma;
        continue;
      }
      if (state != DictionaryState::AfterComma && c == '}') {
        ++pos_;
        out = ns::Value::dictionaryWithRoom(w_.entries.size() - base);
        ns::Dictionary& dictionary = *out.asDictionary();
        if (distinct) {
          dictionary.appendDistinct(w_.entries.begin() + static_cast<std::ptrdiff_t>(base), w_.entries.end());
        } else {
          for (size_t i = base; i < w_.entries.size(); ++i) {
            dictionary.set(std::move(w_.entries[i].first), std::move(w_.entries[i].second));
          }
        }
        w_.entries.resize(base);
        return true;
      }
    }
    return dictionaryMisfit(state);
  }
  return false;
}

// A key, its separator and its value, appended to the entries; pos_ is at the key's quote.
bool Parser::readPair(int depth, size_t base, bool& distinct, uint64_t& seen) {
  // A short dictionary is checked key by key; a longer one, or one with another key, goes
  // through set().
  constexpr size_t kCheckedDistinct = 16;
  const size_t count = w_.entries.size() - base;
  const auto place = static_cast<size_t>(depth);
  uint32_t id;
  ns::Value k;
  const KeyTable::Known* known = w_.keys.expected(place, count);
  const size_t length = known ? known->text->size() : 0;
  if (known && known->plain && pos_ + length + 1 < n_ && b_[pos_ + length + 1] == '"' &&
      KeyTable::sameBytes(*known->text, std::string_view(reinterpret_cast<const char*>(b_ + pos_ + 1), length))) {
    // The bytes up to the next quote are the key that stood here before: nothing to decode or
    // check in them.
    pos_ += length + 2;
    id = known->id;
    k = w_.keys.key(id).unpublishedCopy();
  } else {
    std::string_view text;
    if (!readString(text)) return false;
    // The key's text may live in the scratch buffer, which the next string reuses: the key is
    // made first.
    id = w_.keys.find(text, place, count);
    k = id == KeyTable::kUnshared ? ns::Value(text) : w_.keys.key(id).unpublishedCopy();
  }
  if (distinct) {
    distinct = id != KeyTable::kUnshared && count < kCheckedDistinct;
    const uint64_t bit = uint64_t{1} << (id & 63);
    if (distinct && (seen & bit)) {
      for (size_t i = base; distinct && i < w_.entries.size(); ++i)
        distinct = w_.entries[i].first.asString() != k.asString();
    }
    seen |= bit;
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
  skipSpace();
  ns::Value v;
  if (pos_ < n_ && opensValue(b_[pos_])) {
    if (!readValue(v, depth)) return false;
  } else {
    Token t;
    if (!nextToken(t)) return false;
    return failExpecting(kAcceptValue | kAcceptCloser, "'}'", t);
  }
  w_.entries.emplace_back(std::move(k), std::move(v));
  return true;
}

// The next token has no place in a dictionary in this state (or cannot be read): the failure that
// names it.
bool Parser::dictionaryMisfit(DictionaryState state) {
  Token t;
  if (!nextToken(t)) return false;
  switch (t.kind) {
    case Tok::ObjectEnd: return fail("Unexpected '}'.");
    case Tok::Comma: return fail("Unexpected ','.");
    case Tok::String: return fail("Unexpected string.");
    default: {
      unsigned accept = state == DictionaryState::Start       ? kAcceptKey | kAcceptCloser
                        : state == DictionaryState::AfterPair ? kAcceptComma | kAcceptCloser
                                                              : kAcceptKey;
      return failExpecting(accept, "'}'", t);
    }
  }
}

ns::Value Parser::run(ns::ErrorPtr* error, const ErrorNames& names) {
  ns::Value result;
  bool ok = false;
  if (n_ == 0) {
    fail(kEndOfBuffer);
  } else {
    Token first;
    if (nextToken(first)) {
      if (first.kind == Tok::ArrayBegin) {
        ok = buildArray(result, 1);
      } else if (first.kind == Tok::ObjectBegin) {
        ok = buildDictionary(result, 1);
      } else {
        fail("Expected either '[' or '{'.");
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

}  // namespace detail

ns::Value parse(std::string_view utf8, unsigned options, ns::ErrorPtr* error, const ErrorNames& names) {
  if (options > JCParseOption::Valid) throw std::invalid_argument("Invalid parse options.");
  using detail::Parser;
  using detail::Workspace;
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
