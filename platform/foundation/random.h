// ns::Random: where every random choice of the system comes from (sweep odds, hosts, boundaries,
// identifiers), so a test can fix it. Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace ns {

class Random {
 public:
  virtual ~Random() = default;
  // A uniformly distributed 32-bit value (the arc4random shape).
  virtual uint32_t next32() = 0;
  // 0 ... upperBound-1 without modulo bias (the arc4random_uniform shape). Draws that fall in the
  // biased top of the range are drawn again, so small fixed draws map to themselves modulo
  // upperBound. upperBound 0 gives 0.
  uint32_t uniform(uint32_t upperBound);
  // [0, 1).
  double unit();

  static std::shared_ptr<Random> current();
  // nullptr restores the system-seeded generator.
  static void install(std::shared_ptr<Random> random);
  static uint32_t arc4random() { return current()->next32(); }
  static uint32_t arc4randomUniform(uint32_t upperBound) { return current()->uniform(upperBound); }
};

class SystemRandom : public Random {
 public:
  SystemRandom();
  uint32_t next32() override;

 private:
  std::mutex mutex_;
  std::mt19937 engine_;
};

// A reproducible stream from a seed.
class SeededRandom : public Random {
 public:
  explicit SeededRandom(uint32_t seed) : engine_(seed) {}
  uint32_t next32() override;

 private:
  std::mutex mutex_;
  std::mt19937 engine_;
};

// Returns the given values in order, then again from the start.
class SequenceRandom : public Random {
 public:
  explicit SequenceRandom(std::vector<uint32_t> values) : values_(std::move(values)) {}
  uint32_t next32() override;

 private:
  std::mutex mutex_;
  std::vector<uint32_t> values_;
  size_t next_ = 0;
};

// Installs a generator for its lifetime and restores the previous one after.
class ScopedRandom {
 public:
  explicit ScopedRandom(std::shared_ptr<Random> random) : previous_(Random::current()) {
    Random::install(std::move(random));
  }
  ~ScopedRandom() { Random::install(previous_); }
  ScopedRandom(const ScopedRandom&) = delete;
  ScopedRandom& operator=(const ScopedRandom&) = delete;

 private:
  std::shared_ptr<Random> previous_;
};

}  // namespace ns
