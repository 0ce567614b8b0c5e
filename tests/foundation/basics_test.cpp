/*
 * Tests foundation basics: conversion between the 1970 and reference-date epochs, and a manual
 * clock that replaces real time within a scope and notifies observers. Also covered are random
 * sources that can be fixed or seeded, a temporary home with its standard folders, and log capture
 * from any thread. A death test checks that a detached thread may keep reading the clock and
 * random numbers while the process exits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/foundation/foundation.h"

TEST(DateTest, ReferenceDateConversion) {
  // Reference time zero is 978307200 seconds after 1970, and the reverse conversion subtracts the
  // same offset, so 978307260.5 gives 60.5.
  ns::Date d = ns::Date::fromReferenceDate(0);
  EXPECT_DOUBLE_EQ(d.secondsSince1970, 978307200.0);
  EXPECT_DOUBLE_EQ(ns::Date{978307260.5}.timeIntervalSinceReferenceDate(), 60.5);
}

TEST(ClockTest, ManualClockDrivesNowAndTellsObservers) {
  ns::ScopedManualClock clock(1000);
  EXPECT_DOUBLE_EQ(ns::Clock::nowSeconds(), 1000);
  EXPECT_DOUBLE_EQ(ns::Date::now().secondsSince1970, 1000);
  std::vector<double> seen;
  // Observers receive the new time after each advance or set. After removal, the last advance
  // still moves the clock to 2001, but nobody hears it.
  uint64_t token = clock->addObserver([&](double t) { seen.push_back(t); });
  clock->advance(1.5);
  clock->set(2000);
  clock->removeObserver(token);
  clock->advance(1);
  EXPECT_EQ(seen, (std::vector<double>{1001.5, 2000}));
  EXPECT_DOUBLE_EQ(ns::Clock::nowSeconds(), 2001);
}

TEST(ClockTest, RealClockIsRestoredAfterScope) {
  { ns::ScopedManualClock clock(5); }
  // Leaving the scope puts the real clock back, whose reading is far above 1.6e9 seconds.
  EXPECT_FALSE(ns::Clock::current()->isManual());
  EXPECT_GT(ns::Clock::nowSeconds(), 1.6e9);
}

// The queues' timer thread, the pool and the network thread are never joined, so they may still
// read the clock and draw numbers while the process exits and its statics are destroyed.
TEST(ClockTest, ThreadsStillRunningMayReadTheClockAndRandomWhileTheProcessExits) {
  // The threadsafe style re-runs the test binary for the death test instead of forking a process
  // that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static std::atomic<bool> reading{false};
        std::thread([] {
          for (;;) {
            ns::Clock::nowSeconds();
            ns::Random::arc4random();
            // Set only after a full round of reads, so the main thread exits once the reader is
            // really running.
            reading = true;
          }
        }).detach();
        while (!reading) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RandomTest, FixedSequencesAndUniformDraws) {
  ns::ScopedRandom scoped(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{4, 5, 104}));
  EXPECT_EQ(ns::Random::arc4randomUniform(100), 4u);
  EXPECT_EQ(ns::Random::arc4randomUniform(100), 5u);
  // 104 mod 100 gives 4. The sequence is then used up and starts over, so the next raw draw is 4.
  EXPECT_EQ(ns::Random::arc4randomUniform(100), 4u);
  EXPECT_EQ(ns::Random::arc4random(), 4u);
  // An upper bound of 0 yields 0.
  EXPECT_EQ(ns::Random::arc4randomUniform(0), 0u);

  // Draws in the biased top of the range are drawn again.
  ns::SequenceRandom top({0xFFFFFFFFu, 7});
  // 0xFFFFFFFF falls in the top of the range that cannot be split evenly into 100 buckets, so it
  // is discarded and 7 is used instead.
  EXPECT_EQ(top.uniform(100), 7u);

  // Equal seeds produce equal sequences.
  ns::SeededRandom a(42), b(42);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.next32(), b.next32());
}

TEST(PathsTest, TemporaryHomeHoldsTheStandardFolders) {
  std::string home;
  {
    ns::paths::ScopedTemporaryHome scoped;
    home = scoped.path();
    EXPECT_EQ(ns::paths::home(), home);
    EXPECT_EQ(ns::paths::caches(), home + "/Library/Caches");
    EXPECT_TRUE(std::filesystem::is_directory(ns::paths::caches()));
    EXPECT_TRUE(std::filesystem::is_directory(ns::paths::documents()));
    EXPECT_TRUE(std::filesystem::is_directory(ns::paths::temporary()));
  }
  // Leaving the scope deletes the temporary home and restores the previous home.
  EXPECT_FALSE(std::filesystem::exists(home));
  EXPECT_NE(ns::paths::home(), home);
}

TEST(LogTest, CaptureCollectsLinesFromAnyThread) {
  ns::LogCapture capture;
  ns::log("first");
  std::thread([] { ns::logf("value %d", 42); }).join();
  // Lines logged from another thread are captured too, in the order they were logged.
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"first", "value 42"}));
  EXPECT_TRUE(capture.contains("42"));
  {
    // A nested capture collects lines only while it lives, and those lines don't reach the outer
    // capture, which still holds two.
    ns::LogCapture inner;
    ns::log("inner");
    EXPECT_EQ(inner.lines().size(), 1u);
  }
  EXPECT_EQ(capture.lines().size(), 2u);
}
