#include "src/storage/expiry_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNoDate = -std::numeric_limits<double>::infinity();

// Where a date sorts: a record with no date, or one that names no moment, has expired at any time.
double sortDate(const std::optional<ns::Date>& date) {
  if (!date || std::isnan(date->secondsSince1970)) return kNoDate;
  return date->secondsSince1970;
}

}  // namespace

void ExpiryIndex::reset() {
  byDate_.clear();
  byKey_.clear();
  built_ = false;
}

void ExpiryIndex::set(std::string_view expiryKey, std::optional<ns::Date> date) {
  const double when = sortDate(date);
  auto it = byKey_.find(expiryKey);
  if (it == byKey_.end()) {
    it = byKey_.emplace(std::string(expiryKey), when).first;
  } else {
    byDate_.erase({it->second, &it->first});
    it->second = when;
  }
  byDate_.emplace(when, &it->first);
}

void ExpiryIndex::erase(std::string_view expiryKey) {
  auto it = byKey_.find(expiryKey);
  if (it == byKey_.end()) return;
  byDate_.erase({it->second, &it->first});
  byKey_.erase(it);
}

std::optional<ns::Date> ExpiryIndex::dateOf(std::string_view expiryKey) const {
  auto it = byKey_.find(expiryKey);
  // A record without a date and one dated at the start of time are alike: never live.
  if (it == byKey_.end() || it->second == kNoDate) return std::nullopt;
  return ns::Date{it->second};
}

std::vector<std::string> ExpiryIndex::expiredAt(ns::Date now) const {
  std::vector<std::string> keys;
  // Live means a date after now, so a date equal to now has expired.
  for (auto it = byDate_.begin(); it != byDate_.end() && it->first <= now.secondsSince1970; ++it)
    keys.push_back(*it->second);
  std::sort(keys.begin(), keys.end());
  return keys;
}
