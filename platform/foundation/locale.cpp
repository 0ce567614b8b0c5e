/*
 * Answers the current locale and the preferred languages. Each comes from a test override when one
 * is set, else from the environment. Both overrides share one mutex, held only while an override
 * is read or written. Language and country codes are cut out of the identifier on demand.
 */
#include "platform/foundation/locale.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace ns {

namespace {

struct Overrides {
  std::mutex mutex;
  std::optional<std::string> identifier;
  std::optional<std::vector<std::string>> languages;
};

Overrides& overrides() {
  // Never destroyed, so the mutex and overrides stay usable from code running during static
  // destruction.
  static Overrides* o = new Overrides();
  return *o;
}

// "zh_CN.UTF-8@modifier" -> "zh_CN"; "C" and "POSIX" name no user locale.
std::optional<std::string> environmentLocale() {
  // The first variable that is set and non-empty decides: LC_ALL="C" with LANG="fr_FR" still
  // yields nullopt, hence "en_US".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string text(value);
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX") return std::nullopt;
    return text;
  }
  return std::nullopt;
}

}  // namespace

Locale Locale::currentLocale() {
  {
    std::lock_guard lock(overrides().mutex);
    if (overrides().identifier) return Locale(*overrides().identifier);
  }
  return Locale(environmentLocale().value_or("en_US"));
}

void Locale::setCurrentLocaleForTesting(std::optional<std::string> identifier) {
  std::lock_guard lock(overrides().mutex);
  overrides().identifier = std::move(identifier);
}

std::vector<std::string> Locale::preferredLanguages() {
  {
    std::lock_guard lock(overrides().mutex);
    if (overrides().languages) return *overrides().languages;
  }
  // Called after the lock is released, because currentLocale takes the same non-recursive mutex.
  return {currentLocale().languageCode()};
}

void Locale::setPreferredLanguagesForTesting(std::optional<std::vector<std::string>> languages) {
  std::lock_guard lock(overrides().mutex);
  overrides().languages = std::move(languages);
}

// Without a separator the whole identifier is the language: "en" gives "en".
std::string Locale::languageCode() const { return identifier_.substr(0, identifier_.find_first_of("_-")); }

std::string Locale::countryCode() const {
  size_t start = identifier_.find_first_of("_-");
  if (start == std::string::npos) return {};
  ++start;
  size_t end = identifier_.find_first_of("_-", start);
  std::string part = identifier_.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // A script subtag ("zh_Hans_CN") comes before the region: a region is two letters or three digits.
  if (part.size() == 4 && end != std::string::npos) {
    size_t next = identifier_.find_first_of("_-", end + 1);
    part = identifier_.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
  }
  bool region = (part.size() == 2 && std::isalpha(static_cast<unsigned char>(part[0])) &&
                 std::isalpha(static_cast<unsigned char>(part[1]))) ||
                (part.size() == 3 && std::isdigit(static_cast<unsigned char>(part[0])));
  return region ? part : std::string();
}

}  // namespace ns
