/*
 * Runs one update at a time. checkUpdate sends the installed version and business id to the
 * package server and records the offered zip address. loadZip downloads it into the temporary
 * folder, unzip expands it into a fresh staging folder under caches, and validate passes that
 * folder to installStaged. installStaged verifies the js folder, swaps it in as finaljs, copies
 * config.json and gives the version controller the new version and frequency. loadBundleJsZip
 * feeds the shipped zip through the same unzip and validate path; workMutex_ serialises whole runs
 * and stateMutex_ guards the path fields the accessors read.
 */
#include "src/sdk/pemo/package/js_update_manager.h"

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/bundle.h"
#include "platform/foundation/decimal_number.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_request.h"
#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/package/package_files.h"
#include "src/sdk/pemo/package/resource_bundle.h"
#include "src/sdk/pemo/package/rz_sdk_update_verify.h"
#include "src/sdk/pemo/package/zip_archiver.h"

NS_DEFINE_CLASS(JsUpdateManager, ns::Object)

namespace fs = std::filesystem;

namespace {

// Timeout of the check request only; the zip download uses the request's default.
constexpr double kCheckTimeout = 180;
constexpr const char* kDefaultPackageHost = "pkgupdate.pemo.invalid";
// What a package may unpack before it is verified: far above any real script package (the
// shipped one is a few dozen kilobytes in a handful of files), far below what fills a disk.
constexpr ZipLimits kUnverifiedPackageLimits{2048, 32ull << 20};
// Every staging folder name begins with this, and clearJsTmpStorage removes any caches entry that
// starts with it.
constexpr const char* kStagingPrefix = ".unpack-";

std::mutex hostMutex;
// An override set by setPackageServerHost, read under hostMutex because the timer's queue and
// other threads both call packageServerHost.
std::optional<std::string> configuredHost;

// A number as a number formatter of the default style writes it: whole, in plain digits (a fraction
// rounds half to even). nullopt for anything that is not a number.
std::optional<std::string> formattedNumber(const ns::Value& value) {
  // Integers print as they are, e.g. 3 gives "3". Under the default rounding mode a double 2.5
  // gives "2" and 3.5 gives "4", and true gives "1".
  if (value.isInt()) return std::to_string(*value.asInt());
  if (value.isUInt()) return std::to_string(*value.asUInt());
  double d = 0;
  if (value.isDouble()) {
    d = *value.asDouble();
  } else if (auto decimal = value.objectAs<ns::DecimalNumber>()) {
    d = decimal->doubleValue();
  } else if (value.isBool()) {
    d = *value.asBool() ? 1 : 0;
  } else {
    return std::nullopt;
  }
  return ns::DecimalNumber::plainString(std::nearbyint(d));
}

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\r\v\f";
  const size_t first = text.find_first_not_of(blanks);
  // An all-blank or empty text gives "". For example "  {…}\n" gives "{…}".
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A GET answered 200: its body; nullopt on any failure or other status.
std::optional<ns::Data> fetch(const ns::URLRequest& request) {
  std::optional<ns::HTTPURLResponse> response;
  ns::ErrorPtr error;
  auto body = ns::URLConnection::sendSynchronousRequest(request, &response, &error);
  // Any status other than 200, such as 304, counts as failure just like a transport error.
  if (!body || !response || response->statusCode() != 200) return std::nullopt;
  return body;
}

// "*" any run, "?" any one character, as the platform's LIKE.
bool like(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return text.empty();
  // A "*" tries every suffix of text. For like("abc", "a*c"), "a" matches, then "*" tries "bc",
  // "c" and "" against "c", and "c" matches.
  if (pattern.front() == '*') {
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (like(text.substr(skip), pattern.substr(1))) return true;
    }
    return false;
  }
  if (text.empty()) return false;
  if (pattern.front() != '?' && pattern.front() != text.front()) return false;
  return like(text.substr(1), pattern.substr(1));
}

}  // namespace

// Members initialise in declaration order; libCachesFolderPath_ is declared first, so
// jsFinalFolderPath_ and the version controller can build on it.
JsUpdateManager::JsUpdateManager()
    : libCachesFolderPath_(ns::paths::library() + "/caches"),
      jsFinalFolderPath_(libCachesFolderPath_ + "/finaljs"),
      versionController_(std::make_shared<JsUpdateVersionController>(jsFinalFolderPath_)) {}

