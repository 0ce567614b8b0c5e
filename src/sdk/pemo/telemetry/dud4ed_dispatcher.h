// DUD4EDDispatcher: the upload of event JSON texts to the Pemo collector, one POST at a time on
// the serial queue "DUD4EDHttpDispatcher". The body is the JSON array, gzip-compressed behind a
// big-endian length from 256 bytes on, then enciphered with RC4 whole.
//
// One shared instance for the process. The completion runs on the dispatcher's queue with true
// for a 200 reply (a reply carrying an online configuration is then applied), false for a
// transport error, another status or a compression failure.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "src/sdk/pemo/telemetry/dud4ed_event.h"
#include "src/sdk/pemo/telemetry/dud4ed_helper.h"

// On the origin of RezidarService::Collector (src/sdk/pemo/request/rezidar_hosts.h).
inline constexpr const char* kDUD4EDCollectorPath = "/pemoconnectutil/sdk";

class DUD4EDDispatcher {
 public:
  using Callback = std::function<void(bool ok)>;

  static DUD4EDDispatcher& getInstance();

  void sendEvent(const std::shared_ptr<DUD4EDEvent>& event, Callback callback);
  // A nil or empty list returns at once and the callback never runs.
  void send(std::vector<std::string> events, Callback callback);
  // Sends the body synchronously on the calling thread; the deciphered reply, if any, in *reply.
  bool nsRequest(const DUD4EDHelper::Bytes& body, std::optional<DUD4EDHelper::Bytes>* reply);
  void close() {}

  const std::shared_ptr<ns::dispatch::Queue>& queue() const { return queue_; }

 private:
  DUD4EDDispatcher();
  std::shared_ptr<ns::dispatch::Queue> queue_;
};
