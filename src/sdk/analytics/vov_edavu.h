// VovEdavu: the analytics kit's face, class functions only. The application starts it once with
// its key (startWithAppkey) and reports named actions with event(); from then on the kit follows
// the application's activity notifications by itself: becoming active starts a session and queues
// a launch record, resigning active or terminating makes a terminate record with the session's
// duration. Records wait in the memory lists of VovEdavuInternal until the report policy lets
// them out in one upload, or until they are saved to the job file for the next launch.
//
// Process-wide state (key, channel, session id, policy, switches) lives for the process;
// resetForTesting() forgets it. Threads: the application calls from the main thread, where the
// notification handlers also run; launch records are made on the internal's creatQueue. Every
// access to the record lists holds the internal's lock. Failure: refused input (a bad event id)
// is logged as a warning and dropped; nothing is raised to the application.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/ui/alert_view.h"

class VDANEvent;
class VovEdavuInternal;

// Optional supplier of the key, channel and user facts. A method counts only when responds()
// names it; the kit asks once, when the delegate is set.
class VovEdavuDelegate {
 public:
  enum class Selector { AppKey, ChannelId, Gender, UserId, Age, AppUpdate };
  static constexpr size_t kSelectorCount = 6;

  virtual ~VovEdavuDelegate() = default;
  virtual bool responds(Selector /*selector*/) const { return false; }

  // Used when the start call gave no key or channel.
  virtual std::optional<std::string> appKey() { return std::nullopt; }
  virtual std::optional<std::string> channelId() { return std::nullopt; }
  // 0 unknown, 1 and 2 the two genders.
  virtual int gender() { return 0; }
  virtual std::optional<std::string> user_id() { return std::nullopt; }
  virtual int age() { return 0; }
  // The answer of an update check.
  virtual void appUpdate(const ns::Value& /*answer*/) {}
};

class VovEdavu : public ns::Object, public ui::AlertViewDelegate {
  NS_DECLARE_CLASS(VovEdavu)

 public:
  static constexpr const char* kAgentVersion = "2.2.2.FreeUDID";
  // Event ids longer than this many UTF-8 bytes are refused.
  static constexpr size_t kMaxEventIdBytes = 128;
  // Sessions longer than this are taken for a clock fault and reported as kFallbackDuration.
  static constexpr double kMaxSessionSeconds = 7200;
  static constexpr double kFallbackDuration = 60;
  // Timed events of six hours or more are dropped.
  static constexpr int kMaxTimedEventMilliseconds = 21600000;

  // Upload triggers.
  enum Job { kLaunchJob = 0, kTerminateJob = 1, kEventJob = 2 };

  // The collector's base addresses ("http://host"), each with a fallback tried when the first fails:
  // the log ("/app_logs"), the update check ("/api/check_app_update") and the online configuration
  // ("/check_config_update"). Compiled under .invalid names; the environment variables
  // QM_DEDOV_LOG_HOST, QM_DEDOV_LOG_FALLBACK, QM_DEDOV_UPDATE_HOST, QM_DEDOV_UPDATE_FALLBACK,
  // QM_DEDOV_CONFIG_HOST and QM_DEDOV_CONFIG_FALLBACK override them at first use; tests set them.
  struct Hosts {
    std::string log = "http://applog.dedov.invalid";
    std::string logFallback = "http://applog2.dedov.invalid";
    std::string update = "http://update.dedov.invalid";
    std::string updateFallback = "http://update2.dedov.invalid";
    std::string config = "http://config.dedov.invalid";
    std::string configFallback = "http://config2.dedov.invalid";
  };
  static Hosts hosts();
  static void setHosts(Hosts hosts);

