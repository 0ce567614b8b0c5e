// Real-time deadlines for the bounded waits of the run loop, the queues, semaphores and groups:
// these are never clock time, so a wait ends even while a manual clock stands still.
#pragma once

#include <chrono>

namespace ns::detail {

// Waits are held to a year, so every deadline converts to the steady clock without overflow.
inline constexpr double kLongestWait = 3600.0 * 24 * 365;

// Negative and NaN become 0; very long waits become kLongestWait.
inline double sanitizedWait(double seconds) {
  if (!(seconds > 0)) return 0;
  return seconds < kLongestWait ? seconds : kLongestWait;
}

inline std::chrono::steady_clock::time_point steadyDeadline(
    double seconds, std::chrono::steady_clock::time_point from = std::chrono::steady_clock::now()) {
  return from + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(sanitizedWait(seconds)));
}

}  // namespace ns::detail
