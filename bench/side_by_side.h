// Benchmarks that set this system beside a reference library on the same work: timed one after
// the other inside every iteration, so that a busy machine slows both sides alike and the ratio
// holds where the plain timings of separate runs do not.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Reports "ours/ref": our time divided by the reference's, so below 1 means ours is faster; and
// each side's time per iteration ("ours_us", "ref_us"), which shows when one side is paying for
// heap work the other left behind (set them beside the plain timings).
template <typename OursStep, typename ReferenceStep>
void sideBySide(benchmark::State& state, OursStep ours, ReferenceStep reference) {
  using Clock = std::chrono::steady_clock;
  double oursSeconds = 0, referenceSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours();
    auto t1 = Clock::now();
    reference();
    auto t2 = Clock::now();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ours/ref"] = oursSeconds / referenceSeconds;
  state.counters["ours_us"] = oursSeconds * 1e6 / static_cast<double>(state.iterations());
  state.counters["ref_us"] = referenceSeconds * 1e6 / static_cast<double>(state.iterations());
}