  // --- Start and sessions.
  // startWithAppkey(key, 1, nullopt).
  static void startWithAppkey(const std::optional<std::string>& appKey);
  // Stores a non-empty key (with a new session id made from it) and channel, applies the policy
  // (the user defaults' "report_policy" wins), observes the application and starts the first
  // session one second later unless the application becomes active first.
  static void startWithAppkey(const std::optional<std::string>& appKey, int reportPolicy,
                              const std::optional<std::string>& channelId);
  static void setDelegate(const std::weak_ptr<VovEdavuDelegate>& delegate);
  static void setDelegate(const std::weak_ptr<VovEdavuDelegate>& delegate, int reportPolicy);
  // Observes becoming active, resigning active and terminating; once per process.
  static void addObserverForSession();
  static void startSession();
  static void stopSession();
  static void ensureFirstLaunch();
  // Queues markAppLaunchedTime on the creatQueue.
  static void launchJob();
  static void markAppLaunchedTime();
  static void markTerminatedTime();
  // The current session id, made when there is none.
  static std::string sessionID();
  // The current session id, nullopt between sessions.
  static std::optional<std::string> currentSessionID();
  static std::shared_ptr<VovEdavu> sharedInstance();
  static std::shared_ptr<VovEdavuInternal> sharedInternal();

  // --- Counted events: the label defaults to the id (event) or "" (eventAcc); du is milliseconds.
  static void event(const std::optional<std::string>& eventId);
  static void event(const std::optional<std::string>& eventId, const std::optional<std::string>& label);
  static void eventAcc(const std::optional<std::string>& eventId, int acc);
  static void eventLabelAcc(const std::optional<std::string>& eventId, const std::optional<std::string>& label,
                            int acc);
  static void eventDurations(const std::optional<std::string>& eventId, int du);
  static void eventLabelDurations(const std::optional<std::string>& eventId, const std::optional<std::string>& label,
                                  int du);
  static void eventJob(const std::optional<std::string>& eventId, const std::optional<std::string>& label, int acc,
                       int du);
  static void eventJob(const VDANEvent& event);
  // Non-nil, not blank, at most 128 UTF-8 bytes; otherwise a warning and false.
  static bool validEventID(const std::optional<std::string>& eventId);

  // --- Timed events: an end measures and records the newest begin of the same id and label.
  static void beginEvent(const std::optional<std::string>& eventId);
  static void endEvent(const std::optional<std::string>& eventId);
  static void beginEvent(const std::optional<std::string>& eventId, const std::optional<std::string>& label);
  static void endEvent(const std::optional<std::string>& eventId, const std::optional<std::string>& label);

  // --- Key-value events, kept per session.
  static void event(const std::optional<std::string>& eventId, const ns::Dictionary& attributes);
  static void event(const std::optional<std::string>& eventId, const ns::Dictionary& attributes, int du);
  static void beginEvent(const std::optional<std::string>& eventId, const std::optional<std::string>& primarykey,
                         const ns::Dictionary& attributes);
  static void endEventPrimarykey(const std::optional<std::string>& eventId,
                                 const std::optional<std::string>& primarykey);
  static void ekvPerformJob();

  // --- Settings and small accessors.
  static void setLogEnabled(bool enabled);
  static bool dedovLogEnabled();
  // Replaces the bundle's version in reports; nullopt or "" is ignored.
  static void setAppVersion(const std::optional<std::string>& version);
  // The version set, or "".
  static std::string appVersion();
  static std::string getAgentVersion() { return kAgentVersion; }
  static void setWrapperType(const std::optional<std::string>& type);
  static void setWrapperVersion(const std::optional<std::string>& version);
  static void setWrapperType(const std::optional<std::string>& type, const std::optional<std::string>& version);
  static bool hasDedovJobRunning();
  static void setDedovJobRunning(bool running);
  // Sets the running flag when it was clear; whether this call set it.
  static bool claimJobRunning();
  // Marks the application as crashed whatever the argument: the session stop then uploads nothing.
  static void setAppCrashed(bool crashed);
  static bool appCrashed();
  static void appLaunched() {}
  static void appTerminated() {}

