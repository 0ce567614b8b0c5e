// VovEdavu: start, sessions, settings and the instance side. Events are in vov_edavu_events.cpp.
#include "src/sdk/analytics/vov_edavu.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/device/device_facts.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "src/sdk/analytics/vdan_records.h"
#include "src/sdk/analytics/vdan_util.h"
#include "src/sdk/analytics/vov_edavu_internal.h"
#include "src/sdk/analytics/vov_edavu_state.h"

namespace vovedavu {

State& state() {
  static State* s = new State();
  return *s;
}

const void* owner() {
  static const char tag = 0;
  return &tag;
}

void resetState() {
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.appKey.reset();
    s.channel.reset();
    s.sessionId.reset();
    s.appVersion.reset();
    s.instance.reset();
    s.blockingWait = nullptr;
  }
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

using vovedavu::state;

namespace {

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

void blockFor(double seconds) {
  std::function<void(double)> wait;
  {
    std::lock_guard lock(state().mutex);
    wait = state().blockingWait;
  }
  if (wait) {
    wait(seconds);
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
}

}  // namespace

VovEdavu::VovEdavu() : internal_(VovEdavuInternal::create()) {}

std::shared_ptr<VovEdavu> VovEdavu::sharedInstance() {
  std::lock_guard lock(state().mutex);
  if (!state().instance) state().instance = std::make_shared<VovEdavu>();
  return state().instance;
}

std::shared_ptr<VovEdavuInternal> VovEdavu::sharedInternal() { return sharedInstance()->internal(); }

// --- Start and sessions.

void VovEdavu::startWithAppkey(const std::optional<std::string>& appKey) { startWithAppkey(appKey, 1, std::nullopt); }

void VovEdavu::startWithAppkey(const std::optional<std::string>& appKey, int reportPolicy,
                               const std::optional<std::string>& channelId) {
  dedovLog("analytics agent version %s and app version %s", getAgentVersion().c_str(),
           VDANUtil::appVersionString().c_str());
  sharedInstance();
  if (nonEmpty(appKey)) {
    {
      std::lock_guard lock(state().mutex);
      state().appKey = appKey;
    }
    // Made after the key is stored, so the key goes into it.
    std::string sessionId = VDANUtil::sessionId();
    std::lock_guard lock(state().mutex);
    state().sessionId = sessionId;
  }
  if (nonEmpty(channelId)) {
    std::lock_guard lock(state().mutex);
    state().channel = channelId;
  }
  auto defaults = ns::UserDefaults::standardUserDefaults();
  if (!defaults->objectForKey("report_policy").isNil()) {
    reportPolicy = static_cast<int>(defaults->integerForKey("report_policy"));
  }
  setReportPolicy(reportPolicy);
  addObserverForSession();
  ns::RunLoop::current().performAfter(1.0, [] { ensureFirstLaunch(); }, vovedavu::owner());
}

void VovEdavu::setDelegate(const std::weak_ptr<VovEdavuDelegate>& delegate) { setDelegate(delegate, 1); }

void VovEdavu::setDelegate(const std::weak_ptr<VovEdavuDelegate>& delegate, int reportPolicy) {
  auto internal = sharedInternal();
  internal->setDelegate(delegate);
  setReportPolicy(reportPolicy);
  std::array<bool, VovEdavuDelegate::kSelectorCount> has{};
  if (auto d = delegate.lock()) {
    for (size_t i = 0; i < has.size(); ++i) has[i] = d->responds(static_cast<VovEdavuDelegate::Selector>(i));
  }
  internal->setDelegateHas(has);
  addObserverForSession();
}

void VovEdavu::addObserverForSession() {
  if (state().observerAdded.exchange(true)) return;
  auto& center = ns::NotificationCenter::defaultCenter();
  auto application = ui::Application::sharedApplication();
  center.addObserver(vovedavu::owner(), ns::UIApplicationDidBecomeActiveNotification, application,
                     [](const ns::Notification&) { startSession(); });
  center.addObserver(vovedavu::owner(), ns::UIApplicationWillResignActiveNotification, application,
                     [](const ns::Notification&) { stopSession(); });
  center.addObserver(vovedavu::owner(), ns::UIApplicationWillTerminateNotification, application,
                     [](const ns::Notification&) { stopSession(); });
  setCrashReportEnabled(crashReportEnabled());
}

void VovEdavu::startSession() {
  sessionID();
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
  if (reportPolicy() == 2) internal->clearInstanceData();
  VovEdavuInternal::loadJobFromFileAndInstance();
  auto sessionId = currentSessionID();
  internal->setLastLaunchTime(ns::Clock::nowSeconds());
  internal->setLastSessionId(sessionId);
  VDANLaunch launch;
  launch.setSession_id(sessionId);
  ns::Dictionary record = launch.attributes();
  internal->withLists([&](VovEdavuInternal::Lists& lists) { lists.launches.push_back(record); });
  state().launchHasBegan = true;
  preparePerformJob(kLaunchJob);
}

void VovEdavu::markTerminatedTime() {
  auto internal = sharedInternal();
  VDANTerminate terminate;
  double seconds = std::trunc(ns::Clock::nowSeconds() - internal->lastLaunchTime());
  terminate.setDuration(seconds > kMaxSessionSeconds ? kFallbackDuration : seconds);
  terminate.setSession_id(currentSessionID());
  ns::Dictionary record = terminate.attributes();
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
  if (reportPolicy() == 2) {
    VovEdavuInternal::saveJobAndClean(false);
    if (!appCrashed()) preparePerformJob(kTerminateJob);
    // Gives the save and the upload a moment before the application goes away.
    blockFor(1.0);
  } else {
    if (!appCrashed()) preparePerformJob(kTerminateJob);
    VovEdavuInternal::saveJobAndClean(true);
  }
  std::lock_guard lock(state().mutex);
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
  if (!state().sessionId) state().sessionId = made;
  return *state().sessionId;
}

std::optional<std::string> VovEdavu::currentSessionID() {
  std::lock_guard lock(state().mutex);
  return state().sessionId;
}

// --- Settings.

void VovEdavu::setLogEnabled(bool enabled) { state().logEnabled = enabled; }
bool VovEdavu::dedovLogEnabled() { return state().logEnabled; }

void VovEdavu::setAppVersion(const std::optional<std::string>& version) {
  if (!nonEmpty(version)) return;
  std::lock_guard lock(state().mutex);
  state().appVersion = version;
}

std::string VovEdavu::appVersion() {
  std::lock_guard lock(state().mutex);
  return state().appVersion.value_or("");
}

void VovEdavu::setWrapperType(const std::optional<std::string>& type) {
  if (!nonEmpty(type)) return;
  auto instance = sharedInstance();
  std::lock_guard lock(state().mutex);
  instance->wrapperType_ = type;
}

void VovEdavu::setWrapperVersion(const std::optional<std::string>& version) {
  if (!nonEmpty(version)) return;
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
void VovEdavu::setAppCrashed(bool) { state().appCrashed = true; }
bool VovEdavu::appCrashed() { return state().appCrashed; }

void VovEdavu::setReportPolicy(int policy) {
  int mapped = 1;
  if (policy == 4) {
    mapped = 3;
  } else if (policy == 6) {
    mapped = 6;
  } else if (policy == 7) {
    mapped = std::atof(dev::DeviceFacts::shared().systemVersion().c_str()) >= 4.0 ? 2 : 1;
  }
  state().jobPolicy = mapped;
  sharedInternal()->setPolicy(policy);
}

int VovEdavu::reportPolicy() { return state().jobPolicy; }

void VovEdavu::setLogSendInterval(double seconds) {
  state().sendInterval = (seconds < 10 || seconds > 86400) ? 10.0 : seconds;
}

double VovEdavu::logSendInterval() { return state().sendInterval; }

// The upload decision and transport arrive with the report policy's upload.
bool VovEdavu::shouldCommitJob(int) { return false; }
void VovEdavu::preparePerformJob(int) {}

void VovEdavu::setCrashReportEnabled(bool enabled) {
  state().crashReportEnabled = enabled;
  if (enabled) ns::RunLoop::current().performAfter(0.01, [] { installUncaughtExceptionHandler(); }, vovedavu::owner());
}

bool VovEdavu::crashReportEnabled() { return state().crashReportEnabled; }

// Crash capture arrives with its own handlers.
void VovEdavu::installUncaughtExceptionHandler() {}

// --- Instance side.

std::string VovEdavu::appKey() const {
  {
    std::lock_guard lock(state().mutex);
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
    if (nonEmpty(state().channel)) return *state().channel;
  }
  if (internal_->delegateHas(VovEdavuDelegate::Selector::ChannelId)) {
    if (auto delegate = internal_->delegate()) {
      if (auto channel = delegate->channelId(); nonEmpty(channel)) return *channel;
    }
  }
  return "App Store";
}

int VovEdavu::gender() const {
  if (!internal_->delegateHas(VovEdavuDelegate::Selector::Gender)) return 0;
  auto delegate = internal_->delegate();
  int value = delegate ? delegate->gender() : 0;
  return value >= 0 && value <= 2 ? value : 0;
}

int VovEdavu::age() const {
  if (!internal_->delegateHas(VovEdavuDelegate::Selector::Age)) return 0;
  auto delegate = internal_->delegate();
  int value = delegate ? delegate->age() : 0;
  return value >= 1 && value <= 200 ? value : 0;
}

std::string VovEdavu::user_id() const {
  if (!internal_->delegateHas(VovEdavuDelegate::Selector::UserId)) return "";
  auto delegate = internal_->delegate();
  auto value = delegate ? delegate->user_id() : std::nullopt;
  return value.value_or("(null)");
}

void VovEdavu::noAppKeyException() const {
  ns::log("Dedov: appkey can not be found. VovEdavu methods must be called after [VovEdavu startWithAppkey:]!");
}

// --- Tests.

void VovEdavu::setBlockingWait(std::function<void(double seconds)> wait) {
  std::lock_guard lock(state().mutex);
  state().blockingWait = std::move(wait);
}

void VovEdavu::waitUntilIdle() {
  if (auto internal = VovEdavuInternal::currentInternal()) internal->waitUntilIdle();
}

void VovEdavu::resetForTesting() {
  waitUntilIdle();
  ns::NotificationCenter::defaultCenter().removeObserver(vovedavu::owner());
  ns::RunLoop::main().cancelPerforms(vovedavu::owner());
  vovedavu::resetState();
}
