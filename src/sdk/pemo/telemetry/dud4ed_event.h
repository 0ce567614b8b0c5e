// The telemetry's records: the device environment, the user row and the events with their JSON.
//
// Events are made on the caller's thread and written as JSON on the telemetry's queues; an event
// is not changed after it has been reported, so it needs no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/uuid.h"
#include "platform/foundation/value.h"

// The device environment, gathered once.
struct DUD4EDEnv {
  std::optional<ns::UUID> ifv;
  std::string devicename;
  std::string modulename;
  std::string os_version;
  bool jailbroken = false;
  std::string timezone;
  std::string resolution;
  std::string deviceid;
  std::string language;
  std::optional<std::string> mccmnc;
  std::string app_version;
};

// User type flags: bit value 2 marks a new day or a new application version.
inline constexpr int32_t kDUD4EDUserTypeChanged = 2;

struct DUD4EDUser {
  std::string uid;
  int32_t userType = 0;
  std::string appVer;
  uint32_t tagTime = 0;
};

// The base of every event: its session, its creation second, its type and its own keys.
class DUD4EDEvent {
 public:
  DUD4EDEvent();
  virtual ~DUD4EDEvent() = default;

  uint32_t sid = 0;
  uint32_t ts = 0;

  virtual int32_t getType() const { return 0; }
  virtual void encode(ns::Dictionary& /*dictionary*/) const {}
  // The event's JSON text, shared keys first, then encode's.
  std::string toJsonString() const;
};

// Type 2: the environment, the user type and the held configuration versions.
class DUD4EDSessionEnv : public DUD4EDEvent {
 public:
  int32_t getType() const override { return 2; }
  void encode(ns::Dictionary& dictionary) const override;
};

// Type 1000: a custom event, plain, timed or with key-value properties.
class DUD4EDCustomEvent : public DUD4EDEvent {
 public:
  std::string eventID;
  std::optional<ns::Array> args;
  std::optional<ns::Dictionary> kvs;
  uint32_t duration = 0;

  int32_t getType() const override { return 1000; }
  void encode(ns::Dictionary& dictionary) const override;
};

// Type 1001: the user's Pemo account.
class DUD4EDAdditionEvent : public DUD4EDEvent {
 public:
  int32_t getType() const override { return 1001; }
  void encode(ns::Dictionary& dictionary) const override;
};
