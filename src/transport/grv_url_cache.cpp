/*
 * Keeps replies in a map keyed by absolute URL with a running total of body bytes. Every store and
 * every capacity cut calls the pruner, which evicts by oldest useDate but spares entries whose
 * reservationDate is within reservationInterval. Entries guard their dates with their own lock,
 * which lookups and pruning take while holding the cache lock.
 */
#include "src/transport/grv_url_cache.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/value.h"

NS_DEFINE_CLASS(GRVCachedURLResponse, ns::Object)
NS_DEFINE_CLASS(GRVURLCache, ns::Object)

namespace {

std::string addressOf(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

// A date as the platform describes one: "2023-11-14 22:13:20 +0000".
std::string describeDate(ns::Date date) {
  // Fractional seconds are dropped; gmtime_r gives UTC, which the literal "+0000" in the format
  // matches.
  const auto seconds = static_cast<time_t>(date.secondsSince1970);
  struct tm parts {};
  gmtime_r(&seconds, &parts);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &parts);
  return buf;
}

uint32_t sizeOf(const GRVCachedURLResponse& entry) {
  // An entry without a body counts as 0 bytes.
  return entry.data() ? static_cast<uint32_t>(entry.data()->size()) : 0;
}

}  // namespace

GRVCachedURLResponse::GRVCachedURLResponse(ns::HTTPURLResponse response, std::optional<ns::Data> data)
    : response_(std::move(response)), data_(std::move(data)), useDate_(ns::Date::now()) {}

ns::Date GRVCachedURLResponse::useDate() const {
  std::lock_guard lock(mutex_);
  return useDate_;
}

void GRVCachedURLResponse::setUseDate(ns::Date date) {
  std::lock_guard lock(mutex_);
  useDate_ = date;
}

std::optional<ns::Date> GRVCachedURLResponse::reservationDate() const {
  std::lock_guard lock(mutex_);
  return reservationDate_;
}

void GRVCachedURLResponse::setReservationDate(std::optional<ns::Date> date) {
  std::lock_guard lock(mutex_);
  reservationDate_ = date;
}

int GRVCachedURLResponse::compareUseDate(const GRVCachedURLResponse& other) const {
  const ns::Date mine = useDate();
  const ns::Date theirs = other.useDate();
  return mine < theirs ? -1 : (theirs < mine ? 1 : 0);
}

std::string GRVCachedURLResponse::description() const {
  const std::string bytes = data_ ? std::to_string(data_->size()) : "(null)";
  const auto reserved = reservationDate();
  std::string text = className() + " " + addressOf(this) + ": {bytes:" + bytes +
                     " useDate:" + describeDate(useDate());
  if (reserved) text += " resDate:" + describeDate(*reserved);
  return text + "}";
}

void GRVURLCache::storeCachedResponse(const std::shared_ptr<GRVCachedURLResponse>& response,
                                      const ns::URLRequest& request) {
  if (!response) return;
  std::lock_guard lock(mutex_);
  const std::string key = request.url().absoluteString();
  // The old entry for the URL goes first, so its bytes are not counted twice, and a refused reply
  // still drops it.
  removeLocked(key);
  const uint32_t size = sizeOf(*response);
  // A reply with no body is never refused. With the default capacity, a body of exactly 1048576
  // bytes fails the first test; kMaximumEntrySize decides only when the capacity is above it.
  if (response->data() && (response->data()->size() >= memoryCapacity_ || response->data()->size() > kMaximumEntrySize))
    return;
  responses_[key] = response;
  totalDataSize_ += size;
  pruneCacheResponsesLocked();
}

std::shared_ptr<GRVCachedURLResponse> GRVURLCache::cachedResponseForRequest(const ns::URLRequest& request) {
  std::lock_guard lock(mutex_);
  auto it = responses_.find(request.url().absoluteString());
  if (it == responses_.end()) return nullptr;
  // This lookup makes the entry the last one pruning would reach.
  it->second->setUseDate(ns::Date::now());
  return it->second;
}

void GRVURLCache::removeCachedResponseForRequest(const ns::URLRequest& request) {
  std::lock_guard lock(mutex_);
  removeLocked(request.url().absoluteString());
}

void GRVURLCache::removeAllCachedResponses() {
  std::lock_guard lock(mutex_);
  responses_.clear();
  totalDataSize_ = 0;
}

uint32_t GRVURLCache::memoryCapacity() const {
  std::lock_guard lock(mutex_);
  return memoryCapacity_;
}

void GRVURLCache::setMemoryCapacity(uint32_t capacity) {
  std::lock_guard lock(mutex_);
  const bool shrinks = capacity < memoryCapacity_;
  memoryCapacity_ = capacity;
  // Only a cut can push the total over the capacity, so a raise skips the prune.
  if (shrinks) pruneCacheResponsesLocked();
}

double GRVURLCache::reservationInterval() const {
  std::lock_guard lock(mutex_);
  return reservationInterval_;
}

void GRVURLCache::setReservationInterval(double seconds) {
  std::lock_guard lock(mutex_);
  reservationInterval_ = seconds;
}

std::map<std::string, std::shared_ptr<GRVCachedURLResponse>> GRVURLCache::responses() const {
  std::lock_guard lock(mutex_);
  return responses_;
}

uint32_t GRVURLCache::totalDataSize() const {
  std::lock_guard lock(mutex_);
  return totalDataSize_;
}

std::string GRVURLCache::description() const {
  ns::Dictionary entries;
  for (const auto& [url, entry] : responses()) entries.set(url, ns::Value(std::static_pointer_cast<ns::Object>(entry)));
  return className() + " " + addressOf(this) + ": {responses:" + ns::Value(std::move(entries)).description() + "}";
}

void GRVURLCache::removeLocked(const std::string& key) {
  auto it = responses_.find(key);
  if (it == responses_.end()) return;
  // Clamped so the unsigned total cannot wrap below zero.
  totalDataSize_ -= std::min(totalDataSize_, sizeOf(*it->second));
  responses_.erase(it);
}

void GRVURLCache::pruneCacheResponsesLocked() {
  if (totalDataSize_ <= memoryCapacity_) return;
  // Copied out because removeLocked erases from the map while this loop runs.
  std::vector<std::pair<std::string, std::shared_ptr<GRVCachedURLResponse>>> byUse(responses_.begin(), responses_.end());
  // Stable, so entries with equal useDates leave in URL order.
  std::stable_sort(byUse.begin(), byUse.end(),
                   [](const auto& a, const auto& b) { return a.second->compareUseDate(*b.second) < 0; });
  const double now = ns::Clock::nowSeconds();
  for (const auto& [key, entry] : byUse) {
    const auto reserved = entry->reservationDate();
    // Example: capacity 100, with A (60 bytes) used before B (50 bytes), total 110. A's ETag went
    // out 10 s ago under a 60 s interval, so A stays, B goes, and 60 remain. Body-less entries are
    // erased when reached, though they free nothing.
    if (!reserved || now - reserved->secondsSince1970 >= reservationInterval_) removeLocked(key);
    // Checked after every entry, kept or not, so pruning stops as soon as the total fits.
    if (totalDataSize_ <= memoryCapacity_) break;
  }
}
