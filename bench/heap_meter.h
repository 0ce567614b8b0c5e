// What a piece of code holds on the heap. While metering is on, every operator new and delete of
// the benchmark program is counted by the usable size of its block (allocator rounding included),
// and other libraries' allocators can count through heapMeterAllocate and friends. Off, the
// counting costs one flag test, so timed loops run as usual. One thread: measure outside the
// timed loop.
#pragma once

#include <cstddef>
#include <cstdint>

void heapMeterStart();  // counters to zero, metering on
void heapMeterStop();
int64_t heapMeterLive();  // bytes held since the start
int64_t heapMeterPeak();  // the most held since the start

// malloc / realloc / free that count like operator new and delete.
void* heapMeterAllocate(size_t size);
void* heapMeterReallocate(void* block, size_t size);
void heapMeterFree(void* block);

struct HeapUse {
  int64_t held = 0;  // what make's result holds while it lives
  int64_t peak = 0;  // the most held while making it
};

template <typename Make>
HeapUse measureHeap(Make make) {
  HeapUse use;
  heapMeterStart();
  {
    auto kept = make();
    use.held = heapMeterLive();
    use.peak = heapMeterPeak();
  }
  heapMeterStop();
  return use;
}
