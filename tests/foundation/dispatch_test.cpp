/*
 * Tests the dispatch layer: the main queue, served by pumping the main run loop, plus serial and
 * global queues. It also covers delayed blocks and timer sources driven by the fixture's manual
 * clock, semaphores, groups, once-only blocks and the background-activity counters. Tests wait for
 * work that must reach the main thread by calling pumpUntil, which turns the main loop. They move
 * clock_ by hand to make delays come due.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/background_activity.h"
#include "platform/foundation/dispatch.h"
#include "tests/support/main_loop.h"

namespace {

namespace dispatch = ns::dispatch;
using ns::RunLoop;

class DispatchTest : public qmtest::MainLoopTest {};

TEST_F(DispatchTest, SyncToMainFromAWorkerCompletesWhileTheMainThreadPumps) {
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    // sync blocks the worker until the main thread runs the block, so pumpUntil must keep the main
    // loop turning or neither side finishes.
    dispatch::mainQueue()->sync([&] { ranOnMain = RunLoop::isMainThread(); });
    returned = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(ranOnMain);

  // From a global queue too, and on the main thread it runs at once.
  std::atomic<bool> done{false};
  dispatch::globalQueue()->async([&] { dispatch::mainQueue()->sync([&] { done = true; }); });
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
  bool inline_ = false;
  // On the main thread, a sync to the main queue runs the block inline rather than waiting on
  // itself.
  dispatch::mainQueue()->sync([&] { inline_ = true; });
  EXPECT_TRUE(inline_);
}

TEST_F(DispatchTest, SerialQueueRunsOneBlockAtATimeInOrder) {
  auto queue = dispatch::createSerialQueue("serial.test");
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::atomic<bool> notCurrent{false};
  std::vector<int> order;  // guarded by the queue itself
  constexpr int kCount = 300;
  std::vector<std::thread> posters;
  std::mutex postMutex;  // one poster at a time keeps the expected order knowable
  int next = 0;
  for (int p = 0; p < 3; ++p) {
    posters.emplace_back([&] {
      for (int i = 0; i < kCount / 3; ++i) {
        std::lock_guard<std::mutex> lock(postMutex);
        int n = next++;
        queue->async([&, n] {
          // inside counts blocks running at the same time, and mostInside keeps the peak through a
          // compare-exchange loop. On a serial queue that peak must stay 1.
          int now = ++inside;
          int seen = mostInside.load();
          while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
          }
          if (!queue->isCurrent()) notCurrent = true;
          order.push_back(n);
          // Yielding while counted as inside gives another block the chance to overlap, if the
          // queue ever allowed one.
          std::this_thread::yield();
          --inside;
        });
      }
    });
  }
  for (auto& t : posters) t.join();
  // An empty sync waits for every block posted before it, since the queue runs blocks in order.
  queue->sync([] {});
  EXPECT_EQ(mostInside, 1);
  EXPECT_FALSE(notCurrent);
  EXPECT_FALSE(queue->isCurrent());
  ASSERT_EQ(order.size(), static_cast<size_t>(kCount));
  // Posting under one mutex with a shared counter makes n the post order, so any reordering shows
  // up here.
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(order[i], i);
}

TEST_F(DispatchTest, SyncOntoTheQueueAlreadyRunningRunsAtOnce) {
  auto queue = dispatch::createSerialQueue("reentrant");
  bool inner = false;
  // The inner sync targets the queue already running the outer block; waiting would deadlock, so
  // it runs at once.
  queue->sync([&] { queue->sync([&] { inner = true; }); });
  EXPECT_TRUE(inner);
}

TEST_F(DispatchTest, GlobalQueueBlocksThatWaitOnLaterBlocksDoNotStarve) {
  // More waiters than cores: each needs a thread of its own before the signaller can run.
  constexpr int kWaiters = 24;
  dispatch::Semaphore go;
  dispatch::Group group;
  std::atomic<int> released{0};
  for (int i = 0; i < kWaiters; ++i) {
    // Each waiter holds a copy of the semaphore, and the test relies on the copies sharing one
    // count so the signaller's signals reach them.
    group.async(dispatch::globalQueue(dispatch::QueuePriority::Background), [&, go]() mutable {
      go.wait();
      ++released;
    });
  }
  // Posted last, at a different priority, the signaller can run only if the pool grows past the
  // blocked waiters.
  dispatch::globalQueue(dispatch::QueuePriority::High)->async([go]() mutable {
    for (int i = 0; i < kWaiters; ++i) go.signal();
  });
  // Waits up to 30 seconds for every waiter to leave the group.
  EXPECT_TRUE(group.wait(30));
  EXPECT_EQ(released, kWaiters);
}

TEST_F(DispatchTest, QueueIdentityInsideBlocks) {
  auto serial = dispatch::createSerialQueue("identity");
  auto global = dispatch::globalQueue();
  struct Seen {
    bool serial, global, main;
  };
  std::vector<Seen> seen(2);
  // Inside a block, only the queue running it reports isCurrent.
  serial->sync([&] { seen[0] = {serial->isCurrent(), global->isCurrent(), dispatch::mainQueue()->isCurrent()}; });
  dispatch::Semaphore done;
  global->async([&, done]() mutable {
    seen[1] = {serial->isCurrent(), global->isCurrent(), dispatch::mainQueue()->isCurrent()};
    done.signal();
  });
  done.wait();
  EXPECT_TRUE(seen[0].serial && !seen[0].global && !seen[0].main);
  EXPECT_TRUE(!seen[1].serial && seen[1].global && !seen[1].main);
  // The test body itself runs on the main thread, so outside any block the main queue is current.
  EXPECT_TRUE(dispatch::mainQueue()->isCurrent());
  EXPECT_EQ(serial->label(), "identity");
}

TEST_F(DispatchTest, AfterOnABackgroundQueueFiresWhenTheClockAdvances) {
  auto queue = dispatch::createSerialQueue("delayed");
  std::mutex mutex;
  std::vector<int> fired;
  auto record = [&](int n) {
    return [&, n] {
      std::lock_guard<std::mutex> lock(mutex);
      fired.push_back(n);
    };
  };
  // The delays are posted out of order, and one is invalidated before it is due. After one second
  // the 0.2 and 0.5 delays are due; the 3.0 delay needs two more.
  queue->after(0.5, record(1));
  queue->after(0.2, record(0));
  queue->after(3.0, record(3));
  auto cancelled = queue->after(0.3, record(2));
  cancelled->invalidate();
  auto count = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return fired.size();
  };

  clock_->advance(1);
  EXPECT_TRUE(pumpUntil([&] { return count() == 2; }));
  clock_->advance(2);
  EXPECT_TRUE(pumpUntil([&] { return count() == 3; }));
  std::lock_guard<std::mutex> lock(mutex);
  // Blocks fire by due time, not posting order, and the invalidated block never runs.
  EXPECT_EQ(fired, (std::vector<int>{0, 1, 3}));
}

TEST_F(DispatchTest, TimerSourceFiresAfterItsStartThenEveryIntervalUntilInvalidated) {
  auto queue = dispatch::createSerialQueue("JS_UPDATE_TIMER_QUEUE");
  std::atomic<int> fires{0};
  auto source = queue->scheduleTimer(60, 120, [&] { ++fires; });
  // 59 seconds leaves the first firing one second short; the next second makes it due.
  clock_->advance(59);
  clock_->advance(1);
  EXPECT_TRUE(pumpUntil([&] { return fires == 1; }));
  // After the first firing, later firings come every 120 seconds.
  clock_->advance(120);
  EXPECT_TRUE(pumpUntil([&] { return fires == 2; }));
  source->invalidate();
  clock_->advance(1000);
  // Flushes anything already queued on the serial queue after the timer was invalidated.
  queue->sync([] {});
  // The timer thread has nothing due any more; a fresh delay behind it proves the clock was seen.
  std::atomic<bool> later{false};
  queue->after(1, [&] { later = true; });
  clock_->advance(1);
  EXPECT_TRUE(pumpUntil([&] { return later.load(); }));
  // The count stayed at two through the 1000 seconds after invalidate.
  EXPECT_EQ(fires, 2);
}

TEST_F(DispatchTest, MainQueueTimerSourceMergesFiringsThatFindOneStillQueued) {
  int fires = 0;
  // Firings go to the main queue, so they run only when the main loop is pumped.
  auto source = dispatch::mainQueue()->scheduleTimer(1, 1, [&] { ++fires; });
  for (int i = 1; i <= 3; ++i) {
    clock_->advance(1);
    EXPECT_TRUE(pumpUntil([&] { return fires == i; }));
  }
  // Three more intervals pass before the main thread pumps: their firings become one.
  clock_->advance(3);
  // A single pump runs the one merged firing, taking the count from 3 to 4.
  RunLoop::main().runOnce();
  EXPECT_EQ(fires, 4);
  source->invalidate();
  clock_->advance(3);
  RunLoop::main().runOnce();
  // Once invalidated, later intervals add nothing.
  EXPECT_EQ(fires, 4);
}

TEST_F(DispatchTest, SemaphoreWaitTimesOutOrTakesASignal) {
  dispatch::Semaphore semaphore;
  // A negative timeout fails at once, like an expired one.
  EXPECT_FALSE(semaphore.wait(0.01));
  EXPECT_FALSE(semaphore.wait(-1));
  dispatch::globalQueue()->async([semaphore]() mutable { semaphore.signal(); });
  EXPECT_TRUE(semaphore.wait(30));
  EXPECT_FALSE(semaphore.wait(0));  // the one signal was taken

  // Created with a count of 2, the semaphore allows two waits without any signal.
  dispatch::Semaphore counted(2);
  EXPECT_TRUE(counted.wait(0));
  EXPECT_TRUE(counted.wait(0));
  EXPECT_FALSE(counted.wait(0));
}

TEST_F(DispatchTest, GroupNotifiesOnceEmptyAndIgnoresUnbalancedLeave) {
  dispatch::Group group;
  bool notified = false;
  group.leave();  // nothing entered: ignored
  group.enter();
  group.notify(dispatch::mainQueue(), [&] { notified = true; });
  // The group still holds one entry, so the wait times out, and even after a pump the notify block
  // has not run.
  EXPECT_FALSE(group.wait(0.01));
  RunLoop::main().runOnce();
  EXPECT_FALSE(notified);
  // Leaving on a copy from another thread empties the shared group. The notify block then needs a
  // main-loop pump to run.
  std::thread([group]() mutable { group.leave(); }).join();
  EXPECT_TRUE(group.wait(0));
  EXPECT_TRUE(pumpUntil([&] { return notified; }));

  bool atOnce = false;
  // Notify on a group that is already empty still fires its block.
  group.notify(dispatch::mainQueue(), [&] { atOnce = true; });
  EXPECT_TRUE(pumpUntil([&] { return atOnce; }));
}

TEST_F(DispatchTest, OnceRunsOnceAcrossThreads) {
  dispatch::OnceFlag flag;
  std::atomic<int> runs{0};
  dispatch::Group group;
  for (int i = 0; i < 16; ++i) {
    // Sixteen blocks race on the same flag, and once runs its block a single time across all of
    // them.
    group.async(dispatch::globalQueue(), [&] { dispatch::once(flag, [&] { ++runs; }); });
  }
  EXPECT_TRUE(group.wait(30));
  EXPECT_EQ(runs, 1);
}

// A host that moves the clock itself waits on this: work stays in hand from being queued until it
// has run, and a delay come due counts as soon as the clock has moved, before its thread wakes.
TEST_F(DispatchTest, BackgroundActivityHoldsWorkUntilItHasRun) {
  const auto before = ns::backgroundActivity();
  dispatch::Semaphore gate;
  std::atomic<bool> ran{false};
  dispatch::globalQueue()->async([&] {
    gate.wait();
    ran = true;
  });
  // Queuing a block counts it as started at once, and it stays in hand while it is blocked on the
  // gate.
  const auto held = ns::backgroundActivity();
  EXPECT_GE(held.inHand, 1u);
  EXPECT_GT(held.started, before.started);
  gate.signal();
  // In hand drops to zero only after the block has finished.
  EXPECT_TRUE(pumpUntil([&] { return ns::backgroundActivity().inHand == 0; }));
  EXPECT_TRUE(ran);

  auto queue = dispatch::createSerialQueue("activity.test");
  std::atomic<bool> fired{false};
  queue->after(5, [&] { fired = true; });
  const auto waiting = ns::backgroundActivity();
  EXPECT_GT(waiting.started, held.started);
  EXPECT_EQ(waiting.inHand, 0u);  // not due yet
  clock_->advance(5);
  const auto due = ns::backgroundActivity();
  // Right after the clock moves, the delay has either fired already or is counted in hand, so a
  // host waiting on the count cannot miss it.
  EXPECT_TRUE(fired || due.inHand > 0);
  EXPECT_TRUE(pumpUntil([&] { return fired && ns::backgroundActivity().inHand == 0; }));
}

}  // namespace
