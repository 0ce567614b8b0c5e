// The parser's table of dictionary keys: replies repeat a handful of keys in every entry, so each
// text becomes one shared string that every dictionary of the document holds. Internal to the
// codec; one parse at a time uses a table, on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/value.h"

namespace jc::detail {

class KeyTable {
 public:
  // What find returns for a key that is not shared: too long, or the table is full.
  static constexpr uint32_t kUnshared = UINT32_MAX;

  // A key that stood at some place before: its text, its number, and whether the text is plain
  // (no quote, backslash or control), so that the same bytes in the input are this key.
  struct Known {
    const std::string* text;
    uint32_t id;
    bool plain;
  };

  // The key that stood last at this place (a dictionary's nesting depth and the key's place in
  // it), or nullptr: the dictionaries of a list of records repeat their keys in one order.
  const Known* expected(size_t depth, size_t index) const {
    if (depth < shapes_.size() && index < shapes_[depth].size()) return &shapes_[depth][index];
    return nullptr;
  }

  // The number of the shared key with this text, added when new, or kUnshared. The key expected
  // at its place is tried first.
  uint32_t find(std::string_view text, size_t depth, size_t index) {
    if (const Known* known = expected(depth, index); known && sameBytes(*known->text, text)) return known->id;
    const uint32_t id = lookUp(text);
    if (id != kUnshared) remember(depth, index, id);
    return id;
  }

  // Whether a shared key is text: keys are short, so two overlapping loads usually settle it.
  static bool sameBytes(std::string_view key, std::string_view text);

  // The shared string of a key that find numbered.
  const ns::Value& key(uint32_t id) const { return keys_[id]; }

  // Forgets every key; what a large document grew is given back.
  void clear();

 private:
  uint32_t lookUp(std::string_view text);
  void remember(size_t depth, size_t index, uint32_t id);
  void grow();

  std::vector<ns::Value> keys_;  // by number, in the order they were first seen
  // Open addressing over a power-of-two table: a key's number + 1, 0 for a free slot.
  std::vector<uint32_t> slots_;
  // By nesting depth, the keys of the last dictionary seen there, in order.
  std::vector<std::vector<Known>> shapes_;
};

inline bool KeyTable::sameBytes(std::string_view key, std::string_view text) {
  const size_t n = text.size();
  if (key.size() != n) return false;
  // The first and the last `Word` of each, overlapping in the middle.
  auto ends = [&](auto word) {
    decltype(word) a0, a1, b0, b1;
    std::memcpy(&a0, key.data(), sizeof word);
    std::memcpy(&b0, text.data(), sizeof word);
    std::memcpy(&a1, key.data() + n - sizeof word, sizeof word);
    std::memcpy(&b1, text.data() + n - sizeof word, sizeof word);
    return a0 == b0 && a1 == b1;
  };
  if (n >= 8 && n <= 16) return ends(uint64_t{});
  if (n >= 4 && n < 8) return ends(uint32_t{});
  return std::memcmp(key.data(), text.data(), n) == 0;
}

}  // namespace jc::detail
