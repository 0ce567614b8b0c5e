// JsUpdateManager: installs the Pemo kit's script package and keeps it fresh. At start-up the
// bridge installs the package shipped in the resource bundle when none is installed
// (loadBundleJsZip); a timer asks the package server for a newer package of a business id, and
// when one is offered downloads it, unpacks it under <library>/caches, verifies it (the folder
// check of RZSDKUpdateVerify), swaps it in for the installed one and records its version.
//
// Folders: <library>/caches/finaljs holds the installed package and <library>/caches/config.json
// its configuration. Downloads go to the temporary folder. Each package is unpacked, within
// bounds, into a staging folder of its own, <library>/caches/.unpack-XXXXXX, and nothing of it
// leaves that folder before its js folder has passed the check: only then is its "config.json"
// (which the signature does not cover) read and copied beside the installed package. The staging
// folder is removed whatever the outcome.
//
// Threads: update runs on the timer's queue and blocks it on synchronous HTTP; loadBundleJsZip
// runs on the main thread. The two take one lock, so they never work on the folders at once, and
// runs of one manager never overlap. A failed step leaves the installed package and the defaults
// as they were.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/object.h"
#include "src/sdk/pemo/package/js_update_timer.h"
#include "src/sdk/pemo/package/js_update_version.h"

class JsUpdateManager : public ns::Object {
  NS_DECLARE_CLASS(JsUpdateManager)
 public:
  JsUpdateManager();
  ~JsUpdateManager() override;

  // The package server's host (and port): configuration, from QM_PEMO_PACKAGE_HOST when set, else
  // a reserved name that never resolves.
  static std::string packageServerHost();
  static void setPackageServerHost(std::string host);

  // One update run; nothing when a run is in progress.
  void update(const std::string& businessId);
  // What a check reply offers: the zip's address and version.
  struct Offer {
    std::string url;
    std::string version;
  };
  // The offer of a check reply's body (JSON, blanks around it allowed); nullopt unless "type" is 1.
  static std::optional<Offer> parseCheckReply(const ns::Data& body);
  // A package's "config.json": the dictionary as read, its "version" as whole decimal text ("" when
  // it is not a number) and its "frequency" in minutes (0 when absent, negative or not a number).
  struct PackageConfig {
    ns::Value dictionary;
    std::string version;
    int64_t frequency = 0;
  };
  static PackageConfig parsePackageConfig(const std::optional<ns::Data>& bytes);

  // Asks the server; true when it offers a package (a 200 reply with "type" 1).
  bool checkUpdate(const std::string& businessId);
  // Downloads the offered package over http or https; false, with nothing left at the target,
  // when that fails or the reply is not 200.
  bool loadZip();
  // Unpacks the downloaded zip into a fresh staging folder; an archive that fails or passes the
  // bounds leaves none.
  void unzip();
  // Verifies the staged package, swaps it in and takes its configuration; recordTime stamps
  // "last_update_time". The staging folder is gone after.
  bool validate(bool recordTime);
  // Installs the shipped package (its copy "bundlejs.zip" in the temporary folder is reused).
  bool loadBundleJsZip();
  // The main bundle's first file or folder whose name matches pattern ("*" and "?" as wildcards),
  // else the main bundle's resource of that name.
  std::string searchForPathWithPattern(const std::string& pattern) const;

  bool verifyFolder(const std::string& folder) const;
  static bool cryptoVerifyFolder(const std::optional<std::string>& folder);
  int64_t getFrequency() const;
  ns::Value getVersion() const;
  // Removes every staging folder.
  void clearJsTmpStorage();
  void clearJsFinalStorage();
  static void deleteFolder(const std::string& path);
  // Moves folder into the place of <library>/caches/newName, the installed package making way; on
  // failure the installed package stays.
  bool renameFolder(const std::string& folder, const std::string& newName);

  // Replaces the timer (minutes); startTimer runs update(businessId) on each firing.
  void setTimer(unsigned interval, unsigned delay);
  void startTimer(const std::string& businessId);
  void stopTimer();

  static ns::Value JSONValue(const std::optional<std::string>& text);

  bool isWorking() const { return isWorking_; }
  const std::shared_ptr<JsUpdateVersionController>& versionController() const { return versionController_; }
  const std::string& libCachesFolderPath() const { return libCachesFolderPath_; }
  // The staging folder of the package unpacked and not yet validated, and its js folder; "" when
  // there is none.
  std::string stagingFolderPath() const;
  std::string jsTmpFolderPath() const;
  const std::string& jsFinalFolderPath() const { return jsFinalFolderPath_; }
  std::string zipRequestPath() const;
  std::string zipVersion() const;
  std::string zipLocalPath() const;

 private:
  bool installStaged(const std::string& staging, bool recordTime);

  std::string libCachesFolderPath_;
  std::string jsFinalFolderPath_;
  std::shared_ptr<JsUpdateVersionController> versionController_;

  mutable std::mutex stateMutex_;  // the fields below
  ns::Value configDic_;
  std::string zipRequestPath_;
  std::string zipVersion_;
  std::string zipLocalPath_;
  std::string stagingFolderPath_;
  std::shared_ptr<JsUpdateTimer> updateTimer_;

  std::atomic<bool> isWorking_{false};
  std::mutex workMutex_;  // an update run or a shipped install
};
