#include "platform/foundation/random.h"

namespace ns {

namespace {
std::mutex& installMutex() {
  static auto* m = new std::mutex;  // never destroyed: see installed()
  return *m;
}
std::shared_ptr<Random>& installed() {
  // Never destroyed: background threads may still draw while the process exits.
  static auto* r = new std::shared_ptr<Random>(std::make_shared<SystemRandom>());
  return *r;
}
}  // namespace

uint32_t Random::uniform(uint32_t upperBound) {
  if (upperBound < 2) return 0;
  // Largest multiple of upperBound that fits in 2^32; draws at or above it are biased.
  uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % upperBound);
  for (;;) {
    uint32_t v = next32();
    if (v < limit) return v % upperBound;
  }
}

double Random::unit() { return next32() / 4294967296.0; }

std::shared_ptr<Random> Random::current() {
  std::lock_guard<std::mutex> lock(installMutex());
  return installed();
}

void Random::install(std::shared_ptr<Random> random) {
  std::lock_guard<std::mutex> lock(installMutex());
  installed() = random ? std::move(random) : std::make_shared<SystemRandom>();
}

SystemRandom::SystemRandom() : engine_(std::random_device{}()) {}

uint32_t SystemRandom::next32() {
  std::lock_guard<std::mutex> lock(mutex_);
  return engine_();
}

uint32_t SeededRandom::next32() {
  std::lock_guard<std::mutex> lock(mutex_);
  return engine_();
}

uint32_t SequenceRandom::next32() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (values_.empty()) return 0;
  uint32_t v = values_[next_];
  next_ = (next_ + 1) % values_.size();
  return v;
}

}  // namespace ns
