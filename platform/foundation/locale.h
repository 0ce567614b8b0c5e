// ns::Locale: the user's language and region settings: the current locale (its identifier such as
// "zh_CN", with its language and country codes) and the preferred languages in order.
//
// By default the current locale follows the process's environment (LC_ALL, LC_MESSAGES, LANG, the
// first one set), "en_US" when none names a locale ("C", "POSIX" or unset); the preferred languages
// are the current locale's language alone. Tests and the application host set either. Locale
// values are immutable; the static methods are thread-safe. Nothing fails: an identifier without a
// region has the empty country code.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ns {

class Locale {
 public:
  explicit Locale(std::string identifier) : identifier_(std::move(identifier)) {}

  static Locale currentLocale();
  // nullopt goes back to the environment's locale.
  static void setCurrentLocaleForTesting(std::optional<std::string> identifier);
  // The user's languages, most preferred first ("zh-Hans", "en").
  static std::vector<std::string> preferredLanguages();
  // nullopt goes back to the current locale's language.
  static void setPreferredLanguagesForTesting(std::optional<std::vector<std::string>> languages);

  // "zh_CN", "en_US_POSIX"; an encoding or modifier suffix (".UTF-8", "@euro") is not part of it.
  const std::string& localeIdentifier() const { return identifier_; }
  // The part before the first "_" or "-": "zh".
  std::string languageCode() const;
  // The region after the language: "CN"; "" when there is none.
  std::string countryCode() const;

 private:
  std::string identifier_;
};

}  // namespace ns
