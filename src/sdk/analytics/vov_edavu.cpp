// VovEdavu: start, sessions, settings and the instance side. Events are in vov_edavu_events.cpp.
#include "src/sdk/analytics/vov_edavu.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/device/device_facts.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "src/sdk/analytics/crash_capture.h"
#include "src/sdk/analytics/vdan_records.h"
#include "src/sdk/analytics/vdan_util.h"
#include "src/sdk/analytics/vov_edavu_internal.h"
#include "src/sdk/analytics/vov_edavu_state.h"

namespace vovedavu {

// The state is made on the first call and never destroyed, so calls made while the program exits
// still find it.
State& state() {
  static State* s = new State();
  return *s;
}

// The address of this private static byte is a unique token. Observers and delayed performs are
// registered under it, so resetForTesting can remove exactly these.
const void* owner() {
  static const char tag = 0;
  return &tag;
}

void resetState() {
  State& s = state();
  {
    // Texts, callbacks, page timings and location are cleared under the mutex. The flags below are
    // set outside it, as every other access to them in this file is.
    std::lock_guard lock(s.mutex);
    s.appKey.reset();
    s.channel.reset();
    s.sessionId.reset();
    s.appVersion.reset();
    s.instance.reset();
    s.blockingWait = nullptr;
    s.crashWait = nullptr;
    s.hosts.reset();
    s.alertTitle.reset();
    s.alertCancel.clear();
    s.alertOther.clear();
    s.updatePath.reset();
    s.updateSelector.clear();
    s.pageViews.clear();
    s.pageViewStarts.clear();
    s.toggleStarts.clear();
    s.toggleViews.clear();
    s.latitude = 0;
    s.longitude = 0;
    s.gpsTime = 0;
  }
  // The flags go back to their start values: policy 1, a 10-second send interval, crash reporting
  // on, and no job, crash, launch, session or observer recorded.
  s.jobPolicy = 1;
  s.sendInterval = 10.0;
  s.logEnabled = false;
  s.crashReportEnabled = true;
  s.jobRunning = false;
  s.appCrashed = false;
  s.launchHasBegan = false;
  s.firstStartSessionHasFinished = false;
  s.observerAdded = false;
}

}  // namespace vovedavu

using vovedavu::State;
using vovedavu::state;

NS_DEFINE_CLASS(VovEdavu, ns::Object)

