/*
 * Keeps one process-wide assertion handler behind a mutex; a failure calls that handler, or logs
 * and aborts when none is set.
 */
#include "platform/foundation/assertion.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/log.h"

namespace ns {

namespace {

std::mutex mutex;
AssertionHandler installed;

}  // namespace

void setAssertionHandler(AssertionHandler handler) {
  std::lock_guard lock(mutex);
  installed = std::move(handler);
}

void assertionFailure(const std::string& description) {
  AssertionHandler handler;
  {
    std::lock_guard lock(mutex);
    handler = installed;
  }
  // The handler is called from a copy outside the lock, so it may call setAssertionHandler without
  // deadlocking.
  if (handler) {
    handler(description);
    return;
  }
  log("*** Assertion failure: " + description);
  std::abort();
}

}  // namespace ns
