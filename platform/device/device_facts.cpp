/*
 * Keeps the system name, the version and an optional model override in one process-wide instance
 * guarded by a mutex; reset restores the defaults and drops the override.
 */
#include "platform/device/device_facts.h"

#include <sys/utsname.h>

namespace dev {

namespace {

std::string unameMachine() {
  struct utsname names {};
  if (uname(&names) != 0) return {};
  return names.machine;
}

}  // namespace

DeviceFacts& DeviceFacts::shared() {
  static DeviceFacts* facts = new DeviceFacts();
  return *facts;
}

void DeviceFacts::resetForTesting() { shared().reset(); }

void DeviceFacts::reset() {
  std::lock_guard lock(mutex_);
  systemName_ = kDefaultSystemName;
  systemVersion_ = kDefaultSystemVersion;
  machine_.reset();
}

std::string DeviceFacts::systemName() const {
  std::lock_guard lock(mutex_);
  return systemName_;
}

void DeviceFacts::setSystemName(std::string name) {
  std::lock_guard lock(mutex_);
  systemName_ = std::move(name);
}

std::string DeviceFacts::systemVersion() const {
  std::lock_guard lock(mutex_);
  return systemVersion_;
}

void DeviceFacts::setSystemVersion(std::string version) {
  std::lock_guard lock(mutex_);
  systemVersion_ = std::move(version);
}

// The lock is released before uname runs, so the system call is never made while holding the
// mutex. An override, when set, wins, and a failed uname gives an empty string.
std::string DeviceFacts::machine() const {
  {
    std::lock_guard lock(mutex_);
    if (machine_) return *machine_;
  }
  return unameMachine();
}

void DeviceFacts::setMachine(std::optional<std::string> machine) {
  std::lock_guard lock(mutex_);
  machine_ = std::move(machine);
}

}  // namespace dev
