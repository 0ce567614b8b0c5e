#include "src/json/json_keys.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace jc::detail {

namespace {

constexpr size_t kLongestShared = 64, kMostShared = 4096;

// Hash of a key: eight bytes at a time, the last word overlapping the one before it. Every load
// has a fixed width: copying a short tail into a word byte by byte and reading the word back
// stalls the processor for longer than the rest of the hash.
size_t keyHash(std::string_view text) {
  constexpr uint64_t kMix = 0xff51afd7ed558ccdull;
  const size_t n = text.size();
  const char* p = text.data();
  uint64_t h = n * 0x9e3779b97f4a7c15ull;
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 < n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      h = (h ^ w) * kMix;
    }
    uint64_t w;
    std::memcpy(&w, p + n - 8, 8);
    h = (h ^ w) * kMix;
  } else if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    h = (h ^ (first | uint64_t{last} << 32)) * kMix;
  } else if (n > 0) {
    const auto byte = [&](size_t i) { return uint64_t{static_cast<uint8_t>(p[i])}; };
    h = (h ^ (byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16)) * kMix;
  }
  return static_cast<size_t>(h ^ (h >> 32));
}

// The keys every parse of the process has met, each a string that is never freed: the replies of
// one service repeat a small set of keys, and a lasting key costs a dictionary nothing to take or
// to let go (no count shared between threads to change). Read without a lock; a key is added under
// one, once. Bounded, so that a peer sending ever new keys only stops them being added.
class LastingKeys {
 public:
  // The lasting key with this text, added when new, or nullptr once the table is full.
  const ns::Value* find(std::string_view text, size_t hash) {
    Slot* free = nullptr;
    if (const ns::Value* key = probe(text, hash, free)) return key;
    std::lock_guard<std::mutex> lock(adding_);
    if (added_ >= kMost) return nullptr;
    // Another thread may have added it, or taken the free slot, since.
    if (const ns::Value* key = probe(text, hash, free)) return key;
    const auto* key = new ns::Value(ns::Value::lastingString(text));
    free->store(key, std::memory_order_release);
    ++added_;
    return key;
  }

 private:
  using Slot = std::atomic<const ns::Value*>;
  static constexpr size_t kSlots = 4096, kMost = kSlots / 2;

  // The key with this text, or nullptr with `free` set to the slot where it would go (there is
  // always one: the table is kept at most half full).
  const ns::Value* probe(std::string_view text, size_t hash, Slot*& free) {
    for (size_t slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
      const ns::Value* key = slots_[slot].load(std::memory_order_acquire);
      if (!key) {
        free = &slots_[slot];
        return nullptr;
      }
      if (KeyTable::sameBytes(*key->asString(), text)) return key;
    }
  }

  std::array<Slot, kSlots> slots_{};
  std::mutex adding_;
  size_t added_ = 0;
};

LastingKeys& lastingKeys() {
  static LastingKeys* keys = new LastingKeys;  // never destroyed: parses may run during exit
  return *keys;
}

}  // namespace

uint32_t KeyTable::lookUp(std::string_view text) {
  if (text.size() > kLongestShared) return kUnshared;
  if (slots_.empty()) slots_.assign(64, 0);
  const size_t mask = slots_.size() - 1;
  const size_t hash = keyHash(text);
  size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const uint32_t id = slots_[slot] - 1;
    if (sameBytes(*keys_[id].asString(), text)) return id;
  }
  if (keys_.size() >= kMostShared) return kUnshared;
  const auto id = static_cast<uint32_t>(keys_.size());
  if (const ns::Value* lasting = lastingKeys().find(text, hash)) {
    keys_.push_back(*lasting);
  } else {
    keys_.emplace_back(text);
  }
  slots_[slot] = id + 1;
  // Kept at most half full, so probes stay short.
  if (keys_.size() * 2 > slots_.size()) grow();
  return id;
}

void KeyTable::grow() {
  std::vector<uint32_t> larger(slots_.size() * 2, 0);
  const size_t mask = larger.size() - 1;
  for (uint32_t id = 0; id < keys_.size(); ++id) {
    size_t at = keyHash(*keys_[id].asString()) & mask;
    while (larger[at] != 0) at = (at + 1) & mask;
    larger[at] = id + 1;
  }
  slots_ = std::move(larger);
}

void KeyTable::remember(size_t depth, size_t index, uint32_t id) {
  // Deeper than any list of records goes: not worth a row each.
  constexpr size_t kDeepestRemembered = 64;
  if (depth >= kDeepestRemembered) return;
  if (depth >= shapes_.size()) shapes_.resize(depth + 1);
  std::vector<Known>& shape = shapes_[depth];
  if (index > shape.size()) return;
  const std::string* text = keys_[id].asString();
  bool plain = true;
  for (char c : *text) plain = plain && c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
  const Known known{text, id, plain};
  if (index < shape.size()) {
    shape[index] = known;
  } else {
    shape.push_back(known);
  }
}

void KeyTable::clear() {
  constexpr size_t kKeptSlots = 4096;
  if (keys_.empty()) return;
  keys_.clear();
  if (slots_.size() > kKeptSlots) {
    slots_ = {};
    keys_ = {};
  } else {
    std::fill(slots_.begin(), slots_.end(), 0);
  }
  for (std::vector<Known>& shape : shapes_) shape.clear();
}

}  // namespace jc::detail
