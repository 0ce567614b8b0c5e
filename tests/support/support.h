// Shared test fixtures.
#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"

namespace qmtest {

// A test with a fresh application home of its own.
class HomeTest : public ::testing::Test {
 protected:
  ns::paths::ScopedTemporaryHome home_;
};

}  // namespace qmtest