// After stopTimer no further firing starts an update.
JsUpdateManager::~JsUpdateManager() { stopTimer(); }

std::string JsUpdateManager::packageServerHost() {
  std::lock_guard<std::mutex> lock(hostMutex);
  if (configuredHost) return *configuredHost;
  const char* fromEnvironment = std::getenv("QM_PEMO_PACKAGE_HOST");
  // An environment variable that is set but empty counts as unset.
  return fromEnvironment && *fromEnvironment ? fromEnvironment : kDefaultPackageHost;
}

void JsUpdateManager::setPackageServerHost(std::string host) {
  std::lock_guard<std::mutex> lock(hostMutex);
  // An empty host drops the override, so the environment variable or the default applies again.
  if (host.empty()) {
    configuredHost.reset();
  } else {
    configuredHost = std::move(host);
  }
}

void JsUpdateManager::update(const std::string& businessId) {
  // exchange returns the previous flag. A caller arriving during a run returns at once rather than
  // waiting, while loadBundleJsZip waits on workMutex_ instead.
  if (isWorking_.exchange(true)) return;
  {
    std::lock_guard<std::mutex> lock(workMutex_);
    // A failed download ends the run: a zip of an earlier run is never installed again.
    if (checkUpdate(businessId) && loadZip()) {
      unzip();
      validate(true);
    }
  }
  isWorking_ = false;
}

std::optional<JsUpdateManager::Offer> JsUpdateManager::parseCheckReply(const ns::Data& body) {
  ns::Value reply = JSONValue(trimmed(ns::stringFromData(body)));
  // A nullopt (missing or non-numeric "type") never equals "1". A "type" of 1.0 or true formats to
  // "1" and passes.
  if (formattedNumber(reply["type"]) != "1") return std::nullopt;
  // A non-numeric "version" becomes "".
  return Offer{reply["url"].stringValue(), formattedNumber(reply["version"]).value_or("")};
}

JsUpdateManager::PackageConfig JsUpdateManager::parsePackageConfig(const std::optional<ns::Data>& bytes) {
  PackageConfig config;
  if (!bytes) return config;
  config.dictionary = JSONValue(ns::stringFromData(*bytes));
  config.version = formattedNumber(config.dictionary["version"]).value_or("");
  // A negative frequency is clamped, so -5 becomes 0.
  config.frequency = std::max<int64_t>(config.dictionary["frequency"].int64Value(), 0);
  return config;
}

bool JsUpdateManager::checkUpdate(const std::string& businessId) {
  std::string version = versionController_->latestVersion().stringValue();
  // With no installed version, the server is asked as if version "1" were installed.
  if (version.empty()) version = "1";
  const std::string text = "http://" + packageServerHost() + "/pub/check_bizup?uin=0&qver=2.2&pf=2&hver=" +
                           version + "&biz=" + businessId;
  // When the business id makes the text unparsable, the check simply fails.
  auto url = ns::URL::URLWithString(text);
  if (!url) return false;
  auto body = fetch(ns::URLRequest(*url, ns::URLRequest::CachePolicy::UseProtocolCachePolicy, kCheckTimeout));
  if (!body) return false;
  auto offer = parseCheckReply(*body);
  if (!offer) return false;
  // The offer is stored only on success, so a failed check leaves the fields of an earlier run
  // untouched.
  std::lock_guard<std::mutex> lock(stateMutex_);
  zipRequestPath_ = std::move(offer->url);
  zipVersion_ = std::move(offer->version);
  return true;
}

bool JsUpdateManager::loadZip() {
  const std::string requestPath = zipRequestPath();
  auto url = ns::URL::URLWithString(requestPath);
  // Only http and https are accepted, so file and other schemes are refused.
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return false;
  const std::string name = url->lastPathComponent();
  // Each of these names would make the target the temporary folder itself or its parent.
  if (name.empty() || name == "/" || name == "." || name == "..") return false;
  const std::string target = ns::paths::temporary() + "/" + name;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Recorded before the download, so unzip reads the path this run wrote.
    zipLocalPath_ = target;
  }
  // The previous file is removed first, so a failed download leaves nothing at the target.
  pemo_files::remove(target);
  auto body = fetch(ns::URLRequest(*url));
  return body && pemo_files::writeAtomically(target, *body);
}