  // --- Report policy and upload.
  // Maps the value given (4 to 3, 6 to 6, 7 to 2 on systems from 4.0 on, anything else to 1) and
  // keeps the value given as the internal's policy.
  static void setReportPolicy(int policy);
  static int reportPolicy();
  static int dedovJobPolicy() { return reportPolicy(); }
  // Values below 10 or above 86400 seconds give 10.
  static void setLogSendInterval(double seconds);
  static double logSendInterval();
  static bool shouldCommitJob(int job);
  static void preparePerformJob(int job);

  // --- Crash capture (crash_capture.h has the handlers).
  // With true, arms crash capture 0.01 s later on the current run loop and records what
  // "VovEdavuCrashCatch" reports; false before the start call keeps capture off.
  static void setCrashReportEnabled(bool enabled);
  static bool crashReportEnabled();
  static void installUncaughtExceptionHandler();
  // The crash text of the exception a "VovEdavuCrashCatch" notification carries, recorded.
  static void saveCrashInfo(const ns::Notification& notification);

  // --- Update check (answers through the delegate, a named method or an alert).
  static void checkUpdate();
  static void checkUpdate(const std::string& title, const std::string& cancelButtonTitle,
                          const std::string& otherButtonTitles);
  // The delegate becomes the kit's delegate; selector names its method taking the answer
  // (registered with ns::Class::addMethod), used when the delegate does not answer appUpdate.
  static void checkUpdateWithDelegate(const std::weak_ptr<VovEdavuDelegate>& delegate, const std::string& selector);
  static void checkAppUpdateResult();
  // One request; false when no reply came.
  static bool checkAppUpdate(const std::string& url);
  static void appUpdateWithAlert(const ns::Value& answer);
  static ns::Dictionary setAppUpdateData();
  static std::string appUpdateSeletor();
  static void setAppUpdateSeletor(const std::string& selector);
  // The alert texts and the remembered update page.
  static std::string updateAlertTitle();
  static std::optional<std::string> updatePagePath();
  void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int64_t buttonIndex) override;

  // --- Online configuration.
  static void updateOnlineConfig();
  static void updateOnlineConfigSync();
  static void _updateOnlineConfig();
  static bool getOnlineConfigParams(const std::string& url);
  static ns::Dictionary setConfigData();
  static void postOnlineConfigDidFinishedNotification();
  // The free parameters of the last configuration: nil when none.
  static ns::Value getConfigParams();
  static std::optional<std::string> getConfigParams(const std::string& key);

  // --- Page views and location, carried by the next terminate record.
  static void logPageView(const std::optional<std::string>& name, int seconds);
  static void beginLogPageView(const std::optional<std::string>& name);
  static void endLogPageView(const std::optional<std::string>& name);
  // A toggle timing the page in the internal's page table (not reported).
  static void logPageView(const std::optional<std::string>& name);
  static ns::Array dedovPageViews();
  static void setLatitude(double latitude, double longitude);
  static void setLocation(const std::optional<std::pair<double, double>>& coordinate);

  // --- Instance side.
  // The stored key, else the delegate's, else "".
  std::string appKey() const;
  // The stored channel, else the delegate's, else "App Store".
  std::string channelId() const;
  int gender() const;
  int age() const;
  std::string user_id() const;
  void noAppKeyException() const;
  const std::shared_ptr<VovEdavuInternal>& internal() const { return internal_; }
  std::optional<std::string> wrapperType() const;
  std::optional<std::string> wrapperVersion() const;

  // --- Tests.
  // The wait of the session stop under policy 2 (one second); by default the calling thread sleeps.
  static void setBlockingWait(std::function<void(double seconds)> wait);
  // The wait of the crash handler before the process ends (one second); by default it sleeps.
  static void setCrashWait(std::function<void(double seconds)> wait);
  static void crashWait(double seconds);
  // Waits for the queued launch records, saves and uploads to finish.
  static void waitUntilIdle();
  // Forgets the process-wide state, the observers and the shared instance, as a new process would.
  static void resetForTesting();

  VovEdavu();

 private:
  std::shared_ptr<VovEdavuInternal> internal_;
  std::optional<std::string> wrapperType_;
  std::optional<std::string> wrapperVersion_;
};
