// ui::Application: the running application as the UI kit shows it: its delegate, its windows and
// key window, the icon badge, remote-notification registration, background tasks, the status
// bar, and the lifecycle (launch, active, background, foreground, termination) that the
// application host or a test drives through it.
//
// One shared instance (sharedApplication()); resetForTesting() gives a fresh one. Windows are
// listed weakly once shown. The delegate is held weakly. Threads: main thread only. Failure:
// ending an unknown background task does nothing; events with no delegate go only to the
// notification centre.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/ui/responder.h"

namespace ui {

class Application;
class Window;

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class StatusBarStyle { Default = 0, LightContent = 1 };
// The interface orientations, by value (the same numbers as the device's).
enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4, LandscapeRight = 3 };

// Remote-notification types (a mask).
enum RemoteNotificationType : unsigned {
  UIRemoteNotificationTypeNone = 0,
  UIRemoteNotificationTypeBadge = 1 << 0,
  UIRemoteNotificationTypeSound = 1 << 1,
  UIRemoteNotificationTypeAlert = 1 << 2,
};

using BackgroundTaskIdentifier = uint64_t;
inline constexpr BackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

// The launch option that holds the remote notification the application was opened from.
inline constexpr const char* UIApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";

// The application delegate protocol; every method is optional.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunchingWithOptions(Application& /*application*/, const ns::Dictionary& /*options*/) {
    return true;
  }
  virtual void applicationWillResignActive(Application& /*application*/) {}
  virtual void applicationDidEnterBackground(Application& /*application*/) {}
  virtual void applicationWillEnterForeground(Application& /*application*/) {}
  virtual void applicationDidBecomeActive(Application& /*application*/) {}
  virtual void applicationWillTerminate(Application& /*application*/) {}
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application& /*application*/, const ns::Data& /*token*/) {}
  virtual void didFailToRegisterForRemoteNotificationsWithError(Application& /*application*/, const ns::ErrorPtr& /*error*/) {}
  virtual void didReceiveRemoteNotification(Application& /*application*/, const ns::Dictionary& /*userInfo*/) {}
  // An incoming URL from another application; whether it was handled.
  virtual bool openURL(Application& /*application*/, const std::string& /*url*/, const std::string& /*sourceApplication*/,
                       const ns::Value& /*annotation*/) {
    return false;
  }
};

class Application : public Responder {
  NS_DECLARE_CLASS(Application)
 public:
  static std::shared_ptr<Application> sharedApplication();
  // A fresh application: no delegate, no windows, badge 0, active.
  static void resetForTesting();

  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ApplicationDelegate>& delegate) { delegate_ = delegate; }

  // Shown windows still alive, in the order first shown.
  std::vector<std::shared_ptr<Window>> windows() const;
  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }

  int64_t applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int64_t badge) { badge_ = badge; }

  // Records the types; the platform's answer comes through deliverDeviceToken or
  // failRemoteNotificationRegistration.
  void registerForRemoteNotificationTypes(unsigned types);
  unsigned enabledRemoteNotificationTypes() const { return remoteTypes_; }
  bool isRegisteredForRemoteNotifications() const { return registered_; }

  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style) { statusBarStyle_ = style; }
  void setStatusBarStyle(StatusBarStyle style, bool /*animated*/) { statusBarStyle_ = style; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
  InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
  void setStatusBarOrientation(InterfaceOrientation o) { statusBarOrientation_ = o; }
  // The status bar's duration for an orientation change.
  double statusBarOrientationAnimationDuration() const { return 0.4; }
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool v) { networkActivity_ = v; }

  ApplicationState applicationState() const { return state_; }

  // Whether an installed application declares url's scheme; opening delivers url to it later, on
  // the main loop (see application_registry.h). False for a URL that cannot be opened.
  bool canOpenURL(const std::string& url) const;
  bool openURL(const std::string& url);

  // Background tasks: the identifier to end it with (never UIBackgroundTaskInvalid).
  BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
  void endBackgroundTask(BackgroundTaskIdentifier task);
  size_t backgroundTaskCount() const { return tasks_.size(); }

  // --- Driving the lifecycle (the application host, or a test).
  // The delegate's launch, then active. Returns the delegate's answer (true without one).
  bool finishLaunching(const ns::Dictionary& options = {});
  void resignActive();
  void becomeActive();
  void enterBackground();
  // Inactive and back in front; becomeActive() follows when the user is there.
  void enterForeground();
  void terminate();
  void deliverDeviceToken(const ns::Data& token);
  void failRemoteNotificationRegistration(const ns::ErrorPtr& error);
  // A remote notification reaching the running application (in its current state).
  void receiveRemoteNotification(const ns::Dictionary& userInfo);
  // Another application opened url; the delegate's answer.
  bool receiveOpenURL(const std::string& url, const std::string& sourceApplication = {},
                      const ns::Value& annotation = {});
  // The background time ran out: each open task's expiry handler runs (it should end its task).
  void expireBackgroundTasks();

  // Used by Window.
  void addWindow(const std::shared_ptr<Window>& window);
  void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

  Application() = default;

 private:
  void post(const char* name);

  std::weak_ptr<ApplicationDelegate> delegate_;
  std::vector<std::weak_ptr<Window>> windows_;
  std::weak_ptr<Window> keyWindow_;
  int64_t badge_ = 0;
  unsigned remoteTypes_ = 0;
  bool registered_ = false;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
  bool networkActivity_ = false;
  ApplicationState state_ = ApplicationState::Active;
  std::map<BackgroundTaskIdentifier, std::function<void()>> tasks_;
  BackgroundTaskIdentifier nextTask_ = 1;
};

}  // namespace ui
