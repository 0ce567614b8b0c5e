/*
 * Keeps the installed script package's state in the user defaults and turns the package folder's
 * manifest into an ordered load list. setVersionInfo records a version, the installed flag and a
 * check frequency, and can also stamp the current time; clearVersionInfo removes the first three
 * but leaves the stamp. getJsInfo needs the flag and then reads "verify.json" through
 * getFinalJsPaths, which maps keys to file names through RZSDKUpdateVerify. getFinalFrequency and
 * getTimerDelay derive the check interval and the first delay from the stored frequency and the
 * last stamp.
 */
#include "src/sdk/pemo/package/js_update_version.h"

#include <algorithm>

#include "platform/foundation/clock.h"
#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/package/package_files.h"
#include "src/sdk/pemo/package/rz_sdk_update_verify.h"

namespace {
// Minutes returned by getFinalFrequency when the stored frequency is zero or negative.
constexpr unsigned kDefaultFrequency = 30;
}

JsUpdateVersionController::JsUpdateVersionController(std::string localFolderPath)
    : userDefaults_(ns::UserDefaults::standardUserDefaults()), localJsFolderPath_(std::move(localFolderPath)) {}

bool JsUpdateVersionController::isUpdated() const { return userDefaults_->boolForKey(kIsJsUpdatedKey); }

ns::Value JsUpdateVersionController::latestVersion() const { return userDefaults_->objectForKey(kLatestJsVersionKey); }

// Static, so it reads the standard defaults at the moment of the call, not the instance held in
// userDefaults_.
std::string JsUpdateVersionController::getVersion() {
  return ns::UserDefaults::standardUserDefaults()->stringForKey(kLatestJsVersionKey);
}

std::shared_ptr<JsUpdateVersionInfo> JsUpdateVersionController::getJsInfo() const {
  // The flag is checked first, so the manifest is never read while no install is recorded.
  if (!isUpdated()) return nullptr;
  auto files = getFinalJsPaths();
  if (!files || files->empty()) return nullptr;
  return std::make_shared<JsUpdateVersionInfo>(true, std::move(*files), localJsFolderPath_);
}

std::optional<std::vector<std::string>> JsUpdateVersionController::getFinalJsPaths() const {
  auto bytes = pemo_files::read(localJsFolderPath_ + "/verify.json");
  if (!bytes) return std::nullopt;
  // Unparsable text gives a value that is not a dictionary, and the next check turns that into
  // nullopt.
  ns::Value manifest = JSONValue(ns::stringFromData(*bytes));
  const ns::Dictionary* entries = manifest.asDictionary();
  if (!entries) return std::nullopt;
  std::vector<std::string> paths;
  for (const auto& [key, digest] : *entries) {
    // Digest values are ignored here: nothing checks that the files exist or match.
    if (!key.isString()) continue;
    const std::string name = formatFileNameInJson(*key.asString());
    const std::string path = localJsFolderPath_ + "/" + name;
    // Every "init.js" entry is put at the front; the others keep the dictionary's iteration order,
    // so the keys "a_js", "init_js" and "b_js", iterated in that order, give init.js, a.js, b.js.
    if (name == "init.js") {
      paths.insert(paths.begin(), path);
    } else {
      paths.push_back(path);
    }
  }
  return paths;
}

std::string JsUpdateVersionController::formatFileNameInJson(const std::string& key) {
  return RZSDKUpdateVerify::fileNameForKey(key);
}

void JsUpdateVersionController::setVersionInfo(const std::string& version, int64_t frequency, bool updateTime) {
  // All writes go to the captured defaults, and a single synchronize follows them.
  userDefaults_->setObject(version, kLatestJsVersionKey);
  userDefaults_->setBool(true, kIsJsUpdatedKey);
  userDefaults_->setInteger(frequency, kUpdateFrequencyKey);
  // Without updateTime the earlier stamp stays, so getTimerDelay still measures from the previous
  // download.
  if (updateTime) userDefaults_->setObject(ns::Date{ns::Clock::nowSeconds()}, kLastUpdateTimeKey);
  userDefaults_->synchronize();
}

void JsUpdateVersionController::clearVersionInfo() {
  userDefaults_->removeObjectForKey(kIsJsUpdatedKey);
  userDefaults_->removeObjectForKey(kLatestJsVersionKey);
  userDefaults_->removeObjectForKey(kUpdateFrequencyKey);
  userDefaults_->synchronize();
}

int64_t JsUpdateVersionController::getFrequency() const { return userDefaults_->integerForKey(kUpdateFrequencyKey); }

std::optional<ns::Date> JsUpdateVersionController::getLastUpdateTime() const {
  ns::Value stored = userDefaults_->objectForKey(kLastUpdateTimeKey);
  if (!stored.isDate()) return std::nullopt;
  return *stored.asDate();
}

unsigned JsUpdateVersionController::getFinalFrequency() const {
  const int64_t frequency = getFrequency();
  // Zero or negative gives 30. 45 gives 45. Values above UINT32_MAX are clamped before the cast.
  return frequency > 0 ? static_cast<unsigned>(std::min<int64_t>(frequency, UINT32_MAX)) : kDefaultFrequency;
}

unsigned JsUpdateVersionController::getTimerDelay() const {
  auto last = getLastUpdateTime();
  // With no stamp the first check runs at once.
  if (!last) return 0;
  const double minutes = (ns::Clock::nowSeconds() - last->secondsSince1970) / 60.0;
  // Uses the raw stored frequency, not getFinalFrequency, so with a stamp but no stored frequency
  // this is 0 and the delay comes out 0.
  const double frequency = static_cast<double>(std::max<int64_t>(getFrequency(), 0));
  // Example: a frequency of 30 with the last install 12.4 minutes ago gives 17.6, truncated to 17;
  // 40 minutes ago gives 0.
  if (minutes > frequency) return 0;
  // A last install in the future (the clock was set back) waits one period at most.
  return static_cast<unsigned>(std::min(frequency - minutes, frequency));
}

ns::Value JsUpdateVersionController::JSONValue(const std::optional<std::string>& text) {
  // A missing text gives a default ns::Value, which is not a dictionary.
  if (!text) return {};
  return VAVIRULJSONParser().objectWithString(*text);
}
