#include "src/sdk/kalo/kalo_api_util.h"

#include <cstdlib>
#include <string>

#include "platform/ui/device.h"

namespace {
// The version is asked for only while the cached number is below this, that is, not yet read
// (a device whose text holds no number is asked again, which is harmless).
constexpr double kVersionUnread = 0.1;
constexpr double kLastVersionBefore7 = 6.9;

double& cachedSystemVersion() {
  static double version = 0;
  return version;
}
}  // namespace

bool KaloApiUtil::isiOS7plus() {
  double& version = cachedSystemVersion();
  if (version < kVersionUnread) {
    const std::string text = ui::Device::currentDevice()->systemVersion();
    version = std::strtod(text.c_str(), nullptr);
  }
  return version > kLastVersionBefore7;
}

void KaloApiUtil::resetForTesting() { cachedSystemVersion() = 0; }
