/*
 * Expands placeholders of the form <{$path|stage:arg}> against a data dictionary. stringByParam
 * handles one body: parsePath turns the path into key and index steps walked from the dictionary,
 * then each "|" stage goes through executeFunctionWithName, and its output feeds the next stage.
 * stringByReplaceingMoldCode walks the regex matches once and copies the text between them by
 * UTF-16 offsets. The attributed form instead replaces the first match in place and searches
 * again, within two bounds. Modifiers come from one process-wide GRVFunctionRegistry, reached only
 * through moldRegistry.
 */
#include "src/uikit/mold.h"

#include <vector>

#include "platform/foundation/utf16.h"
#include "src/uikit/grv_function_registry.h"
#include "src/uikit/mold_system_function.h"
#include "src/util/grv_object_verifier.h"

namespace {

// Allocated once and never deleted, so the registry outlives static destruction and a late call
// still finds it.
GRVFunctionRegistry& moldRegistry() {
  static GRVFunctionRegistry* shared = new GRVFunctionRegistry;
  return *shared;
}

// Always yields at least one piece: empty text gives one empty piece, and adjacent separators give
// an empty piece between them, so "a||b" splits into "a", "", "b".
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

// Drops every occurrence of each listed character wherever it stands, not only at the ends.
std::string withoutCharacters(std::string text, std::string_view characters) {
  std::erase_if(text, [&](char c) { return characters.find(c) != std::string_view::npos; });
  return text;
}

// One step of a path: a key or an array index.
struct PathPart {
  std::string key;
  bool isIndex = false;
  int64_t index = 0;
};

// Worked example: "list[0]['title']" splits on '[' into "list", "0]" and "'title']". With ']'
// removed, the first piece is always a key. "0" carries no quote, so it becomes index 0. "'title'"
// is quoted, so its quotes are dropped and it becomes the key "title".
std::vector<PathPart> parsePath(const std::string& path) {
  std::vector<PathPart> parts;
  std::vector<std::string> pieces = split(path, '[');
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string piece = withoutCharacters(pieces[i], "]");
    bool quoted = piece.find_first_of("'\"") != std::string::npos;
    if (i == 0 || quoted) {
      parts.push_back({withoutCharacters(piece, "'\""), false, 0});
    } else {
      parts.push_back({piece, true, GRVObjectVerifier::toInteger(ns::Value(piece))});
    }
  }
  return parts;
}

}  // namespace

const std::string& Mold::leftDelimiter() {
  static const std::string delimiter = "<{";
  return delimiter;
}

const std::string& Mold::rightDelimiter() {
  static const std::string delimiter = "}>";
  return delimiter;
}

std::shared_ptr<const ns::RegularExpression> Mold::matchingRegularExpression() {
  static const std::shared_ptr<const ns::RegularExpression> expression =
      ns::RegularExpression::regularExpressionWithPattern("<\\{\\$([^\\}]+)\\}>");
  return expression;
}

bool Mold::isMold(const std::optional<std::string>& text) {
  return text && text->find(leftDelimiter()) != std::string::npos && text->find(rightDelimiter()) != std::string::npos;
}

std::string Mold::stringByParam(const std::string& body, const ns::Dictionary& data) {
  // pieces[0] is the path and exists even for an empty body, because split never returns an empty
  // list.
  std::vector<std::string> pieces = split(body, '|');
  ns::Value current(data);
  for (const PathPart& part : parsePath(pieces[0])) {
    if (part.isIndex) {
      // Returning here skips every stage, so a default: stage cannot rescue a broken path.
      if (!GRVObjectVerifier::isValidIndexInArray(current, part.index)) return "";
      current = ns::Value((*current.asArray())[static_cast<size_t>(part.index)]);
    } else {
      const ns::Dictionary* dictionary = current.asDictionary();
      if (!dictionary) return "";
      current = dictionary->get(ns::Value(part.key));
    }
  }
  // Stages run left to right, and each receives the previous result as text; e.g. the body
  // "a|replace:x:y" with a = "xox" passes the params "replace", "x", "y" and yields "yoy".
  for (size_t i = 1; i < pieces.size(); ++i) {
    ns::Array params;
    for (std::string& piece : split(pieces[i], ':')) params.emplace_back(std::move(piece));
    current = executeFunctionWithName(params[0].stringValue(), GRVObjectVerifier::toString(current), params);
  }
  return GRVObjectVerifier::toString(current);
}

std::string Mold::stringByReplaceingMoldCode(const std::string& text, const ns::Dictionary& data) {
  // Built from the text as given, match by match: an expansion is never searched again, so what a
  // value holds cannot multiply.
  std::string out;
  size_t copied = 0;  // UTF-16 units of text already handled
  for (const auto& match : matchingRegularExpression()->matchesInString(text)) {
    ns::Range whole = match->range();
    ns::Range body = match->rangeAtIndex(1);
    // A match whose body group took no part leaves copied where it was, so its text goes out
    // unchanged along with the next slice.
    if (body.location == ns::utf16::kNotFound) continue;
    out += ns::utf16::substring(text, copied, whole.location - copied);
    out += stringByParam(ns::utf16::substring(text, body), data);
    copied = whole.end();
  }
  out += ns::utf16::suffixFrom(text, copied);
  return out;
}

ns::AttributedString Mold::attributedStringByReplaceingMoldCode(const ns::AttributedString& text,
                                                                const ns::Dictionary& data) {
  ns::AttributedString result(text);
  const auto& expression = matchingRegularExpression();
  // The length bound is checked before each round, so the final text can exceed
  // kMaxAttributedLength by one expansion.
  for (size_t expansions = 0; expansions < kMaxAttributedExpansions && result.length() <= kMaxAttributedLength;
       ++expansions) {
    std::string plain = result.string();
    if (!isMold(plain)) break;
    auto match = expression->firstMatchInString(plain, ns::MatchingOptions::None, ns::Range{0, result.length()});
    if (!match) break;
    ns::Range body = match->rangeAtIndex(1);
    std::string expansion = stringByParam(ns::utf16::substring(plain, body), data);
    result.replaceCharactersInRange(match->range(), expansion);
  }
  return result;
}

void Mold::functionRegisterWithName(const std::string& name, std::shared_ptr<ns::Object> owner, std::string selector) {
  moldRegistry().functionRegisterWithName(name, std::move(owner), std::move(selector));
}

void Mold::functionUnregisterWithName(const std::optional<std::string>& name, const std::shared_ptr<ns::Object>& owner) {
  moldRegistry().functionUnregisterWithName(name, owner);
}

ns::Value Mold::executeFunctionWithName(const std::string& name, const std::string& value, const ns::Array& params) {
  auto entry = moldRegistry().entry(name);
  if (!entry) return ns::Value(value);
  if (!entry->owner || !entry->owner->respondsTo(entry->selector)) return ns::Value("");
  return entry->owner->perform(entry->selector, {ns::Value(ns::Dictionary{{"value", value}, {"params", params}})});
}

void Mold::resetForTesting() {
  // Both steps are needed: emptying the registry alone would leave Mold_SystemFunction's flag set,
  // and its built-ins would never be registered again.
  moldRegistry().functionUnregisterWithName(std::nullopt, nullptr);
  Mold_SystemFunction::resetForTesting();
}
