// SayoSDK's process-wide state (debug switch, hosts) and the helpers its files share.
#include "src/sdk/sayo/sayo_sdk.h"

#include <cstdlib>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/log.h"
#include "platform/foundation/url.h"
#include "platform/foundation/utf16.h"
#include "src/sdk/sayo/sayo_internal.h"
#include "src/sdk/sayo/sayo_state.h"

namespace {

// An unset variable and one set to an empty string both yield fallback.
std::string fromEnvironment(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::move(fallback);
}

// Starts from the compiled Hosts values and overrides only the three service bases; download and
// appStore always keep their compiled values.
SayoSDK::Hosts defaultHosts() {
  SayoSDK::Hosts hosts;
  hosts.webAuthorize = fromEnvironment("QM_SAYO_AUTHORIZE_BASE", hosts.webAuthorize);
  hosts.api = fromEnvironment("QM_SAYO_API_BASE", hosts.api);
  hosts.mobileApi = fromEnvironment("QM_SAYO_MOBILE_API_BASE", hosts.mobileApi);
  return hosts;
}

}  // namespace

namespace sayo_internal {

// Heap-allocated on first call and never deleted, so it outlives static destruction;
// resetForTesting assigns into this same object rather than replacing it.
SayoState& state() {
  static SayoState* shared = new SayoState();
  return *shared;
}

void debugLog(const std::string& line) {
  if (state().debug) ns::log(line);
}

// String is tried before bool, so a value is only turned into "1" or "0" when it is a boolean;
// numbers and other kinds go through description().
std::string parameterText(const ns::Value& value) {
  if (const std::string* text = value.asString()) return *text;
  if (const bool* flag = value.asBool()) return *flag ? "1" : "0";
  return value.description();
}

// Examples: "a?b#c" has a query. If the parser refuses the text, "a#x?y" has none, since only the
// part before "#" is searched.
bool hasQuery(std::string_view url) {
  if (auto parsed = ns::URL::URLWithString(url)) return parsed->query().has_value();
  // Text the URL parser refuses still goes out as the caller wrote it; judge it by its "?".
  return url.substr(0, url.find('#')).find('?') != std::string_view::npos;
}

std::string queryPairs(const ns::Dictionary& params, std::string_view alsoEscape,
                       const std::function<bool(const ns::Value& name, const ns::Value& value)>& skip) {
  std::string joined;
  for (const auto& [name, value] : params) {
    // Skipped entries add nothing, and the "&" goes in only once something is already joined, so
    // no stray separators appear. Only values are escaped; names go in as their parameterText.
    // {a:"x y"} gives "a=" plus the escaped "x y".
    if (skip && skip(name, value)) continue;
    if (!joined.empty()) joined += '&';
    joined += parameterText(name) + "=" + ns::addingPercentEscapes(parameterText(value), alsoEscape);
  }
  return joined;
}

std::optional<std::string> stringFor(const ns::Dictionary& dictionary, const char* key) {
  // A present value of the wrong kind gives nullopt, just as a missing key does.
  if (const ns::Value* value = dictionary.find(key); value && value->isString()) return *value->asString();
  return std::nullopt;
}

std::optional<ns::Data> dataFor(const ns::Dictionary& dictionary, const char* key) {
  if (const ns::Value* value = dictionary.find(key); value && value->isData()) return *value->asData();
  return std::nullopt;
}

std::optional<ns::Dictionary> dictionaryFor(const ns::Dictionary& dictionary, const char* key) {
  if (const ns::Value* value = dictionary.find(key); value && value->isDictionary()) return *value->asDictionary();
  return std::nullopt;
}

size_t textLength(const std::string& text) { return ns::utf16::length(text); }

// With limit 3: nullopt gives true, "abcd" gives true, "abc" gives false. longer() instead gives
// false for nullopt.
bool missingOrLonger(const std::optional<std::string>& text, size_t limit) { return !text || textLength(*text) > limit; }

bool longer(const std::optional<std::string>& text, size_t limit) { return text && textLength(*text) > limit; }

std::optional<ns::Data> archive(const ns::Value& value) { return ns::KeyedArchiver::archivedDataWithRootObject(value); }

std::optional<ns::Dictionary> unarchiveDictionary(const ns::Value& value) {
  const ns::Data* bytes = value.asData();
  if (!bytes) return std::nullopt;
  // The root must itself be a dictionary; any other decoded root yields nullopt.
  ns::Value root = ns::KeyedUnarchiver::unarchiveObjectWithData(*bytes);
  if (!root.isDictionary()) return std::nullopt;
  return *root.asDictionary();
}

}  // namespace sayo_internal

using sayo_internal::state;

const SayoSDK::Hosts& SayoSDK::hosts() {
  // The environment is read only on the first call that finds no hosts. setHosts before then skips
  // the environment entirely, and later environment changes are not seen until resetForTesting.
  if (!state().hosts) state().hosts = defaultHosts();
  return *state().hosts;
}

void SayoSDK::setHosts(Hosts hosts) { state().hosts = std::move(hosts); }

void SayoSDK::enableDebugMode(bool enabled) { state().debug = enabled; }

bool SayoSDK::isDebugMode() { return state().debug; }

// The whole state is replaced with a default-constructed one, so hosts, debug, key, cache and
// prompt are all forgotten together.
void SayoSDK::resetForTesting() { state() = sayo_internal::SayoState(); }
