/*
 * Runs the session and event pipeline behind the facade. Entry points update session, timing and
 * account-flag state under mutex_ on the caller's thread, then wrap each event and queue it on
 * queue_. There, handle picks a route from the report strategy, smart reporting and reachability:
 * send now through the dispatcher, or store and flush from the store by batch or period.
 * Application notifications touch the session, and termination closes the store. The holder setup
 * is queued first, so stored configuration is applied before any queued event is handled.
 */
#include "src/sdk/pemo/telemetry/dud4ed_agent.h"

#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/random.h"
#include "platform/foundation/user_defaults.h"
#include "src/sdk/pemo/telemetry/dud4ed_config_holder.h"
#include "src/sdk/pemo/telemetry/dud4ed_dispatcher.h"
#include "src/sdk/pemo/telemetry/dud4ed_helper.h"
#include "src/sdk/pemo/telemetry/dud4ed_store.h"
#include "src/sdk/pemo/util/dud4ed_reachability.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Session ids are non-negative 31-bit numbers, as the collector expects.
constexpr uint32_t kSessionIdRange = 0x80000000u;

// Seconds are truncated to 32 bits; session and timing arithmetic below is unsigned on this value.
uint32_t nowSeconds() { return static_cast<uint32_t>(ns::Clock::nowSeconds()); }

bool enabled() { return DUD4EDConfig::getInstance()->statEnable(); }

std::string describe(const ns::Value& value) { return value.isString() ? value.stringValue() : value.description(); }

}  // namespace

std::shared_ptr<DUD4EDAgent> DUD4EDAgent::getInstance() {
  // Reached from the telemetry's queues and the notification center until exit.
  static auto* agent = [] {
    // Observers are registered only after construction, since they capture the agent's this.
    auto* made = new std::shared_ptr<DUD4EDAgent>(new DUD4EDAgent);
    (*made)->observeApplication();
    return made;
  }();
  return *agent;
}

// Touches the store and helper singletons first, then queues the holder's setup ahead of any
// event.
DUD4EDAgent::DUD4EDAgent() : queue_(ns::dispatch::createSerialQueue("QCRezidarAnalysis")) {
  DUD4EDStore::getInstance();
  DUD4EDHelper::getInstance();
  setUpHolder();
}

void DUD4EDAgent::setUpHolder() {
  queue_->async([] {
    DUD4EDDataConfigHolder::initSingleton([] {
      // Runs after the stored configurations are applied, so a strategy changed by them is the one
      // tested; under strategy 3, cached events are flushed with count -1.
      if (DUD4EDConfig::getInstance()->reportStrategy() == 3) DUD4EDStore::getInstance().sendCachedEvents(-1);
    });
  });
}

void DUD4EDAgent::observeApplication() {
  auto& center = ns::NotificationCenter::defaultCenter();
  // Resign and background pass false, activation and foreground pass true, so only coming back
  // tests the idle timeout.
  auto touch = [this](bool testTimeout) {
    return [this, testTimeout](const ns::Notification&) {
      if (enabled()) getSessionID(testTimeout);
    };
  };
  center.addObserverForName(ns::UIApplicationWillResignActiveNotification, nullptr, touch(false));
  center.addObserverForName(ns::UIApplicationDidEnterBackgroundNotification, nullptr, touch(false));
  center.addObserverForName(ns::UIApplicationDidBecomeActiveNotification, nullptr, touch(true));
  center.addObserverForName(ns::UIApplicationWillEnterForegroundNotification, nullptr, touch(true));
  // Closing the store on termination ignores the master switch.
  center.addObserverForName(ns::UIApplicationWillTerminateNotification, nullptr,
                            [](const ns::Notification&) { DUD4EDStore::getInstance().close(); });
}

