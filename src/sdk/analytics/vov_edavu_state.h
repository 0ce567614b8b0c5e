// The process-wide state of VovEdavu, shared by the files its members are spread over. Texts are
// guarded by the mutex; flags are atomic, as the main thread and the kit's queues both read them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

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
  std::function<void(double)> crashWait;
  std::optional<VovEdavu::Hosts> hosts;

  // Update check: the alert's texts, the page of the last answer, the delegate's method.
  std::optional<std::string> alertTitle;
  std::string alertCancel;
  std::string alertOther;
  std::optional<std::string> updatePath;
  std::string updateSelector;

  // Page views for the next terminate record ([name, seconds]) and their start times.
  ns::Array pageViews;
  ns::Dictionary pageViewStarts;
  // The toggle timing of logPageView(name): starts, and [name, seconds, start] entries kept here.
  ns::Dictionary toggleStarts;
  ns::Array toggleViews;
  // The location for the next terminate record.
  double latitude = 0;
  double longitude = 0;
  int64_t gpsTime = 0;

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
