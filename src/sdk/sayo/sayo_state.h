// The process-wide state of SayoSDK, shared by the files its members are spread over. Touched
// only from the main thread, so not locked.
#pragma once

#include <optional>
#include <string>

#include "src/sdk/sayo/sayo_sdk.h"

namespace sayo_internal {

struct SayoState {
  std::optional<std::string> appKey;
  bool debug = false;
  std::optional<SayoSDK::Hosts> hosts;
};

SayoState& state();

}  // namespace sayo_internal
