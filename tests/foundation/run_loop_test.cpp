#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/main_loop.h"

namespace {

using ns::RunLoop;
using ns::Timer;

class RunLoopTest : public qmtest::MainLoopTest {
 protected:
  double start_ = clock_->now();
  double elapsed() const { return ns::Clock::nowSeconds() - start_; }
};

TEST_F(RunLoopTest, BlocksPostedFromWorkersRunOnTheMainThreadInPostingOrder) {
  std::vector<int> order;  // touched only on the main thread
  std::atomic<bool> offMain{false};
  constexpr int kCount = 200;
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      auto block = [&, i] {
        if (!RunLoop::isMainThread()) offMain = true;
        order.push_back(i);
      };
      // Both ways of reaching the main thread share one queue.
      if (i % 2) {
        RunLoop::main().perform(block);
      } else {
        ns::dispatch::mainQueue()->async(block);
      }
    }
  });
  EXPECT_TRUE(pumpUntil([&] { return order.size() == kCount; }));
  worker.join();
  EXPECT_FALSE(offMain);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(order[i], i);
}

TEST_F(RunLoopTest, DelayedWorkFiresInClockOrderAndCancelledWorkNever) {
  std::vector<std::string> fired;
  auto record = [&](std::string name) {
    return [&fired, name] { fired.push_back(name + "@" + std::to_string(ns::Clock::nowSeconds())); };
  };
  auto at = [&](double offset) { return "@" + std::to_string(start_ + offset); };
  int owner = 0;

  auto t1 = Timer::scheduledTimer(0.3, false, [&](Timer&) { record("timer")(); });
  RunLoop::main().performAfter(0.2, record("perform"));
  ns::dispatch::mainQueue()->after(1.0, record("after"));
  auto cancelled = RunLoop::main().performAfter(0.5, record("cancelled"));
  auto cancelledTimer = Timer::scheduledTimer(0.1, true, [&](Timer&) { record("cancelledTimer")(); });
  auto cancelledAfter = ns::dispatch::mainQueue()->after(0.4, record("cancelledAfter"));
  RunLoop::main().performAfter(0.6, record("byOwner"), &owner);
  cancelled->invalidate();
  cancelledTimer->invalidate();
  cancelledAfter->invalidate();
  RunLoop::main().cancelPerforms(&owner);

  clock_->advance(1.0);
  EXPECT_EQ(fired, (std::vector<std::string>{"perform" + at(0.2), "timer" + at(0.3), "after" + at(1.0)}));
  EXPECT_FALSE(t1->isValid());
  EXPECT_EQ(RunLoop::main().timerCount(), 0u);

  // Exactly once: nothing fires again.
  clock_->advance(5);
  RunLoop::main().runOnce();
  EXPECT_EQ(fired.size(), 3u);
}

