// Helpers the Sayo kit's files share; not for use outside src/sdk/sayo.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"

namespace sayo_internal {

// Writes line to the log while the kit's debug mode is on.
void debugLog(const std::string& line);

// A parameter's text as the kit sends it: a string as it is, a boolean as 1 or 0, anything else
// as its description.
std::string parameterText(const ns::Value& value);

// Whether url already has a query, so that more parameters follow an "&" rather than a "?".
bool hasQuery(std::string_view url);

// "name=escaped text" pairs of params joined by "&", in the dictionary's order. Each value is
// percent-escaped with the characters of alsoEscape added; entries for which skip answers true
// are left out.
std::string queryPairs(const ns::Dictionary& params, std::string_view alsoEscape,
                       const std::function<bool(const ns::Value& name, const ns::Value& value)>& skip = nullptr);

// Entries read from a dictionary that came from outside: nullopt when absent or of another kind.
std::optional<std::string> stringFor(const ns::Dictionary& dictionary, const char* key);
std::optional<ns::Data> dataFor(const ns::Dictionary& dictionary, const char* key);
std::optional<ns::Dictionary> dictionaryFor(const ns::Dictionary& dictionary, const char* key);
// Sets key only when value is there.
template <typename T>
void setIfPresent(ns::Dictionary& dictionary, const char* key, const std::optional<T>& value) {
  if (value) dictionary.set(key, *value);
}

// Length in UTF-16 units, the unit of every text limit of the kit.
size_t textLength(const std::string& text);
// A required text: missing or longer than limit.
bool missingOrLonger(const std::optional<std::string>& text, size_t limit);
// An optional text longer than limit.
bool longer(const std::optional<std::string>& text, size_t limit);

// The keyed archive of value; nullopt when it cannot be archived.
std::optional<ns::Data> archive(const ns::Value& value);
// A pasteboard value holding the keyed archive of a dictionary; nullopt for anything else
// (another kind of value, an archive that does not decode, a root that is not a dictionary).
std::optional<ns::Dictionary> unarchiveDictionary(const ns::Value& value);

// A factory table from class name to a maker of objects of Base.
template <typename Base>
using ClassTable = std::map<std::string, std::function<std::shared_ptr<Base>()>>;

// The object of the class named under "__class", loaded from the dictionary, only when classes
// has that name: a name from another application never reaches any other class. nullptr otherwise.
template <typename Base>
std::shared_ptr<Base> makeByClassName(const ClassTable<Base>& classes, const ns::Dictionary& dictionary) {
  auto name = stringFor(dictionary, "__class");
  auto found = name ? classes.find(*name) : classes.end();
  if (found == classes.end()) return nullptr;
  auto object = found->second();
  object->loadFromDictionary(dictionary);
  return object;
}

}  // namespace sayo_internal
