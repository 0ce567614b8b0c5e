// Host names ending in ".held-lookup.test" are looked up slowly: while a HeldLookups is alive,
// each such lookup waits until it is destroyed, then fails. Other names go to the system resolver.
// Works by standing in for the C library's getaddrinfo within the test executable.
#pragma once

#include <cstddef>

namespace qmtest {

inline constexpr const char* kHeldLookupSuffix = ".held-lookup.test";

class HeldLookups {
 public:
  HeldLookups();
  ~HeldLookups();
  HeldLookups(const HeldLookups&) = delete;
  HeldLookups& operator=(const HeldLookups&) = delete;

  // Waits until at least count lookups are held; false after timeout real seconds.
  bool waitForLookups(size_t count, double timeout = 10) const;
};

}  // namespace qmtest
