// PemoApiTask: the base of the share kit's background tasks. A task is posted to the main thread
// and runs its main() there only when no other task of the process is running: one slot, claimed
// by compare-and-swap, held until the task that claimed it is destroyed.
//
// Held by shared_ptr; postOnMainThread keeps the task alive until it has run. Main thread for
// main(); the slot may be read from any thread.
#pragma once

#include <memory>

#include "platform/foundation/object.h"

class PemoApiTask : public ns::Object {
  NS_DECLARE_CLASS(PemoApiTask)
 public:
  ~PemoApiTask() override;

  // Performs internalMain on the main thread, not waiting.
  void postOnMainThread();
  // Runs main() when the slot is free, claiming it for this task.
  void internalMain();
  virtual void main() {}
  virtual void cancel() {}

  // Whether some task holds the slot.
  static bool isRunning();
  static void resetForTesting();

 private:
  bool holdsSlot_ = false;
};
