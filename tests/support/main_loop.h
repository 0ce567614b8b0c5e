// A fixture for tests that drive the main run loop on a manual clock.
#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace qmtest {

// The main loop and the default notification centre start and end empty; the clock is manual
// (advance clock_ to fire timers and delayed work).
class MainLoopTest : public ::testing::Test {
 protected:
  MainLoopTest() { reset(); }
  ~MainLoopTest() override { reset(); }

  // Pumps the main loop until predicate holds or timeout real seconds pass; whether it held.
  static bool pumpUntil(const std::function<bool()>& predicate, double timeout = 10) {
    return ns::RunLoop::main().runUntil(predicate, timeout);
  }

  ns::ScopedManualClock clock_;

 private:
  static void reset() {
    ns::RunLoop::resetMainForTesting();
    ns::NotificationCenter::resetDefaultForTesting();
  }
};

}  // namespace qmtest
