/*
 * Routes URLs between the running application and simulated peer applications. openableScheme
 * checks a URL and returns its scheme in lower case. The registry looks for that scheme among
 * installed peers first, then among the main bundle's declared schemes, logs the open, and
 * delivers it on the main run loop. Each peer records every URL it receives and runs its handler
 * under its own defaults. A mutex guards the peers and the log, and an epoch bumped by
 * resetForTesting cancels opens still waiting.
 */
#include "platform/ui/application_registry.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"

namespace ui {

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A folder-name-safe form of a bundle identifier.
std::string safeName(const std::string& identifier) {
  std::string name;
  // Anything but letters, digits, dot and hyphen becomes '_', so 'com.ex ample' becomes
  // 'com.ex_ample'. An empty name, '.' or '..' would not name a folder of its own, so it becomes
  // 'peer'.
  for (unsigned char c : identifier) name += std::isalnum(c) || c == '.' || c == '-' ? static_cast<char>(c) : '_';
  if (name.empty() || name == "." || name == "..") name = "peer";
  return name;
}

}  // namespace

std::optional<std::string> openableScheme(std::string_view url) {
  for (unsigned char c : url) {
    // Spaces, control characters and DEL anywhere in the URL reject it.
    if (c <= 0x20 || c == 0x7F) return std::nullopt;
  }
  size_t colon = url.find(':');
  // The scheme is everything before the first colon: a letter, then letters, digits, '+', '-' or
  // '.'. For example, 'My-App:x' gives 'my-app'; a missing colon or an empty scheme rejects the
  // URL.
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return lower(std::string(url.substr(0, colon)));
}

std::vector<std::string> mainBundleURLSchemes() {
  std::vector<std::string> schemes;
  auto bundle = ns::Bundle::mainBundle();
  // Entries of the wrong shape in the info dictionary's URL types are skipped rather than failing
  // the lookup.
  const ns::Value* typesValue = bundle->infoDictionary().find(ns::kCFBundleURLTypesKey);
  const ns::Array* types = typesValue ? typesValue->asArray() : nullptr;
  if (!types) return schemes;
  for (const auto& type : *types) {
    const ns::Dictionary* entry = type.asDictionary();
    const ns::Value* listValue = entry ? entry->find(ns::kCFBundleURLSchemesKey) : nullptr;
    const ns::Array* list = listValue ? listValue->asArray() : nullptr;
    if (!list) continue;
    for (const auto& scheme : *list) {
      // Non-string and empty schemes are ignored, and the rest are lower-cased to compare equal
      // with openableScheme's result.
      if (scheme.isString() && !scheme.stringValue().empty()) schemes.push_back(lower(scheme.stringValue()));
    }
  }
  return schemes;
}

// --- PeerApplication

PeerApplication::PeerApplication(std::string bundleIdentifier, std::vector<std::string> schemes, Handler handler)
    : bundleIdentifier_(std::move(bundleIdentifier)), handler_(std::move(handler)) {
  for (auto& scheme : schemes) schemes_.push_back(lower(std::move(scheme)));
  // Each peer gets a fresh temporary home named after its sanitised identifier, and its defaults
  // file sits under that home.
  home_ = ns::paths::makeTemporaryDirectory("qm-peer-" + safeName(bundleIdentifier_));
  defaults_ = std::make_shared<ns::UserDefaults>(home_ + "/Library/Preferences/" + safeName(bundleIdentifier_) + ".plist");
}

PeerApplication::~PeerApplication() {
  std::error_code ec;
  // Errors go into ec, so a failed removal never throws from the destructor.
  if (!home_.empty()) std::filesystem::remove_all(home_, ec);
}

void PeerApplication::setHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<PeerApplication::ReceivedURL> PeerApplication::receivedURLs() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool PeerApplication::openURL(const std::string& url) {
  return ApplicationRegistry::shared().openURL(url, bundleIdentifier_);
}

bool PeerApplication::canOpenURL(const std::string& url) const { return ApplicationRegistry::shared().canOpenURL(url); }

void PeerApplication::run(const std::function<void()>& block) {
  // The peer's own defaults are installed as the standard ones for the scope of block.
  ns::UserDefaults::ScopedStandard standard(defaults_);
  block();
}

bool PeerApplication::receiveURL(const std::string& url, const std::string& sourceApplication) {
  Handler handler;
  {
    // The URL is logged and the handler copied under the lock, and the handler then runs outside
    // it, so it can call setHandler or receivedURLs without deadlock. A peer with no handler
    // counts the URL as handled.
    std::lock_guard lock(mutex_);
    received_.push_back({url, sourceApplication});
    handler = handler_;
  }
  if (!handler) return true;
  bool handled = false;
  run([&] { handled = handler(*this, url, sourceApplication); });
  return handled;
}

