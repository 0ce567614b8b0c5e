#include "src/global/qm_vendor_entry.h"

#include <mutex>

namespace {

// One lock for all entries: they are asked rarely and never from a handler.
std::mutex& entryMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

struct AnalyticsState {
  QMAnalytics::Sink sink;
  std::vector<std::string> events;
  std::optional<std::string> key;
};
AnalyticsState& analytics() {
  static AnalyticsState* state = new AnalyticsState;
  return *state;
}

struct PemoState {
  QMPemoEntry::Handlers handlers;
  std::vector<QMPemoEntry::Call> calls;
};
PemoState& pemo() {
  static PemoState* state = new PemoState;
  return *state;
}

// Copies a handler out under the lock, so it runs without it.
template <typename State, typename Handler>
Handler handlerOf(State& state, Handler State::*member) {
  std::lock_guard lock(entryMutex());
  return state.*member;
}

}  // namespace

// --- QMAnalytics

void QMAnalytics::startWithAppkey(const std::string& appKey) {
  std::function<void(const std::string&)> start;
  {
    std::lock_guard lock(entryMutex());
    analytics().key = appKey;
    start = analytics().sink.startWithAppkey;
  }
  if (start) start(appKey);
}

void QMAnalytics::event(const std::string& eventId) {
  std::function<void(const std::string&)> forward;
  {
    std::lock_guard lock(entryMutex());
    analytics().events.push_back(eventId);
    forward = analytics().sink.event;
  }
  if (forward) forward(eventId);
}

void QMAnalytics::setSink(Sink sink) {
  std::lock_guard lock(entryMutex());
  analytics().sink = std::move(sink);
}

std::vector<std::string> QMAnalytics::recordedEvents() {
  std::lock_guard lock(entryMutex());
  return analytics().events;
}

std::optional<std::string> QMAnalytics::startedKey() {
  std::lock_guard lock(entryMutex());
  return analytics().key;
}

void QMAnalytics::resetForTesting() {
  std::lock_guard lock(entryMutex());
  analytics() = {};
}

// --- QMPemoEntry

namespace {

// Records the call and hands back the handler to run outside the lock.
template <typename Handler>
Handler recordPemo(const char* what, const std::string& text, const std::shared_ptr<ns::Object>& request,
                   Handler QMPemoEntry::Handlers::*member) {
  std::lock_guard lock(entryMutex());
  pemo().calls.push_back({what, text, request});
  return pemo().handlers.*member;
}

}  // namespace

bool QMPemoEntry::canHandleOpenURL(const std::string& url) {
  auto forward = recordPemo("canHandleOpenURL", url, nullptr, &Handlers::canHandleOpenURL);
  return forward ? forward(url) : false;
}

bool QMPemoEntry::handleOpenURL(const std::string& url) {
  auto forward = recordPemo("handleOpenURL", url, nullptr, &Handlers::handleOpenURL);
  return forward ? forward(url) : false;
}

bool QMPemoEntry::handleShareAnswerURL(const std::string& url, const std::shared_ptr<ns::Object>& delegate) {
  auto forward = recordPemo("handleShareAnswerURL", url, nullptr, &Handlers::handleShareAnswerURL);
  return forward ? forward(url, delegate) : false;
}

std::optional<std::optional<std::string>> QMPemoEntry::answerError(const ns::Object& answer) {
  auto forward = handlerOf(pemo().handlers, &Handlers::answerError);
  return forward ? forward(answer) : std::nullopt;
}

bool QMPemoEntry::isPemoInstalled() {
  auto forward = handlerOf(pemo().handlers, &Handlers::isPemoInstalled);
  return forward ? forward() : false;
}

bool QMPemoEntry::isPemoApiSupported() {
  auto forward = handlerOf(pemo().handlers, &Handlers::isPemoApiSupported);
  return forward ? forward() : false;
}

std::string QMPemoEntry::pemoInstallURL() {
  auto forward = handlerOf(pemo().handlers, &Handlers::pemoInstallURL);
  return forward ? forward() : std::string(kDefaultPemoInstallURL);
}

void QMPemoEntry::startFacade(const std::string& appId) {
  auto forward = recordPemo("startFacade", appId, nullptr, &Handlers::startFacade);
  if (forward) forward(appId);
}

int32_t QMPemoEntry::sendReq(const std::shared_ptr<ns::Object>& request) {
  auto forward = recordPemo("sendReq", {}, request, &Handlers::sendReq);
  return forward ? forward(request) : -1;
}

int32_t QMPemoEntry::sendReqToREdov(const std::shared_ptr<ns::Object>& request) {
  auto forward = recordPemo("sendReqToREdov", {}, request, &Handlers::sendReqToREdov);
  return forward ? forward(request) : -1;
}

void QMPemoEntry::setHandlers(Handlers handlers) {
  std::lock_guard lock(entryMutex());
  pemo().handlers = std::move(handlers);
}

std::vector<QMPemoEntry::Call> QMPemoEntry::calls() {
  std::lock_guard lock(entryMutex());
  return pemo().calls;
}

void QMPemoEntry::resetForTesting() {
  std::lock_guard lock(entryMutex());
  pemo() = {};
}
