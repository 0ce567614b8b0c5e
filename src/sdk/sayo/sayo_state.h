// The process-wide state of SayoSDK, shared by the files its members are spread over. Touched
// only from the main thread, so not locked.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "src/sdk/sayo/sayo_sdk.h"

class InstallSayoAppAlert;

namespace sayo_internal {

struct SayoState {
  std::optional<std::string> appKey;
  bool debug = false;
  std::optional<SayoSDK::Hosts> hosts;
  ns::Dictionary requestUserInfoCache;
  // Made the first time the prompt is needed, then kept.
  std::shared_ptr<InstallSayoAppAlert> installAlert;
};

SayoState& state();

}  // namespace sayo_internal
