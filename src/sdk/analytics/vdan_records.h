// The analytics kit's records. Each thing the kit reports is made as a small record and turned at
// once into a plain dictionary by attributes(); only the dictionaries are kept (in the memory lists
// of VovEdavuInternal, in the job file and in the upload JSON), so their keys are both the storage
// and the wire format.
//
// VDANBaseEvent stamps a record with its time, local day and local time of day; VDANLaunch,
// VDANTerminate, VDANError and VDANEvent add what a session start, a session end, a crash and a
// counted or timed event carry. VDANEkv is a key-value event. The kind of a record is not in its
// dictionary: the list that holds it tells.
//
// Plain values, owned by whoever made them; one record is used by one thread at a time.
// attributes() makes a new dictionary each call. Nothing fails: over-long texts are cut to whole
// characters, with a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

class VDANBaseEvent {
 public:
  virtual ~VDANBaseEvent() = default;

  // Seconds since 1970 when the record was made.
  double ts() const { return ts_; }
  void setTs(double ts) { ts_ = ts; }
  // "launch", "terminate", "error" or "event".
  const std::string& type() const { return type_; }
  // The local day ("yyyy-MM-dd") and time ("HH:mm:ss") when the record was made.
  const std::string& date() const { return date_; }
  void setDate(std::string date) { date_ = std::move(date); }
  const std::string& time() const { return time_; }
  void setTime(std::string time) { time_ = std::move(time); }
  const std::optional<std::string>& session_id() const { return sessionId_; }
  void setSession_id(std::optional<std::string> sessionId) { sessionId_ = std::move(sessionId); }

  // "date", "time" and, when set, "session_id".
  virtual ns::Dictionary attributes() const;

 protected:
  explicit VDANBaseEvent(std::string type);

 private:
  double ts_;
  std::string type_;
  std::string date_;
  std::string time_;
  std::optional<std::string> sessionId_;
};

class VDANLaunch : public VDANBaseEvent {
 public:
  VDANLaunch() : VDANBaseEvent("launch") {}
};

class VDANTerminate : public VDANBaseEvent {
 public:
  explicit VDANTerminate(double duration = 0) : VDANBaseEvent("terminate"), duration_(duration) {}

  double duration() const { return duration_; }
  void setDuration(double duration) { duration_ = duration; }
  // Page timings, each [page name, whole seconds].
  const ns::Array& pageViews() const { return pageViews_; }
  ns::Array& pageViews() { return pageViews_; }
  double latitude() const { return latitude_; }
  void setLatitude(double latitude) { latitude_ = latitude; }
  double longitude() const { return longitude_; }
  void setLongitude(double longitude) { longitude_ = longitude; }
  // Milliseconds since 1970 when the location was given.
  int64_t gps_time() const { return gpsTime_; }
  void setGps_time(int64_t gpsTime) { gpsTime_ = gpsTime; }

  // The base keys; "duration"; "activities" when there are page views; "lat" and "lng" when both
  // are non-zero; "gps_time" when above 0.
  ns::Dictionary attributes() const override;

 private:
  double duration_;
  ns::Array pageViews_;
  double latitude_ = 0;
  double longitude_ = 0;
  int64_t gpsTime_ = 0;
};

class VDANError : public VDANBaseEvent {
 public:
  VDANError() : VDANBaseEvent("error") {}

  const std::string& context() const { return context_; }
  void setContext(std::string context) { context_ = std::move(context); }

  // The base keys, "message_type" "error", "context", and "session_id" of the running session.
  ns::Dictionary attributes() const override;

 private:
  std::string context_;
};

class VDANEvent : public VDANBaseEvent {
 public:
  static constexpr size_t kMaxLabelBytes = 256;

  VDANEvent() : VDANBaseEvent("event") {}

  const std::string& event_id() const { return eventId_; }
  void setEvent_id(std::string eventId) { eventId_ = std::move(eventId); }
  // A label over 256 UTF-8 bytes is cut to the whole characters that fit, with a warning.
  const std::string& label() const { return label_; }
  void setLabel(std::string label);
  int acc() const { return acc_; }
  void setAcc(int acc) { acc_ = acc; }
  // Milliseconds.
  int du() const { return du_; }
  void setDu(int du) { du_ = du; }
  const ns::Dictionary& values() const { return values_; }
  void setValues(ns::Dictionary values) { values_ = std::move(values); }

  // du = the milliseconds since ts.
  void updateDu();

  // The base keys; "label" when not empty; "values" when not empty; "ts" when non-zero; "tag" (the
  // event id); "acc" and "du" when above 0; "session_id" of the running session.
  ns::Dictionary attributes() const override;

 private:
  std::string eventId_;
  std::string label_;
  int acc_ = 0;
  int du_ = 0;
  ns::Dictionary values_;
};

// A key-value event: an id with up to ten attributes. The primary key pairs a begin with its end
// and is not reported.
class VDANEkv {
 public:
  static constexpr size_t kMaxEntries = 10;
  static constexpr size_t kMaxKeyBytes = 128;
  static constexpr size_t kMaxValueBytes = 256;

  // ts = now.
  VDANEkv(std::string id, std::optional<std::string> key, ns::Dictionary values);

  double ts() const { return ts_; }
  void setTs(double ts) { ts_ = ts; }
  int du() const { return du_; }
  void setDu(int du) { du_ = du; }
  const std::string& id() const { return id_; }
  const std::optional<std::string>& key() const { return key_; }
  const ns::Dictionary& values() const { return values_; }

  void updateDu();

  // "id", "ts", the first ten attributes at the top level (string keys cut to 128 bytes and string
  // values to 256; an attribute named "id" or "ts" replaces those), then "du" when above 0.
  ns::Dictionary attributes() const;

 private:
  double ts_;
  int du_ = 0;
  std::string id_;
  std::optional<std::string> key_;
  ns::Dictionary values_;
};
