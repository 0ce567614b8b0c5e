// VovEdavuInternal: everything a session collects before it is sent or saved: the record lists
// (launches, terminates, events, errors, key-value batches), the timed and key-value events
// waiting for their end, the batch being sent, the queues the kit works on, the delegate, the
// policy given last and the executable's facts for crash records. It also fills, commits and
// acknowledges batches and keeps the lists across launches in the job file.
//
// Made by VovEdavu's shared instance and recorded as the current internal; lives for the process
// (resetForTesting makes a new one). Threads: any. The lists are shared by the main thread and the
// kit's queues, so every access goes through withLists(), which holds the object's reentrant lock.
// Uploads, job-file saves and loads, and the removal of acknowledged records all run on the serial
// sendQueue, so a record is never both acknowledged and left in the file. While the process is
// crashing, the lock is only tried for a moment, so a crash on a thread that held it cannot hang the
// handler.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/operation_queue.h"
#include "platform/foundation/value.h"
#include "src/sdk/analytics/vdan_job.h"
#include "src/sdk/analytics/vdan_records.h"
#include "src/sdk/analytics/vov_edavu.h"

// A text that is there and not empty: what the entry points take as given.
inline bool nonEmptyText(const std::optional<std::string>& text) { return text && !text->empty(); }

class VovEdavuInternal : public std::enable_shared_from_this<VovEdavuInternal> {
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
    // The batch being sent.
    VDANJob job;
  };

  // A new internal, recorded as the current one.
  static std::shared_ptr<VovEdavuInternal> create();
  static std::shared_ptr<VovEdavuInternal> currentInternal();

  // Runs f with the lists under the lock and returns what it returns. While crashing, when the
  // lock cannot be had within a second, f does not run and a default value is returned.
  template <class F>
  std::invoke_result_t<F, Lists&> withLists(F&& f) {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!acquire(lock)) return std::invoke_result_t<F, Lists&>();
    return f(lists_);
  }
  // A copy, for inspection.
  Lists lists() {
    return withLists([](Lists& lists) { return lists; });
  }
  // Empties the five lists, the running session's key-value records and the waiting timed events;
  // the waiting key-value events stay.
  void clearInstanceData();

  // Serial: uploads with job-file saves and loads; session starts, update checks and online
  // configuration.
  const std::shared_ptr<ns::OperationQueue>& sendQueue() const { return sendQueue_; }
  const std::shared_ptr<ns::OperationQueue>& creatQueue() const { return creatQueue_; }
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

  // --- Upload.
  // Fills the job and commits it when it holds records; otherwise the next job may start.
  void beginPerformJob();
  // Marks a job running and fills it; false (nothing filled) when one is running already.
  bool fillJobData();
  void fillJobDataFromInstance();
  // Queues a worker for the job under a fresh header; an empty JSON is never sent.
  void commitJob();
  // The upload header, made afresh.
  ns::Dictionary header() const;
  // After an acknowledged upload: the day and time of the last post, the sent records removed from
  // memory and from the job file.
  void markJobDone();
  // Removes from each list every record equal to one of the job's.
  void removeInstanceDataInJobData();
  void clearJobData();
  void clearInstanceAndJobData();
  // {"body": ...} over the lists (with the header when asked); nullopt when all five are empty.
  std::optional<ns::Dictionary> toDictionary(bool withHeader);

  // --- Job file: "." + bundle identifier + "_dedov.plist" in Caches.
  static std::string jobFilePath();
  void jobToFile();
  // The file's dictionary (empty when missing or unreadable); the file is deleted.
  ns::Dictionary loadJobDataFromFile();
  // Merges a loaded file; its crash records only when they were saved under this version.
  void fillJobDataFromDictionary(const ns::Dictionary& dictionary);
  // Saves the lists to the job file, then, with clean, empties them: on sendQueue, or at once while
  // crashing.
  static void saveJobAndClean(bool clean);
  static void internalSaveJobToFileAndClean(bool clean);
  // Merges the job file into the lists and deletes it, after any upload or save under way.
  static void loadJobFromFileAndInstance();

  // --- Crash records.
  // Facts of the application's executable for crash records; nil until crash capture is armed.
  ns::Value error_support_info() const;
  static void updateErrorSupportInfo(const ns::Value& info);
  // Records a crash text as an error record and ends the session; nothing without image facts.
  static void error(const std::optional<std::string>& text);

  // While set, the lock is tried for a second only (see withLists).
  static void setCrashing(bool crashing);

  VovEdavuInternal();

 private:
  bool acquire(std::unique_lock<std::recursive_mutex>& lock);

  mutable std::recursive_mutex mutex_;
  Lists lists_;
  std::shared_ptr<ns::OperationQueue> sendQueue_;
  std::shared_ptr<ns::OperationQueue> creatQueue_;
  std::atomic<double> lastLaunchTime_{0};
  std::optional<std::string> lastSessionId_;
  std::weak_ptr<VovEdavuDelegate> delegate_;
  std::array<bool, VovEdavuDelegate::kSelectorCount> delegateHas_{};
  std::atomic<int> policy_{0};
  ns::Value errorSupportInfo_;
};
