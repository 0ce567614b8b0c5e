/*
 * Stands in for getaddrinfo inside the test executable so host names ending in kHeldLookupSuffix
 * can be held, while every other lookup goes to the next getaddrinfo found through
 * dlsym(RTLD_NEXT). A held lookup raises the shared Gate's held count, wakes waitForLookups, then
 * blocks until no HeldLookups keeps holding set, and fails with EAI_NONAME. With no HeldLookups
 * alive, such a name fails at once.
 */
#include "tests/foundation/held_lookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>

namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  size_t held = 0;
};

Gate& gate() {
  static auto* g = new Gate;  // lookup threads may outlive the tests' statics
  return *g;
}

bool isHeldName(const char* node) {
  const std::string_view name(node), suffix(qmtest::kHeldLookupSuffix);
  // The name must be strictly longer than the suffix, so the bare suffix itself, with no leading
  // label, goes to the real resolver.
  return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
  if (node && isHeldName(node)) {
    Gate& g = gate();
    std::unique_lock lock(g.mutex);
    ++g.held;
    g.changed.notify_all();
    g.changed.wait(lock, [&] { return !g.holding; });
    --g.held;
    return EAI_NONAME;
  }
  using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real(node, service, hints, result);
}

namespace qmtest {

HeldLookups::HeldLookups() {
  std::lock_guard lock(gate().mutex);
  gate().holding = true;
}

HeldLookups::~HeldLookups() {
  {
    std::lock_guard lock(gate().mutex);
    gate().holding = false;
  }
  gate().changed.notify_all();
}

bool HeldLookups::waitForLookups(size_t count, double timeout) const {
  Gate& g = gate();
  std::unique_lock lock(g.mutex);
  return g.changed.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return g.held >= count; });
}

}  // namespace qmtest
