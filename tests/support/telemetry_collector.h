// The Pemo telemetry's collector on loopback, and the setting of every test that drives the
// telemetry module.
//
// TelemetryCollector deciphers every upload, checks its "Content-Encoding" against its length,
// strips the length prefix and inflates a compressed body, and records each JSON array. Its
// replies are what the test chooses, enciphered under "RC4". A body that does not decode as the
// module must send it is answered 400 and recorded as a fault.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/network_interfaces.h"
#include "platform/device/reachability_flags.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/random.h"
#include "platform/foundation/user_defaults.h"
#include "src/json/json_decoder.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/telemetry/dud4ed_agent.h"
#include "src/sdk/pemo/telemetry/dud4ed_dispatcher.h"
#include "src/sdk/pemo/telemetry/dud4ed_helper.h"
#include "src/sdk/pemo/telemetry/dud4ed_store.h"
#include "tests/support/loopback_server.h"
#include "tests/support/time_zone.h"

namespace qmtest {

class TelemetryCollector {
 public:
  struct Upload {
    std::string encoding;
    std::vector<uint8_t> deciphered;  // as sent, length prefix included
    std::string body;                 // the JSON text
    ns::Value events;                 // the parsed array
  };

  TelemetryCollector() {
    server_.handle("POST", kDUD4EDCollectorPath, [this](const LoopbackRequest& request) { return serve(request); });
    RezidarHosts::setOrigin(RezidarService::Collector, *RezidarOrigin::fromText(server_.baseURL()));
  }
  ~TelemetryCollector() { RezidarHosts::setOrigin(RezidarService::Collector, previous_); }

  // What the next uploads are answered with; a body is enciphered when encoding names "rc4".
  void setReply(int status, std::string body = {}, std::string encoding = "RC4") {
    std::lock_guard lock(mutex_);
    status_ = status;
    replyBody_ = std::move(body);
    encoding_ = std::move(encoding);
  }

  std::vector<Upload> uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
  }
  // Every event of every upload, in order.
  std::vector<ns::Value> events() const {
    std::vector<ns::Value> all;
    for (const auto& upload : uploads()) {
      if (const ns::Array* array = upload.events.asArray()) all.insert(all.end(), array->begin(), array->end());
    }
    return all;
  }
  std::vector<std::string> faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    uploads_.clear();
  }

 private:
  LoopbackReply serve(const LoopbackRequest& request) {
    Upload upload;
    upload.encoding = request.header("Content-Encoding").value_or("");
    upload.deciphered.assign(request.body.begin(), request.body.end());
    DUD4EDHelper::ChiperRC4(upload.deciphered);
    std::string fault;
    if (upload.encoding == "rc4") {
      upload.body.assign(upload.deciphered.begin(), upload.deciphered.end());
      if (upload.body.size() >= 256) fault = "a long body sent uncompressed";
    } else if (upload.encoding == "rc4,gzip" && upload.deciphered.size() > 4) {
      const auto& d = upload.deciphered;
      const uint32_t length = uint32_t{d[0]} << 24 | uint32_t{d[1]} << 16 | uint32_t{d[2]} << 8 | d[3];
      std::vector<uint8_t> inflated;
      if (DUD4EDHelper::GUnzip({d.begin() + 4, d.end()}, &inflated) != 0) fault = "not a gzip stream";
      upload.body.assign(inflated.begin(), inflated.end());
      if (fault.empty() && upload.body.size() != length) fault = "the length prefix disagrees";
      if (fault.empty() && length < 256) fault = "a short body compressed";
    } else {
      fault = "Content-Encoding " + upload.encoding;
    }
    upload.events = JSONCodecDeserializing::objectFromJSONString(upload.body);
    if (fault.empty() && !upload.events.isArray()) fault = "not a JSON array: " + upload.body;
    std::lock_guard lock(mutex_);
    if (!fault.empty()) {
      faults_.push_back(fault);
      return LoopbackReply::text("", 400);
    }
    uploads_.push_back(std::move(upload));
    LoopbackReply reply;
    reply.status = status_;
    std::vector<uint8_t> body(replyBody_.begin(), replyBody_.end());
    if (encoding_.find("rc4") != std::string::npos || encoding_.find("RC4") != std::string::npos) {
      DUD4EDHelper::ChiperRC4(body);
    }
    reply.body.assign(body.begin(), body.end());
    if (!encoding_.empty()) reply.headers.emplace_back("Content-Encoding", encoding_);
    return reply;
  }

  mutable std::mutex mutex_;
  int status_ = 200;
  std::string replyBody_;
  std::string encoding_ = "RC4";
  std::vector<Upload> uploads_;
  std::vector<std::string> faults_;
  RezidarOrigin previous_ = RezidarHosts::origin(RezidarService::Collector);
  LoopbackServer server_;
};

