// ui::ApplicationRegistry and ui::PeerApplication: the applications installed on the simulated
// device, found by URL scheme, and the fake partner applications that tests write.
//
// Opening a URL (Application::openURL, PeerApplication::openURL) finds the application that
// declares the URL's scheme, records the opening and delivers the URL later, on the main run loop,
// with the opener's bundle identifier as the source application: to a PeerApplication's handler,
// or, for the running application's own schemes (the "CFBundleURLTypes" of its main bundle), to
// Application::receiveOpenURL and so to its delegate. canOpenURL says whether such an application
// is installed. Several simulated applications run side by side in one process, each with its own
// home folder and user defaults; a peer's handler runs with the peer's user defaults standing in
// for the standard ones on that thread.
//
// Ownership: the registry keeps installed peers alive until they are uninstalled or the registry
// is reset. Threads: every method may be called from any thread; deliveries run on the main
// thread. Failure: a URL without a valid scheme (letters, digits, "+", "-", "." after a first
// letter, then ":") or with blanks or control characters cannot be opened; opening a scheme that
// no application declares answers false and delivers nothing. Deliveries queued before a reset
// are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ns {
class UserDefaults;
}

namespace ui {

// The scheme of url in lower case ("sy418305927" of "SY418305927://x"), or nullopt when url is
// not a URL that can be opened (see the file comment).
std::optional<std::string> openableScheme(std::string_view url);

class PeerApplication : public std::enable_shared_from_this<PeerApplication> {
 public:
  struct ReceivedURL {
    std::string url;
    std::string sourceApplication;
  };
  // Whether the URL was handled; runs on the main thread.
  using Handler = std::function<bool(PeerApplication& self, const std::string& url, const std::string& sourceApplication)>;

  // Makes a fresh home folder for the application (removed when it ends).
  PeerApplication(std::string bundleIdentifier, std::vector<std::string> schemes, Handler handler = nullptr);
  ~PeerApplication();
  PeerApplication(const PeerApplication&) = delete;
  PeerApplication& operator=(const PeerApplication&) = delete;

  const std::string& bundleIdentifier() const { return bundleIdentifier_; }
  // Lower case.
  const std::vector<std::string>& schemes() const { return schemes_; }
  const std::string& home() const { return home_; }
  // Kept in <home>/Library/Preferences/<bundle identifier>.plist.
  std::shared_ptr<ns::UserDefaults> userDefaults() const { return defaults_; }

  void setHandler(Handler handler);
  // Every URL delivered to it, in order.
  std::vector<ReceivedURL> receivedURLs() const;

  // Opens url as this application (the answer path).
  bool openURL(const std::string& url);
  bool canOpenURL(const std::string& url) const;

  // Runs block as this application: on this thread, ns::UserDefaults::standardUserDefaults()
  // answers this application's defaults meanwhile.
  void run(const std::function<void()>& block);

  // Delivery, by the registry on the main thread: records the URL, then calls the handler inside
  // run(). Without a handler the URL is recorded and counts as handled.
  bool receiveURL(const std::string& url, const std::string& sourceApplication);

 private:
  const std::string bundleIdentifier_;
  std::vector<std::string> schemes_;
  std::string home_;
  std::shared_ptr<ns::UserDefaults> defaults_;
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<ReceivedURL> received_;
};

class ApplicationRegistry {
 public:
  struct OpenedURL {
    std::string url;
    std::string sourceApplication;
    // The bundle identifier of the application it went to.
    std::string targetApplication;
  };

  static ApplicationRegistry& shared();
  // Uninstalls every peer, forgets the openings, and drops deliveries not yet made.
  static void resetForTesting();

  // Installing a peer whose bundle identifier is installed replaces the old one.
  void install(const std::shared_ptr<PeerApplication>& application);
  void uninstall(const std::string& bundleIdentifier);
  std::shared_ptr<PeerApplication> applicationWithBundleIdentifier(const std::string& bundleIdentifier) const;

  bool canOpenURL(const std::string& url) const;
  // Queues the delivery of url to the application that declares its scheme (a peer before the
  // running application when both do) and answers true; false when none does.
  bool openURL(const std::string& url, const std::string& sourceApplication);
  // Every URL opened so far, in order.
  std::vector<OpenedURL> openedURLs() const;

 private:
  ApplicationRegistry() = default;
  std::shared_ptr<PeerApplication> peerForScheme(const std::string& scheme) const;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<PeerApplication>> peers_;
  std::vector<OpenedURL> opened_;
  uint64_t epoch_ = 0;
};

// The running application's own URL schemes, lower case, from its main bundle.
std::vector<std::string> mainBundleURLSchemes();

}  // namespace ui
