/*
 * Records that turn into upload dictionaries. Each record stamps its creation time, and the base
 * event also stamps date and time strings; subclasses add their own keys to the base dictionary.
 * Durations come from the creation stamp to now in clamped milliseconds, and over-long labels and
 * key-value strings are cut to byte limits.
 */
#include "src/sdk/analytics/vdan_records.h"

#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "src/sdk/analytics/vdan_util.h"
#include "src/sdk/analytics/vov_edavu.h"

namespace {

// Milliseconds from since to now, as the platform's int conversion would give them, clamped
// rather than overflowing when a clock jumps by weeks.
int millisecondsSince(double since) {
  // Example: since 100.0 and now 100.25 give 250.
  double ms = ns::Clock::nowSeconds() * 1000 - since * 1000;
  // Written as a negated test so NaN also lands here and yields INT_MIN.
  if (!(ms > -2147483648.0)) return -2147483647 - 1;
  if (ms >= 2147483647.0) return 2147483647;
  return static_cast<int>(ms);
}

std::string cutToBytes(const std::string& text, size_t bytes) {
  // Only text longer than the limit is passed to getString; shorter text is returned unchanged.
  return text.size() > bytes ? VDANUtil::getString(text, static_cast<int>(bytes)) : text;
}

}  // namespace

VDANBaseEvent::VDANBaseEvent(std::string type)
    : ts_(ns::Clock::nowSeconds()),
      type_(std::move(type)),
      date_(VDANUtil::dateString()),
      time_(VDANUtil::timeString()) {}

ns::Dictionary VDANBaseEvent::attributes() const {
  ns::Dictionary d{{"date", date_}, {"time", time_}};
  if (sessionId_) d.set("session_id", *sessionId_);
  return d;
}

ns::Dictionary VDANTerminate::attributes() const {
  ns::Dictionary d = VDANBaseEvent::attributes();
  d.set("duration", duration_);
  if (!pageViews_.empty()) d.set("activities", pageViews_);
  // A position with either coordinate exactly 0 is left out.
  if (latitude_ != 0 && longitude_ != 0) {
    d.set("lat", latitude_);
    d.set("lng", longitude_);
  }
  if (gpsTime_ > 0) d.set("gps_time", gpsTime_);
  return d;
}

ns::Dictionary VDANError::attributes() const {
  ns::Dictionary d = VDANBaseEvent::attributes();
  d.set("message_type", "error");
  d.set("context", context_);
  // Replaces any session id set by the base with the current one.
  d.set("session_id", VovEdavu::sessionID());
  return d;
}

void VDANEvent::setLabel(std::string label) {
  // A label over kMaxLabelBytes is logged in full, then cut.
  if (label.size() > kMaxLabelBytes) {
    ns::logf("(Warning) Dedov event label (%s) max bytes length > %zu", label.c_str(), kMaxLabelBytes);
    label = cutToBytes(label, kMaxLabelBytes);
  }
  label_ = std::move(label);
}

void VDANEvent::updateDu() { du_ = millisecondsSince(ts()); }

ns::Dictionary VDANEvent::attributes() const {
  ns::Dictionary d = VDANBaseEvent::attributes();
  if (!label_.empty()) d.set("label", label_);
  if (!values_.empty()) d.set("values", values_);
  if (ts() != 0) d.set("ts", ts());
  d.set("tag", eventId_);
  if (acc_ > 0) d.set("acc", acc_);
  // A zero or negative duration, such as a clamped one from a clock set back, is left out.
  if (du_ > 0) d.set("du", du_);
  d.set("session_id", VovEdavu::sessionID());
  return d;
}

VDANEkv::VDANEkv(std::string id, std::optional<std::string> key, ns::Dictionary values)
    : ts_(ns::Clock::nowSeconds()), id_(std::move(id)), key_(std::move(key)), values_(std::move(values)) {}

void VDANEkv::updateDu() { du_ = millisecondsSince(ts_); }

ns::Dictionary VDANEkv::attributes() const {
  ns::Dictionary d{{"id", id_}, {"ts", ts_}};
  ns::Dictionary entries;
  size_t taken = 0;
  for (const auto& [key, value] : values_) {
    // Only the first kMaxEntries pairs in the dictionary's iteration order are kept.
    if (taken++ == kMaxEntries) break;
    if (key.isString() && value.isString()) {
      entries.set(cutToBytes(key.stringValue(), kMaxKeyBytes), cutToBytes(value.stringValue(), kMaxValueBytes));
    } else {
      dedovLog("(Warning) Dedov event's keys and values must be string ,key's max length 64 and value's max length 256");
      // A non-string key or value is kept uncut.
      entries.set(key, value);
    }
  }
  for (const auto& [key, value] : entries) d.set(key, value);
  if (du_ > 0) d.set("du", du_);
  return d;
}
