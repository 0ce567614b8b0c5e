/*
 * Tests OperationQueue and Operation against worker queues and the main run loop set up by the
 * MainLoopTest fixture. Background tests block on waitUntilAllOperationsAreFinished or
 * waitUntilFinished with a thirty-second limit. Main-queue tests add work and then drive the loop
 * with pumpUntil. Together they check concurrency limits, order at a limit of one, cancellation,
 * single execution of an operation, currentQueue, and that a queue keeps its pending work alive
 * after its last holder lets go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/operation_queue.h"
#include "tests/support/main_loop.h"

namespace {

using ns::BlockOperation;
using ns::Operation;
using ns::OperationQueue;

class OperationQueueTest : public qmtest::MainLoopTest {};

TEST_F(OperationQueueTest, MaxConcurrencyBoundsHowManyRunAtOnce) {
  struct Case {
    int max;
    int expectedMostAtOnce;  // 0: more than one
  };
  for (Case c : {Case{1, 1}, Case{3, 3}, Case{OperationQueue::kDefaultMaxConcurrentOperationCount, 0}}) {
    SCOPED_TRACE(c.max);
    auto queue = OperationQueue::create("bounded");
    queue->setMaxConcurrentOperationCount(c.max);
    constexpr int kCount = 12;
    // Each operation waits until as many as may run are running (or all have started), so a
    // queue that lets too many run, or too few, shows it.
    std::mutex mutex;
    std::condition_variable cv;
    int inside = 0, mostInside = 0, started = 0;
    std::vector<int> order;
    // Each operation waits until gate operations are inside. The default limit uses gate 4, so the
    // default case only shows that more than one ran at a time.
    int gate = c.max > 0 ? c.max : 4;
    for (int i = 0; i < kCount; ++i) {
      queue->addOperation([&, i] {
        std::unique_lock<std::mutex> lock(mutex);
        order.push_back(i);
        ++started;
        mostInside = std::max(mostInside, ++inside);
        cv.notify_all();
        // An operation is released when enough are inside, when the last one has started, or when
        // a whole batch of gate operations has started. With a limit of 1 the first condition is
        // true at once, so no operation waits.
        cv.wait(lock, [&] { return inside >= gate || started == kCount || started % gate == 0; });
        --inside;
      });
    }
    EXPECT_TRUE(queue->waitUntilAllOperationsAreFinished(30));
    EXPECT_EQ(queue->operationCount(), 0u);
    ASSERT_EQ(order.size(), static_cast<size_t>(kCount));
    if (c.expectedMostAtOnce) {
      EXPECT_EQ(mostInside, c.expectedMostAtOnce);
    } else {
      EXPECT_GT(mostInside, 1);
    }
    // At a limit of one, operations must start in the order they were added.
    if (c.max == 1) {
      for (int i = 0; i < kCount; ++i) EXPECT_EQ(order[i], i);
    }
  }
}

class CountingOperation : public Operation {
 public:
  void main() override { ++runs; }
  std::atomic<int> runs{0};
};

TEST_F(OperationQueueTest, CancelledOperationsFinishWithoutRunning) {
  auto queue = OperationQueue::create();
  queue->setMaxConcurrentOperationCount(1);
  ns::dispatch::Semaphore release;
  // Holds the single slot until release is signalled, so waiting is still queued when
  // cancelAllOperations runs. The test relies on copies of a Semaphore sharing one count.
  queue->addOperation([release]() mutable { release.wait(); });
  auto waiting = std::make_shared<CountingOperation>();
  std::atomic<bool> completed{false};
  waiting->setCompletionBlock([&] { completed = true; });
  queue->addOperation(waiting);
  EXPECT_EQ(queue->operationCount(), 2u);
  queue->cancelAllOperations();
  release.signal();
  // A cancelled operation that never started still finishes and runs its completion block, but
  // main is never called.
  EXPECT_TRUE(waiting->waitUntilFinished(30));
  EXPECT_TRUE(queue->waitUntilAllOperationsAreFinished(30));
  EXPECT_EQ(waiting->runs, 0);
  EXPECT_TRUE(waiting->isCancelled());
  EXPECT_TRUE(waiting->isFinished());
  EXPECT_TRUE(completed);
}

TEST_F(OperationQueueTest, AnOperationRunsOnceEvenWhenAddedTwice) {
  auto a = OperationQueue::create();
  auto b = OperationQueue::create();
  auto op = std::make_shared<CountingOperation>();
  EXPECT_TRUE(a->addOperation(op));
  // An operation that was already added is refused by the same queue and by any other. A later
  // start() on a finished operation does not run main again, and a null operation is refused too.
  EXPECT_FALSE(a->addOperation(op));
  EXPECT_FALSE(b->addOperation(op));
  EXPECT_TRUE(op->waitUntilFinished(30));
  op->start();
  EXPECT_EQ(op->runs, 1);
  EXPECT_FALSE(a->addOperation(std::shared_ptr<Operation>()));
}

TEST_F(OperationQueueTest, CurrentQueueIsTheOneRunningTheOperation) {
  auto queue = OperationQueue::create("delegate");
  std::shared_ptr<OperationQueue> seen;
  queue->addOperation([&] { seen = OperationQueue::currentQueue(); });
  EXPECT_TRUE(queue->waitUntilAllOperationsAreFinished(30));
  EXPECT_EQ(seen, queue);
  // On the test thread currentQueue is the main queue. On a plain thread not run by any queue it
  // is null, which offQueue's non-null starting value makes visible.
  EXPECT_EQ(OperationQueue::currentQueue(), OperationQueue::mainQueue());
  std::shared_ptr<OperationQueue> offQueue = queue;
  std::thread([&] { offQueue = OperationQueue::currentQueue(); }).join();
  EXPECT_EQ(offQueue, nullptr);
}

TEST_F(OperationQueueTest, MainQueueRunsOperationsOnTheMainThreadInOrderWhenPumped) {
  std::vector<int> order;
  std::atomic<bool> offMain{false};
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) {
      // Added from a worker thread, these run only when the main loop is pumped, on the main
      // thread and in the order added, so order needs no lock.
      OperationQueue::mainQueue()->addOperation([&, i] {
        if (!ns::RunLoop::isMainThread()) offMain = true;
        order.push_back(i);
      });
    }
  });
  worker.join();
  EXPECT_TRUE(pumpUntil([&] { return order.size() == 5; }));
  EXPECT_FALSE(offMain);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(OperationQueueTest, MainQueueWorkDroppedByAResetDoesNotBlockLaterWork) {
  std::vector<int> ran;
  auto first = std::make_shared<BlockOperation>([&] { ran.push_back(1); });
  OperationQueue::mainQueue()->addOperation(first);
  OperationQueue::mainQueue()->addOperation([&] { ran.push_back(2); });
  // The reset cancels operations still waiting on the main queue and empties it. Work added
  // afterwards still runs, and the dropped operations never do.
  ns::RunLoop::resetMainForTesting();
  EXPECT_TRUE(first->isCancelled());
  EXPECT_EQ(OperationQueue::mainQueue()->operationCount(), 0u);
  OperationQueue::mainQueue()->addOperation([&] { ran.push_back(3); });
  EXPECT_TRUE(pumpUntil([&] { return !ran.empty(); }));
  EXPECT_EQ(ran, (std::vector<int>{3}));
}

TEST_F(OperationQueueTest, AQueueOutlivesItsLastHolderUntilItsWorkIsDone) {
  std::atomic<int> runs{0};
  ns::dispatch::Semaphore done;
  {
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    for (int i = 0; i < 3; ++i) queue->addOperation([&] { ++runs; });
    // With a limit of one this runs after the three increments, so once done is signalled runs is
    // 3, even though queue went out of scope first.
    queue->addOperation([done]() mutable { done.signal(); });
  }
  EXPECT_TRUE(done.wait(30));
  EXPECT_EQ(runs, 3);
}

}  // namespace
