// cpush::CPushStatisticsManager: the push kit's statistics. Each action (a REST reply, a handled
// notification) is kept in memory and in the log file "push_statistics_log.plist" in Documents,
// and starts an upload of every pending action: the JSON document (device, network, channel,
// application and the actions in order), gzip-compressed with its two magic bytes replaced by
// 0x75 0x7B, Base64-encoded and escaped, posted as "stats=...&os=ios&pbVer=1.0". Reply code 0
// removes the actions that upload carried; 50009 removes all and switches statistics off; any
// other code keeps them for the next upload. Nothing is recorded while statistics are off.
//
// Ownership: one shared instance, made on first use from the log file (so the actions of an
// earlier run go with the next upload). Threads: record() from any thread; the upload is built
// and sent on the global queue and its outcome applied on the main queue; the pending actions
// are guarded by a lock.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "src/sdk/push/behavior.h"

namespace cpush {

struct NetworkInfoData {
  std::string providerName;
  std::string mcc;
  std::string mnc;
  bool hasCarrier = false;
};

class CPushStatisticsManager {
 public:
  static constexpr const char* kLogFileName = "push_statistics_log.plist";
  static constexpr int kStatisticsOffCode = 50009;

  static std::shared_ptr<CPushStatisticsManager> sharedInstance();
  // Forgets the shared instance, as a new process would; the log file stays.
  static void resetForTesting();
  // Uploads started and not yet applied on the main queue, in the whole process.
  static size_t uploadsInFlightForTesting();
  // Records action with the shared manager.
  static void addAction(const std::shared_ptr<Behavior>& action);

  // Records one action and starts an upload (see the file comment).
  void record(const std::shared_ptr<Behavior>& action);
  // Builds and sends an upload of the pending actions in the background.
  void checkStatSend();

  std::vector<std::shared_ptr<Behavior>> actions() const;

  // The log file: the records in order; nullopt when it is missing or unreadable.
  std::optional<ns::Array> readCPLogData() const;
  bool writeCPLogData(const ns::Array& records) const;
  void clearCPLogData() const;

  // The upload document of these actions, as JSON text.
  std::optional<std::string> generateWholeJsonData(const std::vector<std::shared_ptr<Behavior>>& actions) const;
  // The document gzip-compressed; nullopt when there is none or compression failed.
  std::optional<ns::Data> generateZipData(const std::vector<std::shared_ptr<Behavior>>& actions) const;
  // The form body; nullopt when there is no compressed stream.
  std::optional<ns::Data> generateEneryptData(const std::vector<std::shared_ptr<Behavior>>& actions) const;

  // Percent-escapes what may not stand in a URL and every mark but "-._".
  static std::string encodeURL(const std::string& text);
  static NetworkInfoData getCellularProviderName();
  // The IPv4 address of en0, else of pdp_ip0, else "0.0.0.0".
  static std::string getIPAddress();
  // The model text of the machine identifier.
  static std::string platformString();
  static std::string getDeviceAndOSInfo();
  // YES the first time on an installation (user-defaults key "push_statictics_first_trigger").
  static bool checkFirstTimeUpload();

  CPushStatisticsManager();

 private:
  void applyResponse(int code, const std::vector<std::shared_ptr<Behavior>>& sent);
  void writeActionsLocked() const;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Behavior>> actions_;
};

}  // namespace cpush
