// VovEdavuInternal: everything a session collects before it is sent or saved: the record lists
// (launches, terminates, events, errors, key-value batches), the timed and key-value events
// waiting for their end, the queues the kit works on, the delegate and the policy given last.
//
// Made by VovEdavu's shared instance and recorded as the current internal; lives for the process
// (resetForTesting makes a new one). Threads: any. The lists are shared by the main thread and the
// kit's queues, so every access goes through withLists(), which holds the object's reentrant lock.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/operation_queue.h"
#include "platform/foundation/value.h"
#include "src/sdk/analytics/vdan_records.h"
#include "src/sdk/analytics/vov_edavu.h"

class VovEdavuInternal {
 public:
  struct Lists {
    ns::Array launches;
    ns::Array terminates;
    ns::Array events;
    ns::Array errors;
    // Key-value batches: each maps a session id to that session's key-value records.
    ns::Array ekv;
    // Session id to the records of the running session, until the session stops or a job is filled.
    ns::Dictionary ekvSession;
    ns::Array currentEkvArray;
    // Started events waiting for their end, newest first, under id + primary key / id + label.
    std::map<std::string, std::vector<VDANEkv>> ekvBeginTimes;
    std::map<std::string, std::vector<VDANEvent>> eventBeginTimes;
  };

  // A new internal, recorded as the current one.
  static std::shared_ptr<VovEdavuInternal> create();
  static std::shared_ptr<VovEdavuInternal> currentInternal();

  // Runs f with the lists under the lock and returns what it returns.
  template <class F>
  decltype(auto) withLists(F&& f) {
    std::lock_guard lock(mutex_);
    return f(lists_);
  }
  // A copy, for inspection.
  Lists lists() const {
    std::lock_guard lock(mutex_);
    return lists_;
  }
  // Empties the five lists, the running session's key-value records and the waiting timed events;
  // the waiting key-value events stay.
  void clearInstanceData();

  // Serial: uploads; session starts (and update checks); job-file saves, one after another.
  const std::shared_ptr<ns::OperationQueue>& sendQueue() const { return sendQueue_; }
  const std::shared_ptr<ns::OperationQueue>& creatQueue() const { return creatQueue_; }
  const std::shared_ptr<ns::OperationQueue>& saveQueue() const { return saveQueue_; }
  // Waits for every queue to run dry.
  void waitUntilIdle();

  double lastLaunchTime() const { return lastLaunchTime_; }
  void setLastLaunchTime(double seconds) { lastLaunchTime_ = seconds; }
  std::optional<std::string> lastSessionId() const;
  void setLastSessionId(std::optional<std::string> sessionId);

  std::shared_ptr<VovEdavuDelegate> delegate() const;
  void setDelegate(std::weak_ptr<VovEdavuDelegate> delegate);
  // Whether the delegate answers each VovEdavuDelegate::Selector, as asked when it was set.
  bool delegateHas(VovEdavuDelegate::Selector selector) const;
  void setDelegateHas(std::array<bool, VovEdavuDelegate::kSelectorCount> has);

  // The report policy value last given, before mapping.
  int policy() const { return policy_; }
  void setPolicy(int policy) { policy_ = policy; }

  // Queues a save of the lists to the job file, then, with clean, empties them.
  static void saveJobAndClean(bool clean);
  // Merges the job file into the lists and deletes it.
  static void loadJobFromFileAndInstance();

  VovEdavuInternal();

 private:
  mutable std::recursive_mutex mutex_;
  Lists lists_;
  std::shared_ptr<ns::OperationQueue> sendQueue_;
  std::shared_ptr<ns::OperationQueue> creatQueue_;
  std::shared_ptr<ns::OperationQueue> saveQueue_;
  std::atomic<double> lastLaunchTime_{0};
  std::optional<std::string> lastSessionId_;
  std::weak_ptr<VovEdavuDelegate> delegate_;
  std::array<bool, VovEdavuDelegate::kSelectorCount> delegateHas_{};
  std::atomic<int> policy_{0};
};