// Called with mutex_ held, because it writes dayBoundary_.
uint32_t DUD4EDAgent::generateSessionID() {
  const uint32_t now = nowSeconds();
  // Example: now = 10 days + 3600 s, offset 3600 gives local 10 days + 7200, so the boundary is
  // now - 7200 + 86400, which is 23:00 UTC, local midnight. The double modulo keeps the remainder
  // non-negative when local is negative.
  const int64_t local = now + ns::localTimeZoneOffset(ns::Date(static_cast<double>(now)));
  // The next local midnight.
  dayBoundary_ = now - (local % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay + kSecondsPerDay;
  return ns::Random::arc4randomUniform(kSessionIdRange);
}

uint32_t DUD4EDAgent::getSessionID(bool testTimeout) {
  const uint32_t now = nowSeconds();
  std::optional<uint32_t> started;
  uint32_t id;
  {
    std::lock_guard lock(mutex_);
    bool fresh = false;
    // The subtraction is unsigned: after stopSession sets lastActivity_ to 0, the gap is now
    // itself, so the next activation opens a session.
    if (testTimeout && now - lastActivity_ >= DUD4EDConfig::getInstance()->sessionTimeoutSecs()) fresh = true;
    if (static_cast<int64_t>(now) >= dayBoundary_) fresh = true;
    lastActivity_ = now;
    if (sessionId_ == 0) fresh = true;
    if (fresh) {
      sessionId_ = generateSessionID();
      started = sessionId_;
    }
    id = sessionId_;
  }
  // The events are reported outside the lock because tryReportAdditionInfo takes mutex_ again, and
  // std::mutex is not recursive.
  if (started) {
    auto event = std::make_shared<DUD4EDSessionEnv>();
    event->sid = *started;
    reportEvent(event);
    tryReportAdditionInfo(true);
  }
  return id;
}

void DUD4EDAgent::stopSession() {
  std::lock_guard lock(mutex_);
  lastActivity_ = 0;
}

void DUD4EDAgent::tryReportAdditionInfo(bool force) {
  if (!enabled()) return;
  uint32_t sid;
  {
    std::lock_guard lock(mutex_);
    if (!force && additionTried_) return;
    // The flag is set before the account check, so the single unforced attempt is spent even with
    // no account. New sessions and reportPemo force a retry.
    additionTried_ = true;
    sid = sessionId_;
  }
  if (!DUD4EDConfig::getInstance()->pemo()) return;
  auto event = std::make_shared<DUD4EDAdditionEvent>();
  event->sid = sid;
  reportEvent(event);
}

// The key is ignored here; this only opens the first session.
void DUD4EDAgent::start(const std::string& /*appkey*/) { getSessionID(false); }

void DUD4EDAgent::reportPemo(const std::optional<std::string>& /*account*/) {
  getSessionID(false);
  tryReportAdditionInfo(true);
}

void DUD4EDAgent::reportCustom(const std::string& eventId, std::optional<ns::Array> args,
                               std::optional<ns::Dictionary> kvs, uint32_t duration) {
  auto event = std::make_shared<DUD4EDCustomEvent>();
  event->eventID = eventId;
  event->args = std::move(args);
  event->kvs = std::move(kvs);
  // Untimed events carry duration 0.
  event->duration = duration;
  // Every event touches the session, so the first one after local midnight opens a new one.
  event->sid = getSessionID(false);
  reportEvent(event);
}

namespace {

ns::Array arrayOf(const std::vector<std::string>& args) {
  ns::Array array;
  for (const auto& arg : args) array.push_back(arg);
  return array;
}

}  // namespace

void DUD4EDAgent::trackCustomEvent(const std::string& eventId, const std::vector<std::string>& args) {
  tryReportAdditionInfo(false);
  reportCustom(eventId, arrayOf(args), std::nullopt, 0);
}

void DUD4EDAgent::trackCustomKeyValueEvent(const std::string& eventId, const ns::Dictionary& props) {
  tryReportAdditionInfo(false);
  reportCustom(eventId, std::nullopt, props, 0);
}

void DUD4EDAgent::beginTiming(const std::string& key) {
  tryReportAdditionInfo(false);
  std::lock_guard lock(mutex_);
  // A key that is already open keeps its first start time, and a full table drops new starts.
  if (timings_.contains(key) || timings_.size() >= DUD4EDConfig::getInstance()->maxParallelTimingEvents()) return;
  timings_.set(key, nowSeconds());
}

std::optional<uint32_t> DUD4EDAgent::endTiming(const std::string& key) {
  std::lock_guard lock(mutex_);
  const ns::Value* start = timings_.find(key);
  if (!start) return std::nullopt;
  const uint32_t begun = static_cast<uint32_t>(start->uint64Value());
  timings_.remove(key);
  const uint32_t now = nowSeconds();
  // A begin and end within the same second give 1, so a timed event never carries the 0 that
  // untimed events carry.
  return now == begun ? 1 : now - begun;
}

void DUD4EDAgent::trackCustomEventBegin(const std::string& eventId, const std::vector<std::string>& args) {
  beginTiming(getCustomeEventKey(eventId, args));
}

void DUD4EDAgent::trackCustomEventEnd(const std::string& eventId, const std::vector<std::string>& args) {
  if (auto duration = endTiming(getCustomeEventKey(eventId, args))) reportCustom(eventId, arrayOf(args), std::nullopt, *duration);
}

void DUD4EDAgent::trackCustomKeyValueEventBegin(const std::string& eventId, const ns::Dictionary& props) {
  beginTiming(getCustomeKeyValueEventKey(eventId, props));
}

void DUD4EDAgent::trackCustomKeyValueEventEnd(const std::string& eventId, const ns::Dictionary& props) {
  if (auto duration = endTiming(getCustomeKeyValueEventKey(eventId, props))) reportCustom(eventId, std::nullopt, props, *duration);
}

// Arguments are joined with no separator: "buy" with "a", "bc" gives "buy[abc".
std::string DUD4EDAgent::getCustomeEventKey(const std::string& eventId, const std::vector<std::string>& args) {
  std::string key = eventId + "[";
  for (const auto& arg : args) key += arg;
  return key;
}

// The "{" keeps these keys apart from list keys for the same id. Pairs follow the dictionary's
// iteration order, and non-strings use their description.
std::string DUD4EDAgent::getCustomeKeyValueEventKey(const std::string& eventId, const ns::Dictionary& props) {
  std::string key = eventId + "{";
  for (const auto& [name, value] : props) key += describe(name) + describe(value);
  return key;
}

void DUD4EDAgent::reportEvent(std::shared_ptr<DUD4EDEvent> event) {
  if (!event) return;
  // The event moves into the task, and the serial queue handles events in the order they were
  // reported.
  queue_->async([this, event = std::move(event)] { handle(event); });
}

void DUD4EDAgent::handle(const std::shared_ptr<DUD4EDEvent>& event) {
  const auto config = DUD4EDConfig::getInstance();
  // The switch is read again when the event is handled, since it may have turned off after
  // queueing.
  if (!config->statEnable()) return;
  int32_t strategy = config->reportStrategy();
  auto& store = DUD4EDStore::getInstance();
  const auto reachability = DUD4EDReachability::reachabilityForInternetConnection();
  if (!reachability || !reachability->isReachable()) {
    store.storeEvent(event, nullptr);
    return;
  }
  const bool viaWiFi = reachability->isReachableViaWiFi();
  // Example: strategy 4 without Wi-Fi becomes 3 and is stored; with Wi-Fi and smart reporting on,
  // any strategy becomes 1.
  if (config->smartReporting() && viaWiFi) strategy = 1;
  if (strategy == 4) strategy = viaWiFi ? 1 : 3;
  switch (strategy) {
    case 1:
      DUD4EDDispatcher::getInstance().sendEvent(event, [event](bool ok) {
        if (ok) {
          DUD4EDStore::getInstance().sendCachedEvents(-1);
        } else {
          DUD4EDStore::getInstance().storeEvent(event, nullptr);
        }
      });
      break;
    case 2:
      store.storeEvent(event, [] {
        const uint32_t batch = DUD4EDConfig::getInstance()->minBatchReportCount();
        // The batch is sent from the store callback, so the new event is counted.
        if (DUD4EDStore::getInstance().storedEventCount() >= batch) {
          DUD4EDStore::getInstance().sendCachedEvents(static_cast<int32_t>(batch));
        }
      });
      break;
    case 3:
    case 6:
      store.storeEvent(event, nullptr);
      break;
    case 5:
      store.storeEvent(event, nullptr);
      applyPeriodRule();
      break;
    // Events under any other strategy are dropped.
    default:
      break;
  }
}

void DUD4EDAgent::applyPeriodRule() {
  auto defaults = ns::UserDefaults::standardUserDefaults();
  const auto sent = static_cast<uint32_t>(defaults->integerForKey(kDUD4EDSentTimestampKey));
  const uint32_t now = nowSeconds();
  // The first run only records the time. Later runs send when the period has passed, for example
  // 1440 minutes = 86400 s, and then restart it.
  if (sent != 0) {
    if (now - sent < DUD4EDConfig::getInstance()->sendPeriodMinutes() * 60) return;
    DUD4EDStore::getInstance().sendCachedEvents(-1);
  }
  defaults->setInteger(now, kDUD4EDSentTimestampKey);
  defaults->synchronize();
}

void DUD4EDAgent::resetForTesting() {
  // Drains queued work before the reset; the last sync waits for the new holder setup.
  queue_->sync([] {});
  {
    std::lock_guard lock(mutex_);
    sessionId_ = 0;
    lastActivity_ = 0;
    dayBoundary_ = 0;
    timings_.clear();
    additionTried_ = false;
  }
  observeApplication();
  DUD4EDDataConfigHolder::resetForTesting();
  setUpHolder();
  queue_->sync([] {});
}