void JsUpdateManager::unzip() {
  const std::string zipPath = zipLocalPath();
  if (zipPath.empty()) return;
  // Resets stagingFolderPath_ and removes leftover staging folders before a new one is made.
  clearJsTmpStorage();
  std::error_code error;
  fs::create_directories(libCachesFolderPath_, error);
  // Beside the installed package, so that moving it in is a rename on one disk.
  std::string staging = libCachesFolderPath_ + "/" + kStagingPrefix + "XXXXXX";
  // mkdtemp rewrites the trailing XXXXXX in place in the string's buffer, so staging then holds
  // the created folder's real path.
  if (!mkdtemp(staging.data())) return;
  if (!ZipArchiver::unzipFileAtPath(zipPath, staging, kUnverifiedPackageLimits, nullptr)) {
    deleteFolder(staging);
    return;
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  // The staging path is published only after a complete unpack within the limits.
  stagingFolderPath_ = std::move(staging);
}

bool JsUpdateManager::validate(bool recordTime) {
  std::string staging;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Taking and clearing the path under the lock means a second validate finds "" and returns
    // false.
    staging = std::exchange(stagingFolderPath_, std::string());
  }
  if (staging.empty()) return false;
  const bool installed = installStaged(staging, recordTime);
  // Removed whatever the outcome. After a successful install, the js subfolder has already been
  // moved out, so only the rest goes.
  deleteFolder(staging);
  return installed;
}

bool JsUpdateManager::installStaged(const std::string& staging, bool recordTime) {
  // The staged js folder is verified before anything of the package is read.
  if (!verifyFolder(staging + "/js")) return false;
  // The signature covers the js folder alone: the configuration is trusted no earlier than that.
  const auto configBytes = pemo_files::read(staging + "/config.json");
  PackageConfig config = parsePackageConfig(configBytes);
  // When the swap fails, neither config.json nor the recorded version changes.
  if (!renameFolder(staging + "/js", "finaljs")) return false;
  const std::string configPath = libCachesFolderPath_ + "/config.json";
  // A package without a config, or a failed write, removes the old config.json so it cannot
  // describe the new package.
  if (!configBytes || !pemo_files::writeAtomically(configPath, *configBytes)) deleteFolder(configPath);
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    configDic_ = std::move(config.dictionary);
  }
  // Without a config the controller receives "" and 0.
  versionController_->setVersionInfo(config.version, config.frequency, recordTime);
  return true;
}

bool JsUpdateManager::loadBundleJsZip() {
  std::lock_guard<std::mutex> lock(workMutex_);
  // A fixed name, so a later start-up finds the earlier copy.
  const std::string zipPath = ns::paths::temporary() + "/bundlejs.zip";
  {
    std::lock_guard<std::mutex> state(stateMutex_);
    zipLocalPath_ = zipPath;
  }
  auto bundle = ns::Bundle::bundleWithPath(searchForPathWithPattern(kRezidarResourceBundleName));
  auto shipped = bundle ? bundle->pathForResource("js", "zip") : std::nullopt;
  if (!shipped) return false;
  std::error_code ignored;
  // A copy left by an earlier start-up is used as it is.
  fs::copy_file(*shipped, zipPath, fs::copy_options::skip_existing, ignored);
  unzip();
  // false: installing the shipped package does not stamp the update time.
  return validate(false);
}

std::string JsUpdateManager::searchForPathWithPattern(const std::string& pattern) const {
  const std::string root = ns::Bundle::mainBundle()->bundlePath();
  std::error_code error;
  // Unreadable folders are skipped. Any other iteration error ends the search and falls through to
  // the resource path.
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    // Returns the first match in the filesystem's iteration order, rebuilt on root.
    if (like(it->path().filename().string(), pattern)) return root + "/" + it->path().lexically_relative(root).string();
  }
  return ns::Bundle::mainBundle()->resourcePath() + "/" + kRezidarResourceBundleName;
}

bool JsUpdateManager::verifyFolder(const std::string& folder) const {
  return RZSDKUpdateVerify::isNativeResourceFileValid(folder);
}