// Runs what the telemetry's three queues hold, and what that queues in turn, to the end.
inline void drainTelemetry() {
  for (int round = 0; round < 12; ++round) {
    DUD4EDAgent::getInstance()->getTaskQueue()->sync([] {});
    DUD4EDDispatcher::getInstance().queue()->sync([] {});
    DUD4EDStore::getInstance().queue()->sync([] {});
  }
}

// The telemetry module afresh for one test, in the home already set: defaults, store, session and
// online configuration forgotten; Wi-Fi on the reachability fake; a hardware address on "en0";
// the zone fixed at Shanghai (UTC+8); session ids 11, 22, 33...; uploads to the collector.
// Everything queued has run when it ends.
class ScopedTelemetry {
 public:
  ScopedTelemetry() {
    ns::UserDefaults::resetStandardUserDefaults();
    dev::ReachabilityFlagsProvider::install(flags_);
    dev::NetworkInterfaces::setAddressesForTesting(std::vector<dev::InterfaceAddress>{
        {"en0", dev::AddressFamily::Link, true, false, "", "", {0x02, 0x00, 0x5e, 0xaa, 0xbb, 0x0c}},
        {"en0", dev::AddressFamily::IPv4, true, false, "192.168.1.7", "255.255.255.0", {}},
    });
    ns::setLocalTimeZoneOffsetForTesting(8 * 3600);
    DUD4EDConfig::resetForTesting();
    DUD4EDHelper::getInstance().resetForTesting();
    DUD4EDStore::getInstance().resetForTesting();
    DUD4EDAgent::getInstance()->resetForTesting();
    // After the set-up, whose identifiers draw too.
    ns::Random::install(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{11, 22, 33, 44, 55, 66}));
  }
  ~ScopedTelemetry() {
    drainTelemetry();
    DUD4EDStore::getInstance().closeDB();
    DUD4EDConfig::resetForTesting();
    ns::Random::install(nullptr);
    ns::setLocalTimeZoneOffsetForTesting(std::nullopt);
    dev::NetworkInterfaces::setAddressesForTesting(std::nullopt);
    dev::ReachabilityFlagsProvider::install(nullptr);
    ns::UserDefaults::resetStandardUserDefaults();
  }
  ScopedTelemetry(const ScopedTelemetry&) = delete;
  ScopedTelemetry& operator=(const ScopedTelemetry&) = delete;

  TelemetryCollector& collector() { return collector_; }
  dev::FakeReachabilityFlags& flags() { return *flags_; }

  // What has reached the collector once the queues have run, an event a line: "session KEY" (or
  // "session" without a key),
  // "event ID [ARG, ...]", "kv ID {K=V, ...}" (either with " du N" when timed), "pemo ACCOUNT".
  std::vector<std::string> events() {
    drainTelemetry();
    std::vector<std::string> lines;
    for (const auto& event : collector_.events()) lines.push_back(line(event));
    return lines;
  }

 private:
  static std::string text(const ns::Value& value) { return value.isString() ? value.stringValue() : value.description(); }
  static std::string line(const ns::Value& event) {
    switch (event["et"].int64Value()) {
      case 2:
        return event["ky"].isString() ? "session " + event["ky"].stringValue() : "session";
      case 1001:
        return "pemo " + text(event["pemo"]);
      default:
        break;
    }
    std::string out;
    if (const ns::Array* args = event["ar"].asArray()) {
      out = "event " + text(event["ei"]) + " [";
      for (size_t i = 0; i < args->size(); ++i) out += (i ? ", " : "") + text((*args)[i]);
      out += "]";
    } else {
      out = "kv " + text(event["ei"]) + " {";
      bool first = true;
      if (const ns::Dictionary* kvs = event["kv"].asDictionary()) {
        for (const auto& [key, value] : *kvs) {
          out += (first ? "" : ", ") + text(key) + "=" + text(value);
          first = false;
        }
      }
      out += "}";
    }
    if (!event["du"].isNil()) out += " du " + text(event["du"]);
    return out;
  }

  ScopedTimeZone zone_{"Asia/Shanghai"};
  std::shared_ptr<dev::FakeReachabilityFlags> flags_ = std::make_shared<dev::FakeReachabilityFlags>();
  TelemetryCollector collector_;
};

}  // namespace qmtest
