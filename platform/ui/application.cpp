/*
 * Holds the shared application's state and drives its lifecycle. Each transition checks state_,
 * tells the delegate when there is one, posts the matching notification through the default
 * centre, and sets the new state. finishLaunching ends by becoming active, and enterBackground
 * resigns active first, so a delegate sees resign before background. Windows are listed weakly and
 * pruned on the next add, and background tasks map increasing identifiers to their expiry
 * handlers.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "platform/ui/window.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(Application, Responder, "UIApplication")

namespace {
std::shared_ptr<Application>& slot() {
  // Never destroyed: background work may still reach the application while the process exits.
  static auto* app = new std::shared_ptr<Application>(std::make_shared<Application>());
  return *app;
}
}  // namespace

std::shared_ptr<Application> Application::sharedApplication() { return slot(); }
// Callers still holding the previous shared pointer keep the previous application; only the slot
// changes.
void Application::resetForTesting() { slot() = std::make_shared<Application>(); }

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> alive;
  // Destroyed windows are skipped here but stay in the list until the next addWindow.
  for (const auto& weak : windows_) {
    if (auto w = weak.lock()) alive.push_back(w);
  }
  return alive;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
  // Expired entries are pruned first, then a window already listed is not added again, which keeps
  // first-shown order.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const auto& w) { return w.expired(); }),
                 windows_.end());
  for (const auto& weak : windows_) {
    if (weak.lock() == window) return;
  }
  windows_.push_back(window);
}

void Application::registerForRemoteNotificationTypes(unsigned types) {
  remoteTypes_ = types;
  registered_ = true;
}

BackgroundTaskIdentifier Application::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
  // Identifiers start at 1 and only increase, so none equals UIBackgroundTaskInvalid and an ended
  // identifier is not handed out again.
  BackgroundTaskIdentifier id = nextTask_++;
  tasks_[id] = std::move(handler);
  return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier task) { tasks_.erase(task); }

void Application::expireBackgroundTasks() {
  // Identifiers are gathered first and each one is looked up again, because a handler may end its
  // own or another task and erase it from tasks_. The handler is copied so it outlives its own
  // erasure.
  std::vector<BackgroundTaskIdentifier> ids;
  for (const auto& [id, handler] : tasks_) ids.push_back(id);
  for (auto id : ids) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) continue;
    auto handler = it->second;
    if (handler) handler();
  }
}

void Application::post(const char* name) {
  ns::NotificationCenter::defaultCenter().postNotificationName(name, shared_from_this());
}

bool Application::finishLaunching(const ns::Dictionary& options) {
  // Launch passes through Inactive before the delegate runs, so the becomeActive call below really
  // transitions and sends its call and notification.
  state_ = ApplicationState::Inactive;
  bool answer = true;
  if (auto d = delegate()) answer = d->didFinishLaunchingWithOptions(*this, options);
  post(ns::UIApplicationDidFinishLaunchingNotification);
  becomeActive();
  return answer;
}

void Application::resignActive() {
  // Only an active application resigns; from Inactive or Background nothing is sent.
  if (state_ != ApplicationState::Active) return;
  if (auto d = delegate()) d->applicationWillResignActive(*this);
  post(ns::UIApplicationWillResignActiveNotification);
  state_ = ApplicationState::Inactive;
}

void Application::becomeActive() {
  if (state_ == ApplicationState::Active) return;
  // The state is set before the delegate call, so a delegate that reads applicationState sees
  // Active.
  state_ = ApplicationState::Active;
  if (auto d = delegate()) d->applicationDidBecomeActive(*this);
  post(ns::UIApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
  resignActive();
  // From Active this has already passed through Inactive; a second call while in the background
  // sends nothing.
  if (state_ == ApplicationState::Background) return;
  state_ = ApplicationState::Background;
  if (auto d = delegate()) d->applicationDidEnterBackground(*this);
  post(ns::UIApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (state_ != ApplicationState::Background) return;
  if (auto d = delegate()) d->applicationWillEnterForeground(*this);
  post(ns::UIApplicationWillEnterForegroundNotification);
  // It ends Inactive, not Active; becomeActive has to follow separately.
  state_ = ApplicationState::Inactive;
}

void Application::terminate() {
  // The state is left unchanged, so each call notifies again.
  if (auto d = delegate()) d->applicationWillTerminate(*this);
  post(ns::UIApplicationWillTerminateNotification);
}

void Application::deliverDeviceToken(const ns::Data& token) {
  if (auto d = delegate()) d->didRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void Application::failRemoteNotificationRegistration(const ns::ErrorPtr& error) {
  if (auto d = delegate()) d->didFailToRegisterForRemoteNotificationsWithError(*this, error);
}

void Application::receiveRemoteNotification(const ns::Dictionary& userInfo) {
  if (auto d = delegate()) d->didReceiveRemoteNotification(*this, userInfo);
}

bool Application::receiveOpenURL(const std::string& url, const std::string& sourceApplication,
                                 const ns::Value& annotation) {
  auto d = delegate();
  // With no delegate the URL counts as not handled.
  return d && d->openURL(*this, url, sourceApplication, annotation);
}

}  // namespace ui
