// Mold: the toolkit's template engine. A text holds placeholders "<{$path|modifier:arg:arg}>"; the
// engine resolves the path in a data dictionary (keys and array indexes: user, user['name'],
// list[0]['title']), runs the value through the named modifiers and puts the result, as text, in
// place of the placeholder. UIView(GRVMold) (grv_mold.h) fills the texts of a view tree with it.
//
// A placeholder body is taken literally: it is split on every "|" (path, then stages) and every
// stage on every ":" (name, then arguments; the name stays at index 0 of the arguments); nothing
// is trimmed or unquoted. A step of the path that cannot be taken (a key on a value that is not
// a dictionary, an index on a value that is not an array or outside it) makes the whole
// placeholder the empty text and runs no stage; a missing key gives nil and the stages still run.
//
// Modifiers live in one process-wide registry (name -> owner and method name); Mold_SystemFunction
// (mold_system_function.h) registers the built-in ones. An unregistered modifier passes its value
// on unchanged; one whose owner lacks the method gives the empty text.
//
// Expansion never fails and never uses template text as a format. The attributed form expands
// again what an expansion inserts, at most kMaxAttributedExpansions times and while the text stays
// under kMaxAttributedLength units, so a value that names itself cannot run away.
//
// Threads: the main thread, as the views it fills; the registry is locked all the same.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/text/attributed_string.h"
#include "platform/text/regular_expression.h"

class Mold {
 public:
  static constexpr size_t kMaxAttributedExpansions = 256;
  static constexpr size_t kMaxAttributedLength = 1 << 14;

  static const std::string& leftDelimiter();
  static const std::string& rightDelimiter();
  // "<\{\$([^\}]+)\}>", compiled once; group 1 is the placeholder body.
  static std::shared_ptr<const ns::RegularExpression> matchingRegularExpression();

  // Whether text holds both delimiters, anywhere and in any order; never for nil.
  static bool isMold(const std::optional<std::string>& text);

  // One placeholder body expanded with data.
  static std::string stringByParam(const std::string& body, const ns::Dictionary& data);
  // Every placeholder of text expanded, in one pass: what an expansion inserts is not expanded.
  static std::string stringByReplaceingMoldCode(const std::string& text, const ns::Dictionary& data);
  // The first placeholder expanded in place (the inserted text takes the attributes of what it
  // replaces), again and again until none is left or a bound is reached.
  static ns::AttributedString attributedStringByReplaceingMoldCode(const ns::AttributedString& text,
                                                                   const ns::Dictionary& data);

  // The modifier registry. selector names a method of owner's class that takes one dictionary
  // {"value": text, "params": the stage's pieces} and answers the new value.
  static void functionRegisterWithName(const std::string& name, std::shared_ptr<ns::Object> owner,
                                       std::string selector);
  static void functionUnregisterWithName(const std::optional<std::string>& name,
                                         const std::shared_ptr<ns::Object>& owner);
  static ns::Value executeFunctionWithName(const std::string& name, const std::string& value, const ns::Array& params);

  // Empties the registry and lets Mold_SystemFunction register again.
  static void resetForTesting();
};