namespace {


// An unset or empty variable keeps the built-in host.
std::string fromEnvironment(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::move(fallback);
}

// Decision table [job][policy]: whether a trigger sends under a policy. Rows 3 and 4 and columns
// 0 and 4 are never reached by the kit's triggers and mapping.
constexpr int kDecisions[5][5] = {
    {1, 1, 0, 0, 1},
    {0, 0, 1, 0, 0},
    {1, 0, 0, 0, 1},
    {1, 1, 0, 1, 1},
    {0, 0, 0, 0, 0},
};

// The callback is copied out under the lock and called outside it, so a wait that blocks or calls
// back into the kit does not hold the mutex. With no callback set, the thread sleeps instead.
void waitWith(std::function<void(double)> State::*which, double seconds) {
  std::function<void(double)> wait;
  {
    std::lock_guard lock(state().mutex);
    wait = state().*which;
  }
  if (wait) {
    wait(seconds);
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
}

void blockFor(double seconds) { waitWith(&State::blockingWait, seconds); }

}  // namespace

VovEdavu::VovEdavu() : internal_(VovEdavuInternal::create()) {}

std::shared_ptr<VovEdavu> VovEdavu::sharedInstance() {
  std::lock_guard lock(state().mutex);
  // The instance and the alert texts are made under the same lock, so callers racing on the first
  // call all get one instance.
  if (!state().instance) {
    state().instance = std::make_shared<VovEdavu>();
    // The update alert's texts, from the bundle's strings when it has them.
    auto bundle = ns::Bundle::mainBundle();
    // The second argument is the fallback used when the bundle's strings have no entry for the
    // key.
    state().alertTitle = bundle->localizedStringForKey("vdUpdateTitle", "有可用的新版本");
    state().alertCancel = bundle->localizedStringForKey("vdUpdateCancel", "忽略此版本");
    state().alertOther = bundle->localizedStringForKey("vdUpdateOK", "访问 Store");
  }
  return state().instance;
}

VovEdavu::Hosts VovEdavu::hosts() {
  std::lock_guard lock(state().mutex);
  if (!state().hosts) {
    Hosts hosts;
    // Each host is read once from its environment variable and then cached in state; setHosts
    // replaces the cache.
    hosts.log = fromEnvironment("QM_DEDOV_LOG_HOST", hosts.log);
    hosts.logFallback = fromEnvironment("QM_DEDOV_LOG_FALLBACK", hosts.logFallback);
    hosts.update = fromEnvironment("QM_DEDOV_UPDATE_HOST", hosts.update);
    hosts.updateFallback = fromEnvironment("QM_DEDOV_UPDATE_FALLBACK", hosts.updateFallback);
    hosts.config = fromEnvironment("QM_DEDOV_CONFIG_HOST", hosts.config);
    hosts.configFallback = fromEnvironment("QM_DEDOV_CONFIG_FALLBACK", hosts.configFallback);
    state().hosts = hosts;
  }
  return *state().hosts;
}

void VovEdavu::setHosts(Hosts hosts) {
  std::lock_guard lock(state().mutex);
  state().hosts = std::move(hosts);
}

std::shared_ptr<VovEdavuInternal> VovEdavu::sharedInternal() { return sharedInstance()->internal(); }

// --- Start and sessions.

void VovEdavu::startWithAppkey(const std::optional<std::string>& appKey) { startWithAppkey(appKey, 1, std::nullopt); }

void VovEdavu::startWithAppkey(const std::optional<std::string>& appKey, int reportPolicy,
                               const std::optional<std::string>& channelId) {
  dedovLog("analytics agent version %s and app version %s", getAgentVersion().c_str(),
           VDANUtil::appVersionString().c_str());
  // Makes sure the instance and its internal object exist before the policy and the observers need
  // them.
  sharedInstance();
  // A missing or empty key keeps whatever key and session id were there before.
  if (nonEmptyText(appKey)) {
    {
      std::lock_guard lock(state().mutex);
      state().appKey = appKey;
    }
    // Made after the key is stored, so the key goes into it.
    std::string sessionId = VDANUtil::sessionId();
    std::lock_guard lock(state().mutex);
    state().sessionId = sessionId;
  }
  if (nonEmptyText(channelId)) {
    std::lock_guard lock(state().mutex);
    state().channel = channelId;
  }
  auto defaults = ns::UserDefaults::standardUserDefaults();
  // A stored "report_policy" default overrides the policy passed in.
  if (!defaults->objectForKey("report_policy").isNil()) {
    reportPolicy = static_cast<int>(defaults->integerForKey("report_policy"));
  }
  setReportPolicy(reportPolicy);
  addObserverForSession();
  // One second later a session is started, unless a did-become-active notification has already
  // started one.
  ns::RunLoop::current().performAfter(1.0, [] { ensureFirstLaunch(); }, vovedavu::owner());
}

void VovEdavu::setDelegate(const std::weak_ptr<VovEdavuDelegate>& delegate) { setDelegate(delegate, 1); }

void VovEdavu::setDelegate(const std::weak_ptr<VovEdavuDelegate>& delegate, int reportPolicy) {
  auto internal = sharedInternal();
  internal->setDelegate(delegate);
  setReportPolicy(reportPolicy);
  std::array<bool, VovEdavuDelegate::kSelectorCount> has{};
  if (auto d = delegate.lock()) {
    // Which callbacks the delegate answers is read here, one flag per selector, and stored with
    // the internal object. A delegate that is already gone leaves every flag false.
    for (size_t i = 0; i < has.size(); ++i) has[i] = d->responds(static_cast<VovEdavuDelegate::Selector>(i));
  }
  internal->setDelegateHas(has);
  addObserverForSession();
}

void VovEdavu::addObserverForSession() {
  // The exchange lets this run only once until resetState clears the flag, even though both
  // startWithAppkey and setDelegate call it.
  if (state().observerAdded.exchange(true)) return;
  auto& center = ns::NotificationCenter::defaultCenter();
  auto application = ui::Application::sharedApplication();
  center.addObserver(vovedavu::owner(), ns::UIApplicationDidBecomeActiveNotification, application,
                     [](const ns::Notification&) { startSession(); });
  center.addObserver(vovedavu::owner(), ns::UIApplicationWillResignActiveNotification, application,
                     [](const ns::Notification&) { stopSession(); });
  center.addObserver(vovedavu::owner(), ns::UIApplicationWillTerminateNotification, application,
                     [](const ns::Notification&) { stopSession(); });
  // Re-applies the current crash setting; when reporting is on, this schedules the exception
  // handler and adds the crash observer.
  setCrashReportEnabled(crashReportEnabled());
}

void VovEdavu::startSession() {
  // Makes a new session id if the last stop cleared it.
  sessionID();
  // Set before launchJob, so the delayed ensureFirstLaunch does not start a second session.
  state().firstStartSessionHasFinished = true;
  launchJob();
}

void VovEdavu::stopSession() { markTerminatedTime(); }

void VovEdavu::ensureFirstLaunch() {
  if (!state().firstStartSessionHasFinished) startSession();
}

void VovEdavu::launchJob() {
  sharedInternal()->creatQueue()->addOperation([] { markAppLaunchedTime(); });
}

void VovEdavu::markAppLaunchedTime() {
  auto internal = sharedInternal();
  // Under policy 2 the instance data is dropped before the saved job is loaded.
  if (reportPolicy() == 2) internal->clearInstanceData();
  VovEdavuInternal::loadJobFromFileAndInstance();
  auto sessionId = currentSessionID();
  // markTerminatedTime subtracts this launch time to get the session duration.
  internal->setLastLaunchTime(ns::Clock::nowSeconds());
  internal->setLastSessionId(sessionId);
  VDANLaunch launch;
  launch.setSession_id(sessionId);
  ns::Dictionary record = launch.attributes();
  internal->withLists([&](VovEdavuInternal::Lists& lists) { lists.launches.push_back(record); });
  // Until this is set, shouldCommitJob refuses every job.
  state().launchHasBegan = true;
  preparePerformJob(kLaunchJob);
}

void VovEdavu::markTerminatedTime() {
  auto internal = sharedInternal();
  VDANTerminate terminate;
  {
    std::lock_guard lock(state().mutex);
    state().updatePath.reset();
    // The page views move into the record; the clear leaves the moved-from list in a known empty
    // state.
    terminate.pageViews() = std::move(state().pageViews);
    state().pageViews.clear();
  }
  // Whole seconds since the last launch. A span above kMaxSessionSeconds is reported as
  // kFallbackDuration.
  double seconds = std::trunc(ns::Clock::nowSeconds() - internal->lastLaunchTime());
  terminate.setDuration(seconds > kMaxSessionSeconds ? kFallbackDuration : seconds);
  terminate.setSession_id(currentSessionID());
  {
    std::lock_guard lock(state().mutex);
    // A location is reported only when both coordinates are non-zero, and it is used up, so the
    // next session does not carry it unless a new one is given.
    if (state().latitude != 0 && state().longitude != 0) {
      terminate.setLatitude(state().latitude);
      terminate.setLongitude(state().longitude);
      terminate.setGps_time(state().gpsTime);
      state().latitude = 0;
      state().longitude = 0;
      state().gpsTime = 0;
    }
  }
  ns::Dictionary record = terminate.attributes();
  // sessionID makes an id when none is current, so the key-value batch always has a key.
  std::string sessionId = sessionID();
  internal->withLists([&](VovEdavuInternal::Lists& lists) {
    lists.terminates.push_back(record);
    if (!lists.currentEkvArray.empty()) {
      // The batch takes a copy and the session's records leave, so none travels twice.
      lists.ekvSession.set(sessionId, lists.currentEkvArray);
      lists.ekv.push_back(lists.ekvSession);
      lists.ekvSession.clear();
      lists.currentEkvArray.clear();
    }
  });
  // Policy 2 saves the job with false first, tries the upload, and then holds the thread; every
  // other policy tries the upload first and then saves with true.
  if (reportPolicy() == 2) {
    VovEdavuInternal::saveJobAndClean(false);
    // After a crash, no upload is tried from here.
    if (!appCrashed()) preparePerformJob(kTerminateJob);
    // Gives the save and the upload a moment before the application goes away.
    blockFor(1.0);
  } else {
    if (!appCrashed()) preparePerformJob(kTerminateJob);
    VovEdavuInternal::saveJobAndClean(true);
  }
  std::lock_guard lock(state().mutex);
  // Cleared so that the next become-active makes a new id.
  state().sessionId.reset();
}

std::string VovEdavu::sessionID() {
  {
    std::lock_guard lock(state().mutex);
    if (state().sessionId) return *state().sessionId;
  }
  // Made outside the lock: it asks the instance for the key, which may ask the delegate.
  std::string made = VDANUtil::sessionId();
  std::lock_guard lock(state().mutex);
  // Another thread may have stored an id in the meantime; the first one stored wins, and both
  // callers return it.
  if (!state().sessionId) state().sessionId = made;
  return *state().sessionId;
}

// Unlike sessionID this never makes an id, so it is nullopt between a stop and the next start.
std::optional<std::string> VovEdavu::currentSessionID() {
  std::lock_guard lock(state().mutex);
  return state().sessionId;
}

// --- Settings.

void VovEdavu::setLogEnabled(bool enabled) { state().logEnabled = enabled; }
bool VovEdavu::dedovLogEnabled() { return state().logEnabled; }

void VovEdavu::setAppVersion(const std::optional<std::string>& version) {
  // Missing or empty versions are ignored, so appVersionString falls back to the bundle.
  if (!nonEmptyText(version)) return;
  std::lock_guard lock(state().mutex);
  state().appVersion = version;
}

std::string VovEdavu::appVersion() {
  std::lock_guard lock(state().mutex);
  return state().appVersion.value_or("");
}

void VovEdavu::setWrapperType(const std::optional<std::string>& type) {
  if (!nonEmptyText(type)) return;
  // sharedInstance takes the same mutex itself, so it is called before the lock is taken.
  auto instance = sharedInstance();
  std::lock_guard lock(state().mutex);
  instance->wrapperType_ = type;
}

void VovEdavu::setWrapperVersion(const std::optional<std::string>& version) {
  if (!nonEmptyText(version)) return;
  auto instance = sharedInstance();
  std::lock_guard lock(state().mutex);
  instance->wrapperVersion_ = version;
}

void VovEdavu::setWrapperType(const std::optional<std::string>& type, const std::optional<std::string>& version) {
  setWrapperType(type);
  setWrapperVersion(version);
}

std::optional<std::string> VovEdavu::wrapperType() const {
  std::lock_guard lock(state().mutex);
  return wrapperType_;
}

std::optional<std::string> VovEdavu::wrapperVersion() const {
  std::lock_guard lock(state().mutex);
  return wrapperVersion_;
}

bool VovEdavu::hasDedovJobRunning() { return state().jobRunning; }
void VovEdavu::setDedovJobRunning(bool running) { state().jobRunning = running; }

bool VovEdavu::claimJobRunning() {
  bool expected = false;
  // Only the caller that turns the flag from false to true gets true.
  return state().jobRunning.compare_exchange_strong(expected, true);
}
// The argument is ignored: any call marks the app as crashed until resetState.
void VovEdavu::setAppCrashed(bool) { state().appCrashed = true; }
bool VovEdavu::appCrashed() { return state().appCrashed; }

// The mapping is 4 to 3 and 6 to 6, and 7 to 2 or 1 depending on the system version; every other
// policy maps to 1. The unmapped policy goes to the internal object.
void VovEdavu::setReportPolicy(int policy) {
  int mapped = 1;
  if (policy == 4) {
    mapped = 3;
  } else if (policy == 6) {
    mapped = 6;
  } else if (policy == 7) {
    // atof reads the leading number, so "17.2" gives 17.2 and policy 2; text that does not start
    // with a number gives 0 and policy 1.
    mapped = std::atof(dev::DeviceFacts::shared().systemVersion().c_str()) >= 4.0 ? 2 : 1;
  }
  state().jobPolicy = mapped;
  sharedInternal()->setPolicy(policy);
}

int VovEdavu::reportPolicy() { return state().jobPolicy; }

void VovEdavu::setLogSendInterval(double seconds) {
  // An interval below 10 or above 86400 seconds is replaced by 10, not clamped: 5 gives 10, and so
  // does 100000.
  state().sendInterval = (seconds < 10 || seconds > 86400) ? 10.0 : seconds;
}

double VovEdavu::logSendInterval() { return state().sendInterval; }

bool VovEdavu::shouldCommitJob(int job) {
  // Without a usable network, or before the first launch record, nothing is sent.
  if (VDANUtil::accessString().empty()) return false;
  if (!state().launchHasBegan) return false;
  auto defaults = ns::UserDefaults::standardUserDefaults();
  if (!defaults->objectForKey("dedov_report_interval").isNil()) {
    // A stored "dedov_report_interval" replaces the send interval and does not go through
    // setLogSendInterval's range check.
    state().sendInterval = static_cast<double>(defaults->integerForKey("dedov_report_interval"));
  }
  int policy = reportPolicy();
  if (policy == 6) {
    ns::Value last = defaults->objectForKey("lastPostInterval");
    // Policy 6 sends when no post time is stored, or when more than the interval has passed since
    // "lastPostInterval": stored 1000, now 1015 and interval 10 give a send.
    return last.isNil() || ns::Clock::nowSeconds() - last.doubleValue() > logSendInterval();
  }
  // The table is indexed only inside its bounds; policy 6 has already returned above.
  if (job < 0 || job > 4 || policy < 0 || policy > 4) return false;
  if (policy == 3 && job == kLaunchJob) {
    ns::Value day = defaults->objectForKey("lastPostDate");
    // Under policy 3 a launch sends only when the stored "lastPostDate" differs from today's local
    // dateString, so at most once a day.
    return day.isNil() || day.stringValue() != VDANUtil::dateString();
  }
  // Policy 4 sends only over WiFi, and then by the table.
  if (policy == 4 && VDANUtil::accessString() != "WiFi") return false;
  return kDecisions[job][policy] != 0;
}

void VovEdavu::preparePerformJob(int job) {
  // Nothing is decided while a job is running.
  if (hasDedovJobRunning()) return;
  if (shouldCommitJob(job)) sharedInternal()->beginPerformJob();
}

void VovEdavu::setCrashReportEnabled(bool enabled) {
  state().crashReportEnabled = enabled;
  // Turning reporting off only clears the flag; an installed handler and observer stay in place.
  if (!enabled) return;
  // The handler is installed from the run loop a moment later, not inside this call.
  ns::RunLoop::current().performAfter(0.01, [] { installUncaughtExceptionHandler(); }, vovedavu::owner());
  auto& center = ns::NotificationCenter::defaultCenter();
  // The old observer is removed before the new one is added, so enabling more than once leaves one
  // crash observer.
  center.removeObserver(vovedavu::owner(), kCrashCatchNotification);
  center.addObserver(vovedavu::owner(), kCrashCatchNotification, nullptr,
                     [](const ns::Notification& notification) { saveCrashInfo(notification); });
}

bool VovEdavu::crashReportEnabled() { return state().crashReportEnabled; }

void VovEdavu::installUncaughtExceptionHandler() { DedovInstallUncaughtExceptionHandler(); }

void VovEdavu::setCrashWait(std::function<void(double seconds)> wait) {
  std::lock_guard lock(state().mutex);
  state().crashWait = std::move(wait);
}

// Works like blockFor but uses its own crashWait callback.
void VovEdavu::crashWait(double seconds) { waitWith(&State::crashWait, seconds); }

// --- Instance side.

std::string VovEdavu::appKey() const {
  {
    std::lock_guard lock(state().mutex);
    // A stored key wins. Otherwise the delegate is asked, but only if it declared that it answers
    // for the app key.
    if (state().appKey) return *state().appKey;
  }
  if (internal_->delegateHas(VovEdavuDelegate::Selector::AppKey)) {
    if (auto delegate = internal_->delegate()) {
      if (auto key = delegate->appKey()) return *key;
    }
  }
  return "";
}

std::string VovEdavu::channelId() const {
  {
    std::lock_guard lock(state().mutex);
    if (nonEmptyText(state().channel)) return *state().channel;
  }
  if (internal_->delegateHas(VovEdavuDelegate::Selector::ChannelId)) {
    if (auto delegate = internal_->delegate()) {
      if (auto channel = delegate->channelId(); nonEmptyText(channel)) return *channel;
    }
  }
  // The channel used when neither the state nor the delegate gives a non-empty one.
  return "App Store";
}

int VovEdavu::gender() const {
  if (!internal_->delegateHas(VovEdavuDelegate::Selector::Gender)) return 0;
  auto delegate = internal_->delegate();
  int value = delegate ? delegate->gender() : 0;
  // A value outside 0 to 2 becomes 0, so 3 gives 0.
  return value >= 0 && value <= 2 ? value : 0;
}

int VovEdavu::age() const {
  if (!internal_->delegateHas(VovEdavuDelegate::Selector::Age)) return 0;
  auto delegate = internal_->delegate();
  int value = delegate ? delegate->age() : 0;
  // A value outside 1 to 200 becomes 0, so both 0 and 201 give 0.
  return value >= 1 && value <= 200 ? value : 0;
}

std::string VovEdavu::user_id() const {
  if (!internal_->delegateHas(VovEdavuDelegate::Selector::UserId)) return "";
  auto delegate = internal_->delegate();
  auto value = delegate ? delegate->user_id() : std::nullopt;
  // A declared answer of nullopt gives "(null)", while an undeclared one gives "".
  return value.value_or("(null)");
}

void VovEdavu::noAppKeyException() const {
  // Only logs; nothing is thrown.
  ns::log("Dedov: appkey can not be found. VovEdavu methods must be called after [VovEdavu startWithAppkey:]!");
}

// --- Tests.

void VovEdavu::setBlockingWait(std::function<void(double seconds)> wait) {
  std::lock_guard lock(state().mutex);
  state().blockingWait = std::move(wait);
}

void VovEdavu::waitUntilIdle() {
  // Uses the internal object only if one exists, so waiting never creates the instance.
  if (auto internal = VovEdavuInternal::currentInternal()) internal->waitUntilIdle();
}

void VovEdavu::resetForTesting() {
  // Queued work is drained first and the hooks are removed before the state is reset, so no queued
  // job or callback touches the state after it is cleared.
  waitUntilIdle();
  DedovUninstallUncaughtExceptionHandlerForTesting();
  ns::NotificationCenter::defaultCenter().removeObserver(vovedavu::owner());
  ns::RunLoop::main().cancelPerforms(vovedavu::owner());
  vovedavu::resetState();
}
