// QMInfomation: the device's model and system texts that the service client sends with account
// and feedback requests. Free functions over dev::DeviceFacts; thread-safe; they never fail.
#pragma once

#include <string>
#include <string_view>

namespace QMInfomation {

// The hardware model identifier ("iPhone6,1"; on Linux the uname machine name).
std::string platform();
// The model's name from the known-models table; an identifier the table lacks comes back as is.
std::string platformString();
std::string platformString(std::string_view machine);
// "<system name> <system version>", e.g. "iOS 7.0".
std::string currentOSVersion();

}  // namespace QMInfomation
