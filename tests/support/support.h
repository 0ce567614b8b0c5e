// Shared test fixtures.
#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"

// Set where a sanitizer keeps freed memory quarantined or shadows it, so that bounds on the
// process's resident memory mean nothing. GCC and clang say so differently.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QM_SANITIZED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QM_SANITIZED_MEMORY 1
#endif
#endif

namespace qmtest {

// A test with a fresh application home of its own.
class HomeTest : public ::testing::Test {
 protected:
  ns::paths::ScopedTemporaryHome home_;
};

}  // namespace qmtest
