// dev::DeviceFacts: what the system knows about the device it runs on: the operating system's
// name and version and the hardware model identifier.
//
// One process-wide instance (shared()). The name and version are settable (the defaults are those
// of the phone the system was made for); the model identifier is the machine name that uname
// reports unless a test sets another. Thread-safe. Never fails: a uname that fails gives "".
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace dev {

class DeviceFacts {
 public:
  static constexpr const char* kDefaultSystemName = "iOS";
  static constexpr const char* kDefaultSystemVersion = "7.0";

  static DeviceFacts& shared();
  // Back to the defaults and to the machine name of uname.
  static void resetForTesting();

  std::string systemName() const;
  void setSystemName(std::string name);
  std::string systemVersion() const;
  void setSystemVersion(std::string version);

  // The hardware model identifier ("x86_64" on a PC, "iPhone6,1" on a phone).
  std::string machine() const;
  // Replaces the identifier; nullopt goes back to uname's.
  void setMachine(std::optional<std::string> machine);

 private:
  DeviceFacts() = default;
  void reset();

  mutable std::mutex mutex_;
  std::string systemName_ = kDefaultSystemName;
  std::string systemVersion_ = kDefaultSystemVersion;
  std::optional<std::string> machine_;
};

}  // namespace dev