TEST_F(RunLoopTest, TiesFireInTheOrderScheduled) {
  std::vector<int> fired;
  for (int i = 0; i < 5; ++i) RunLoop::main().performAfter(0.5, [&fired, i] { fired.push_back(i); });
  clock_->advance(0.5);
  EXPECT_EQ(fired, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerInterval) {
  struct Case {
    const char* name;
    std::vector<double> advances;
    int expectedFires;
  };
  const Case cases[] = {
      {"one interval", {0.25}, 1},
      {"short of an interval", {0.2499}, 0},
      {"four intervals in one jump", {1.0}, 4},
      {"ten small steps", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 4},
      {"step by step", {0.25, 0.25, 0.25}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double begin = ns::Clock::nowSeconds();
    std::vector<double> seen;
    auto timer = Timer::scheduledTimer(0.25, true, [&](Timer&) { seen.push_back(ns::Clock::nowSeconds() - begin); });
    for (double a : c.advances) clock_->advance(a);
    ASSERT_EQ(static_cast<int>(seen.size()), c.expectedFires);
    // Each firing sees the clock at its own due time.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], 0.25 * (i + 1), 1e-6);
    timer->invalidate();
  }
}

TEST_F(RunLoopTest, ClockSetForwardFiresARepeatingTimerOnceAndSkipsMissedIntervals) {
  int fires = 0;
  auto timer = Timer::scheduledTimer(1.0, true, [&](Timer&) { ++fires; });
  clock_->set(start_ + 10.5);
  EXPECT_EQ(fires, 1);
  EXPECT_DOUBLE_EQ(timer->fireDate(), start_ + 11);
  clock_->advance(0.5);
  EXPECT_EQ(fires, 2);
  timer->invalidate();
}

TEST_F(RunLoopTest, WorkScheduledByDueWorkFiresInsideTheSameAdvance) {
  std::vector<double> fired;
  RunLoop::main().performAfter(0.3, [&] {
    fired.push_back(elapsed());
    RunLoop::main().performAfter(0.5, [&] { fired.push_back(elapsed()); });
    RunLoop::main().performAfter(0.8, [&] { fired.push_back(elapsed()); });  // past the advance
  });
  clock_->advance(1.0);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_NEAR(fired[0], 0.3, 1e-6);
  EXPECT_NEAR(fired[1], 0.8, 1e-6);
  EXPECT_NEAR(elapsed(), 1.0, 1e-9);
  clock_->advance(0.1);
  EXPECT_EQ(fired.size(), 3u);
}

TEST_F(RunLoopTest, TimerThatInvalidatesItselfStopsAndReleasesItsBlock) {
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  int fires = 0;
  auto timer = Timer::scheduledTimer(0.1, true, [&fires, held](Timer& t) {
    if (++fires == 3) t.invalidate();
  });
  held.reset();
  clock_->advance(1.0);
  EXPECT_EQ(fires, 3);
  EXPECT_FALSE(timer->isValid());
  EXPECT_TRUE(watch.expired());
}

TEST_F(RunLoopTest, ZeroAndNegativeIntervalsDoNotSpin) {
  int repeating = 0;
  int once = 0;
  auto timer = Timer::scheduledTimer(0, true, [&](Timer&) { ++repeating; });
  RunLoop::main().performAfter(-5, [&] { ++once; });
  EXPECT_DOUBLE_EQ(timer->timeInterval(), Timer::kMinimumInterval);
  EXPECT_TRUE(RunLoop::main().runOnce());  // both are due at once
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeating, 1);
  clock_->advance(0.001);
  EXPECT_EQ(repeating, 11);
  timer->invalidate();
}

TEST_F(RunLoopTest, RunUntilReturnsFalseAtItsTimeoutWhileTheManualClockStandsStill) {
  bool never = false;
  EXPECT_FALSE(RunLoop::main().runUntil([&] { return never; }, 0.05));
  EXPECT_DOUBLE_EQ(elapsed(), 0);
  EXPECT_TRUE(RunLoop::main().runUntil([] { return true; }, 0));
}

TEST_F(RunLoopTest, RunUntilSeesStateThatOtherThreadsChangeWithoutPosting) {
  std::atomic<bool> done{false};
  std::thread worker([&] { done = true; });
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
  worker.join();
}

TEST_F(RunLoopTest, AdvancingFromAnotherThreadWakesThePumpingMainLoop) {
  bool fired = false;
  RunLoop::main().performAfter(2, [&] { fired = true; });
  std::thread advancer([this] { clock_->advance(2); });
  EXPECT_TRUE(pumpUntil([&] { return fired; }));
  advancer.join();
}

TEST_F(RunLoopTest, ABlockQueuingAnotherDoesNotHoldTheLoopInOnePass) {
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    RunLoop::main().perform(again);
  };
  RunLoop::main().perform(again);
  EXPECT_TRUE(RunLoop::main().runOnce());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(RunLoop::main().runOnce());
  EXPECT_EQ(runs, 2);
}

TEST_F(RunLoopTest, RunningAnotherThreadsLoopDoesNothing) {
  ns::LogCapture log;
  std::atomic<bool> result{true};
  std::thread other([&] { result = RunLoop::main().runOnce() || RunLoop::main().runUntil([] { return true; }, 1); });
  other.join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(log.contains("runs only on its own thread"));
}

// A thread with a run loop of its own, running until stopped.
class LoopThread {
 public:
  LoopThread() {
    thread_ = std::thread([this] {
      auto loop = RunLoop::current().shared_from_this();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        loop_ = loop;
      }
      cv_.notify_all();
      loop->run();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return loop_ != nullptr; });
  }
  ~LoopThread() { join(); }
  void join() {
    if (!thread_.joinable()) return;
    loop_->stop();
    thread_.join();
  }
  RunLoop& loop() { return *loop_; }
  std::shared_ptr<RunLoop> shared() { return loop_; }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::shared_ptr<RunLoop> loop_;
  std::thread thread_;
};