bool JsUpdateManager::cryptoVerifyFolder(const std::optional<std::string>& folder) {
  // A nullopt folder gives false.
  return folder && RZSDKUpdateVerify::isNativeResourceFileValid(*folder);
}

int64_t JsUpdateManager::getFrequency() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return configDic_["frequency"].int64Value();
}

ns::Value JsUpdateManager::getVersion() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return configDic_["version"];
}

void JsUpdateManager::clearJsTmpStorage() {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    stagingFolderPath_.clear();
  }
  // Staging folders a run left when the process ended under it, and the folder earlier versions
  // of the kit unpacked downloads into.
  std::error_code error;
  for (fs::directory_iterator it(libCachesFolderPath_, error), end; !error && it != end; it.increment(error)) {
    // rfind at position 0 is a prefix test, so a folder like ".unpack-a1B2c3" matches.
    if (it->path().filename().string().rfind(kStagingPrefix, 0) == 0) deleteFolder(it->path().string());
  }
  // The caches/js folder is removed as well.
  deleteFolder(libCachesFolderPath_ + "/js");
}
void JsUpdateManager::clearJsFinalStorage() { deleteFolder(jsFinalFolderPath_); }
void JsUpdateManager::deleteFolder(const std::string& path) { pemo_files::remove(path); }

bool JsUpdateManager::renameFolder(const std::string& folder, const std::string& newName) {
  // The target comes from newName, while the installed path is always jsFinalFolderPath_; with
  // "finaljs" the two are the same.
  const fs::path target = fs::path(libCachesFolderPath_) / newName;
  const fs::path installed = jsFinalFolderPath_;
  const fs::path aside = installed.string() + ".old";
  std::error_code error;
  // A ".old" left by an interrupted swap is cleared first, so the step-aside rename has a free
  // name.
  deleteFolder(aside.string());
  // The installed package steps aside, the new one takes its place, and only then does the old
  // one go: a failed move puts the installed package back.
  const bool hadInstalled = fs::exists(installed, error);
  if (hadInstalled) {
    fs::rename(installed, aside, error);
    if (error) return false;
  }
  fs::rename(folder, target, error);
  if (error) {
    // The error is reused here, and the result of putting the installed package back is not
    // checked.
    if (hadInstalled) fs::rename(aside, installed, error);
    return false;
  }
  deleteFolder(aside.string());
  return true;
}

void JsUpdateManager::setTimer(unsigned interval, unsigned delay) {
  // The new timer does not run until startTimer is called.
  auto timer = std::make_shared<JsUpdateTimer>(interval, delay);
  std::shared_ptr<JsUpdateTimer> previous;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    previous = std::exchange(updateTimer_, std::move(timer));
  }
  // The previous timer is stopped outside stateMutex_, since stop takes the timer's own mutex.
  if (previous) previous->stop();
}

void JsUpdateManager::startTimer(const std::string& businessId) {
  std::shared_ptr<JsUpdateTimer> timer;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    timer = updateTimer_;
  }
  if (!timer) return;
  // The timer lives inside the manager: a weak reference keeps the two from holding each other.
  std::weak_ptr<JsUpdateManager> weak = std::static_pointer_cast<JsUpdateManager>(shared_from_this());
  timer->start([weak, businessId] {
    // When the manager is gone, a firing does nothing.
    if (auto self = weak.lock()) self->update(businessId);
  });
}

void JsUpdateManager::stopTimer() {
  std::shared_ptr<JsUpdateTimer> timer;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    timer = updateTimer_;
  }
  // The timer stays in updateTimer_, so startTimer can start it again.
  if (timer) timer->stop();
}

ns::Value JsUpdateManager::JSONValue(const std::optional<std::string>& text) {
  return JsUpdateVersionController::JSONValue(text);
}

std::string JsUpdateManager::zipRequestPath() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return zipRequestPath_;
}

std::string JsUpdateManager::zipVersion() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return zipVersion_;
}

std::string JsUpdateManager::stagingFolderPath() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return stagingFolderPath_;
}

std::string JsUpdateManager::jsTmpFolderPath() const {
  const std::string staging = stagingFolderPath();
  // For a staging folder "<caches>/.unpack-abc123" this gives "<caches>/.unpack-abc123/js".
  return staging.empty() ? staging : staging + "/js";
}

std::string JsUpdateManager::zipLocalPath() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return zipLocalPath_;
}
