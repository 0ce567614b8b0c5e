/*
 * Counts the heap the program holds by wrapping malloc, realloc and free and routing every global
 * operator new and delete through them. Each block is added at its usable size when made and
 * subtracted when freed, but only while the metering flag is on. Live and peak are the two shared
 * counters, and heapMeterStart zeroes both before turning the flag on.
 */
#include "bench/heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> metering{false};
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

void counted(void* block) {
  if (!block || !metering.load(std::memory_order_relaxed)) return;
  const auto size = static_cast<int64_t>(malloc_usable_size(block));
  // fetch_add returns the old total, so adding size gives the total after this block, e.g. 100 +
  // 32 = 132.
  const int64_t now = live.fetch_add(size) + size;
  int64_t seen = peak.load();
  // Raises peak only while now exceeds it; a failed compare_exchange_weak reloads seen, and the
  // loop ends once peak is at least now.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

void uncounted(void* block) {
  if (block && metering.load(std::memory_order_relaxed)) {
    live.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
  }
}

void* allocateOrThrow(size_t size) {
  // A zero-byte request asks for one byte, so new never hands back a null block for size zero.
  void* block = heapMeterAllocate(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

void* allocateAligned(size_t size, std::align_val_t alignment) {
  void* block = nullptr;
  // posix_memalign signals failure by its return code rather than by null, so that is tested
  // before counting.
  if (posix_memalign(&block, static_cast<size_t>(alignment), size ? size : 1) != 0) throw std::bad_alloc();
  counted(block);
  return block;
}

}  // namespace

void heapMeterStart() {
  live = 0;
  peak = 0;
  metering = true;
}
void heapMeterStop() { metering = false; }
int64_t heapMeterLive() { return live.load(); }
int64_t heapMeterPeak() { return peak.load(); }

void* heapMeterAllocate(size_t size) {
  void* block = std::malloc(size);
  counted(block);
  return block;
}

void* heapMeterReallocate(void* block, size_t size) {
  if (!block) return heapMeterAllocate(size);
  if (size == 0) {
    heapMeterFree(block);
    return nullptr;
  }
  // The old block is subtracted first because realloc may free or move it; whichever block is held
  // afterwards is added again at its usable size.
  uncounted(block);
  void* moved = std::realloc(block, size);
  counted(moved ? moved : block);  // on failure the old block is still held
  return moved;
}

void heapMeterFree(void* block) {
  uncounted(block);
  std::free(block);
}

void* operator new(size_t size) { return allocateOrThrow(size); }
void* operator new[](size_t size) { return allocateOrThrow(size); }
// The nothrow forms return null on failure instead of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return heapMeterAllocate(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return heapMeterAllocate(size ? size : 1); }
void* operator new(size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void operator delete(void* block) noexcept { heapMeterFree(block); }
void operator delete[](void* block) noexcept { heapMeterFree(block); }
void operator delete(void* block, size_t) noexcept { heapMeterFree(block); }
void operator delete[](void* block, size_t) noexcept { heapMeterFree(block); }
void operator delete(void* block, std::align_val_t) noexcept { heapMeterFree(block); }
void operator delete[](void* block, std::align_val_t) noexcept { heapMeterFree(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { heapMeterFree(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { heapMeterFree(block); }