TEST_F(RunLoopTest, PerformOnAnotherThreadsLoopWaitingOrNot) {
  LoopThread worker;
  std::thread::id ranOn;
  EXPECT_TRUE(worker.loop().performAndWait([&] { ranOn = std::this_thread::get_id(); }));
  EXPECT_EQ(ranOn, worker.id());

  std::atomic<int> count{0};
  for (int i = 0; i < 10; ++i) worker.loop().perform([&] { ++count; });
  EXPECT_TRUE(worker.loop().performAndWait([] {}));  // FIFO: the ten ran before it
  EXPECT_EQ(count, 10);

  // On the loop's own thread a waiting perform runs at once.
  bool inline_ = false;
  EXPECT_TRUE(RunLoop::main().performAndWait([&] { inline_ = true; }));
  EXPECT_TRUE(inline_);
}

TEST_F(RunLoopTest, TimersOnAnotherThreadsLoopFireThereWhenTheClockAdvances) {
  LoopThread worker;
  std::mutex mutex;
  std::vector<double> fired;
  std::atomic<bool> wrongThread{false};
  worker.loop().performAndWait([&] {
    for (double d : {0.7, 0.4}) {
      Timer::scheduledTimer(d, false, [&, d](Timer&) {
        if (std::this_thread::get_id() != worker.id()) wrongThread = true;
        std::lock_guard<std::mutex> lock(mutex);
        fired.push_back(d);
      });
    }
  });
  clock_->advance(1);
  EXPECT_TRUE(pumpUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return fired.size() == 2;
  }));
  EXPECT_FALSE(wrongThread);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(fired, (std::vector<double>{0.4, 0.7}));
}

TEST_F(RunLoopTest, AnEndedThreadsLoopRefusesWorkInsteadOfHanging) {
  std::shared_ptr<RunLoop> loop;
  std::shared_ptr<Timer> timer;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  std::thread([&] {
    loop = RunLoop::current().shared_from_this();
    loop->perform([held] {});  // never run: the thread ends first
    timer = Timer::scheduledTimer(1, false, [](Timer&) {});
  }).join();
  held.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(timer->isValid());
  EXPECT_FALSE(loop->perform([] {}));
  EXPECT_FALSE(loop->performAndWait([] {}));
  EXPECT_FALSE(loop->performAfter(1, [] {})->isValid());
}

TEST_F(RunLoopTest, BlocksDroppedWhenALoopEndsReleaseAWaitingCaller) {
  std::shared_ptr<RunLoop> loop;
  ns::dispatch::Semaphore loopMade;
  ns::dispatch::Semaphore mayEnd;
  std::thread owner([&] {
    loop = RunLoop::current().shared_from_this();
    loopMade.signal();
    mayEnd.wait();
  });
  loopMade.wait();
  std::atomic<bool> ran{true};
  std::thread waiter([&] { ran = loop->performAndWait([] {}); });
  // The owner ends without ever running its loop, once the waiting block is queued.
  while (loop->pendingBlockCount() == 0) std::this_thread::yield();
  mayEnd.signal();
  owner.join();
  waiter.join();
  EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, ManualFireRunsAtOnceAndEndsAOneShotTimer) {
  int fires = 0;
  auto oneShot = Timer::scheduledTimer(10, false, [&](Timer&) { ++fires; });
  auto repeating = Timer::scheduledTimer(10, true, [&](Timer&) { ++fires; });
  oneShot->fire();
  repeating->fire();
  EXPECT_EQ(fires, 2);
  EXPECT_FALSE(oneShot->isValid());
  EXPECT_TRUE(repeating->isValid());
  repeating->invalidate();
  repeating->fire();
  EXPECT_EQ(fires, 2);
  EXPECT_FALSE(RunLoop::main().addTimer(repeating));
}

TEST_F(RunLoopTest, AnUnscheduledTimerIsAddedOnce) {
  int fires = 0;
  auto timer = Timer::timer(0.5, false, [&](Timer&) { ++fires; });
  clock_->advance(1);
  EXPECT_EQ(fires, 0);
  EXPECT_TRUE(RunLoop::main().addTimer(timer));
  EXPECT_FALSE(RunLoop::main().addTimer(timer));
  EXPECT_TRUE(RunLoop::main().runOnce());  // already past due
  EXPECT_EQ(fires, 1);
}

TEST_F(RunLoopTest, RealClockTimersFireWhileTheLoopWaits) {
  ns::Clock::install(nullptr);
  bool fired = false;
  RunLoop::main().performAfter(0.01, [&] { fired = true; });
  EXPECT_TRUE(pumpUntil([&] { return fired; }));
}

}  // namespace