// --- ApplicationRegistry

ApplicationRegistry& ApplicationRegistry::shared() {
  static auto* registry = new ApplicationRegistry();
  return *registry;
}

void ApplicationRegistry::resetForTesting() {
  // Dropped peers are moved into a local declared before the lock, so their destructors, which
  // delete their homes, run only after the lock is released.
  std::vector<std::shared_ptr<PeerApplication>> dropped;
  auto& registry = shared();
  std::lock_guard lock(registry.mutex_);
  dropped.swap(registry.peers_);
  registry.opened_.clear();
  // Bumping the epoch makes any openURL in progress, and any delivery still queued from before the
  // reset, give up.
  ++registry.epoch_;
}

void ApplicationRegistry::install(const std::shared_ptr<PeerApplication>& application) {
  if (!application) return;
  std::lock_guard lock(mutex_);
  // Installing an identifier again replaces the earlier peer, and the new one moves to the end of
  // the list.
  std::erase_if(peers_, [&](const auto& peer) { return peer->bundleIdentifier() == application->bundleIdentifier(); });
  peers_.push_back(application);
}

void ApplicationRegistry::uninstall(const std::string& bundleIdentifier) {
  std::lock_guard lock(mutex_);
  std::erase_if(peers_, [&](const auto& peer) { return peer->bundleIdentifier() == bundleIdentifier; });
}

std::shared_ptr<PeerApplication> ApplicationRegistry::applicationWithBundleIdentifier(
    const std::string& bundleIdentifier) const {
  std::lock_guard lock(mutex_);
  for (const auto& peer : peers_) {
    if (peer->bundleIdentifier() == bundleIdentifier) return peer;
  }
  return nullptr;
}

// The caller must hold mutex_. The first listed peer that declares the scheme wins.
std::shared_ptr<PeerApplication> ApplicationRegistry::peerForScheme(const std::string& scheme) const {
  for (const auto& peer : peers_) {
    const auto& schemes = peer->schemes();
    if (std::find(schemes.begin(), schemes.end(), scheme) != schemes.end()) return peer;
  }
  return nullptr;
}

bool ApplicationRegistry::canOpenURL(const std::string& url) const {
  auto scheme = openableScheme(url);
  if (!scheme) return false;
  {
    std::lock_guard lock(mutex_);
    if (peerForScheme(*scheme)) return true;
  }
  // The main bundle's schemes are read last, outside the lock, so a peer declaring the same scheme
  // takes precedence.
  auto own = mainBundleURLSchemes();
  return std::find(own.begin(), own.end(), *scheme) != own.end();
}

bool ApplicationRegistry::openURL(const std::string& url, const std::string& sourceApplication) {
  auto scheme = openableScheme(url);
  if (!scheme) return false;
  std::shared_ptr<PeerApplication> peer;
  uint64_t epoch;
  {
    std::lock_guard lock(mutex_);
    peer = peerForScheme(*scheme);
    epoch = epoch_;
  }
  std::string target;
  if (peer) {
    target = peer->bundleIdentifier();
  } else {
    auto own = mainBundleURLSchemes();
    if (std::find(own.begin(), own.end(), *scheme) == own.end()) return false;
    target = ns::Bundle::mainBundle()->bundleIdentifier();
  }
  {
    // The lock was dropped while the main bundle was read, so the epoch is checked again before
    // logging, and a reset in between cancels the open.
    std::lock_guard lock(mutex_);
    if (epoch != epoch_) return false;
    opened_.push_back({url, sourceApplication, target});
  }
  // Delivered later, as the other application comes to the front after this call has returned.
  ns::RunLoop::main().perform([this, epoch, peer, url, sourceApplication] {
    {
      std::lock_guard lock(mutex_);
      // The epoch is checked once more at delivery, so a reset after the open drops it. The
      // captured peer pointer keeps an uninstalled peer alive until then.
      if (epoch != epoch_) return;
    }
    if (peer) {
      peer->receiveURL(url, sourceApplication);
    } else {
      // With no peer, the target is this application, and the URL reaches the shared application's
      // delegate.
      Application::sharedApplication()->receiveOpenURL(url, sourceApplication);
    }
  });
  return true;
}

std::vector<ApplicationRegistry::OpenedURL> ApplicationRegistry::openedURLs() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

// --- The running application's side

bool Application::canOpenURL(const std::string& url) const { return ApplicationRegistry::shared().canOpenURL(url); }

bool Application::openURL(const std::string& url) {
  // The running application is the source, named by the main bundle's identifier.
  return ApplicationRegistry::shared().openURL(url, ns::Bundle::mainBundle()->bundleIdentifier());
}

}  // namespace ui
