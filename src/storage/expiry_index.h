// ExpiryIndex: the expiry records of one store held in memory, by key and by date, so that a
// sweep finds what has expired without reading every record of the store. A sweep that visited
// every record cost in proportion to the entries stored, on about one read in twenty.
//
// It mirrors the records, it does not replace them: the records stay the truth on disk, the
// index is built from them by one scan (lazily, at the first sweep) and every write or removal of
// a record tells it what changed. Once built, reads take an entry's expiry from it too, saving a
// read and a decode of the record. A record whose bytes hold no date counts as expired, as it
// does for the reads.
// Ownership: a member of its LevelDB store. Threads: none of its own; the store calls it under
// one lock, the same lock its writes of expiry records hold.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/date.h"

class ExpiryIndex {
 public:
  // Whether the index holds every record; until then it holds nothing and is not kept up.
  bool built() const { return built_; }
  void markBuilt() { built_ = true; }
  // Forgets everything; the next sweep builds it again.
  void reset();

  // The record under expiryKey now holds date (nullopt: no date).
  void set(std::string_view expiryKey, std::optional<ns::Date> date);
  void erase(std::string_view expiryKey);
  // The date of the record under expiryKey; nullopt when there is no such record or it holds no
  // date.
  std::optional<ns::Date> dateOf(std::string_view expiryKey) const;
  // The keys of the records that a read at now would take for expired, in key order.
  std::vector<std::string> expiredAt(ns::Date now) const;
  size_t size() const { return byKey_.size(); }

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  std::unordered_map<std::string, double, KeyHash, std::equal_to<>> byKey_;
  // Ordered by date, then by the address of the key in byKey_ (stable until the key is erased).
  std::set<std::pair<double, const std::string*>> byDate_;
  bool built_ = false;
};
