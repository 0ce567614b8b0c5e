/*
 * Keeps the application's home folder in one process-wide string guarded by a mutex and derives
 * the standard subfolders from it. The home is read from the environment once, on first use, and
 * setHome can replace it later. Each folder accessor rebuilds its path from the current home and
 * creates the folder. ScopedTemporaryHome swaps in a fresh temporary home for its lifetime and
 * puts the old one back afterwards.
 */
#include "platform/foundation/paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace ns::paths {

namespace fs = std::filesystem;

namespace {
// A function-local static, so the mutex exists before the first caller uses it, whatever the order
// of static initialisation.
std::mutex& homeMutex() {
  static std::mutex m;
  return m;
}
std::string& homeStorage() {
  // Never destroyed: background work may still build paths while the process exits.
  static auto* h = new std::string([] {
    if (const char* env = std::getenv("QM_HOME"); env && *env) return std::string(env);
    if (const char* user = std::getenv("HOME"); user && *user) return std::string(user) + "/.qmsecret";
    return std::string("/tmp/qmsecret");
  }());
  return *h;
}
// Errors are ignored: the path is returned whether or not the folder could be made.
std::string ensure(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return path;
}
}  // namespace

std::string home() {
  std::lock_guard<std::mutex> lock(homeMutex());
  // Returns a copy taken under the lock, so a concurrent setHome cannot change the string while it
  // is being read.
  return homeStorage();
}

void setHome(const std::string& path) {
  std::lock_guard<std::mutex> lock(homeMutex());
  homeStorage() = path;
}

// Built from home() on every call, so a later setHome takes effect at once.
std::string documents() { return ensure(home() + "/Documents"); }
std::string library() { return ensure(home() + "/Library"); }
std::string caches() { return ensure(home() + "/Library/Caches"); }
std::string temporary() { return ensure(home() + "/tmp"); }

std::string makeTemporaryDirectory(const std::string& prefix) {
  // mkdtemp replaces the trailing six X characters in place; this folder lies under the system
  // temporary folder, not under the home.
  std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder under " + pattern);
  return pattern;
}

// path_ is declared before previous_ and so is initialised first: the folder is created, then the
// current home is saved.
ScopedTemporaryHome::ScopedTemporaryHome() : path_(makeTemporaryDirectory("qm-home-")), previous_(home()) {
  setHome(path_);
}

// Restoring before removing means no later home() call returns the deleted folder; nested scopes
// must end in reverse order to restore correctly.
ScopedTemporaryHome::~ScopedTemporaryHome() {
  setHome(previous_);
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace ns::paths
