// The process-wide state of VovEdavu, shared by the files its members are spread over. Texts are
// guarded by the mutex; flags are atomic, as the main thread and the kit's queues both read them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "src/sdk/analytics/vov_edavu.h"

namespace vovedavu {

struct State {
  std::mutex mutex;
  std::optional<std::string> appKey;
  std::optional<std::string> channel;
  std::optional<std::string> sessionId;
  std::optional<std::string> appVersion;
  std::shared_ptr<VovEdavu> instance;
  std::function<void(double)> blockingWait;

  std::atomic<int> jobPolicy{1};
  std::atomic<double> sendInterval{10.0};
  std::atomic<bool> logEnabled{false};
  std::atomic<bool> crashReportEnabled{true};
  std::atomic<bool> jobRunning{false};
  std::atomic<bool> appCrashed{false};
  std::atomic<bool> launchHasBegan{false};
  std::atomic<bool> firstStartSessionHasFinished{false};
  std::atomic<bool> observerAdded{false};
};

State& state();
// Back to the values of a new process.
void resetState();

// Owner of the kit's observers and delayed calls.
const void* owner();

}  // namespace vovedavu
