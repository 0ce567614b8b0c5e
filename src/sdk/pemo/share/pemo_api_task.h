// PemoApiTask: the base of the share kit's small jobs. A task is posted to the main thread and runs
// its main() there only when no other task of the process holds the one process-wide slot; a task
// posted while another holds it is dropped without a word and never touches the slot.
//
// The slot is claimed by compare-and-swap when main() starts and freed by the task that holds it
// as soon as the task has ended (finish(): its job done, timed out, or nothing to do), and at the
// latest when it is destroyed, so a task that is kept alive a little longer (a callback still on
// its way) blocks no later task.
//
// Held by shared_ptr; postOnMainThread keeps the task alive until it has run, and each subclass
// keeps itself alive while it waits (its timer or connection). Main thread for main(); the slot
// may be read from any thread.
#pragma once

#include <memory>

#include "platform/foundation/object.h"

class PemoApiTask : public ns::Object {
  NS_DECLARE_CLASS(PemoApiTask)
 public:
  ~PemoApiTask() override;

  // Performs internalMain on the main thread, not waiting; the queued block holds the task.
  void postOnMainThread();
  // Runs main() when the slot is free, claiming it for this task; otherwise does nothing.
  void internalMain();
  // The job; the base class has none.
  virtual void main() {}
  virtual void cancel() {}

  // Whether this task holds the slot.
  bool holdsSlot() const { return holdsSlot_; }
  // Whether some task holds the slot.
  static bool isRunning();
  static void resetForTesting();

 protected:
  // The task has ended: frees the slot when this task holds it. Safe to call more than once.
  void finish();

 private:
  bool holdsSlot_ = false;
};
