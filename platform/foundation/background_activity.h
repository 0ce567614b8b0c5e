// ns::backgroundActivity: what the process's background threads have in hand, for a host that
// moves a manual clock itself and must know when the work a step started has run out.
//
// Work waits in three places off the main thread: blocks queued or running on the dispatch pool
// (the global, serial and operation queues), delays of those queues come due on the clock and not
// yet handed to them, and loads on the network thread until their clients have heard how they
// ended. Work moves between them (a load's end goes to a queue, a block starts a load), so one
// look can miss a piece in flight: a caller takes the threads as quiet only when nothing is in hand
// and `started` is the same before and after it looked at everything else it watches.
// Threads: any thread but the timer thread of the queues' delays; each call waits for that thread
// to finish what is due, so the main thread must not hold it up meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ns {

struct BackgroundActivity {
  size_t inHand = 0;     // pieces of work not yet done
  uint64_t started = 0;  // pieces of work ever given to those places
};

BackgroundActivity backgroundActivity();

namespace dispatch {
// The pool's and the delays' share of it (dispatch.cpp).
BackgroundActivity activity();
}  // namespace dispatch

}  // namespace ns
