// Benchmarks of the tagged binary codec: it logs every 4-byte integer it writes, so the lines are
// kept in memory and emptied now and then, and the terminal's speed is not measured.
#pragma once

#include <cstddef>

#include "platform/foundation/log.h"

class QuietLog {
 public:
  void tick() {
    if (++count_ % 1024 == 0) capture_.clear();
  }

 private:
  ns::LogCapture capture_;
  size_t count_ = 0;
};
