/*
 * Implements the process-wide slot with one atomic pointer naming the task that holds it:
 * internalMain claims it, and finish or the destructor releases it.
 */
#include "src/sdk/pemo/share/pemo_api_task.h"

#include <atomic>

#include "platform/foundation/dispatch.h"

NS_DEFINE_CLASS(PemoApiTask, ns::Object)

namespace {

std::atomic<const PemoApiTask*> runningTask{nullptr};

}  // namespace

PemoApiTask::~PemoApiTask() { finish(); }

void PemoApiTask::postOnMainThread() {
  auto self = std::static_pointer_cast<PemoApiTask>(shared_from_this());
  ns::dispatch::mainQueue()->async([self] { self->internalMain(); });
}

void PemoApiTask::internalMain() {
  const PemoApiTask* expected = nullptr;
  if (!runningTask.compare_exchange_strong(expected, this)) return;
  holdsSlot_ = true;
  main();
}

void PemoApiTask::finish() {
  if (!holdsSlot_) return;
  // Cleared first, so a second call, including the destructor's, returns at once.
  holdsSlot_ = false;
  // Cleared only by its own task: after a reset for tests another task may hold it.
  const PemoApiTask* expected = this;
  runningTask.compare_exchange_strong(expected, nullptr);
}

bool PemoApiTask::isRunning() { return runningTask.load() != nullptr; }

void PemoApiTask::resetForTesting() { runningTask = nullptr; }
