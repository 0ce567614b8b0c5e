// The screens' entry point into the analytics kit's counted events, through one small interface.
// It records what it was asked (tests read the record) and forwards to the sink the application
// shell installs from the kit itself; without a sink an event is only recorded.
//
// Process-wide state, made on first use; resetForTesting() drops the sink and the records. Threads:
// the main thread (the entry still takes a lock, and no handler runs under it).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Counted usage events ("1350_home_secret_list"…) and the kit's start with the application key.
class QMAnalytics {
 public:
  struct Sink {
    std::function<void(const std::string& appKey)> startWithAppkey;
    std::function<void(const std::string& eventId)> event;
  };
  static void startWithAppkey(const std::string& appKey);
  static void event(const std::string& eventId);
  static void setSink(Sink sink);
  // The events asked for, oldest first, and the key analytics was started with.
  static std::vector<std::string> recordedEvents();
  static std::optional<std::string> startedKey();
  static void resetForTesting();
};
