// cpush::Behavior, ApiBehavior, PushBehavior: the push kit's statistics actions: one REST reply
// or one handled notification, with its time and the network it happened on, and the record
// ({"action_name", "timestamp", "network_status", ...}) it is logged and uploaded as.
//
// Action codes: "010201" a handled notification; "020101" bind, "020301" unbind, "020401"
// set_tag, "020501" del_tag, "029901" any other method. A text that is missing leaves its key out
// of the record. Values: made once, then read from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace cpush {

class Behavior {
 public:
  virtual ~Behavior() = default;

  const std::optional<std::string>& actionName() const { return actionName_; }
  // Whole seconds since 1970.
  int64_t timestamp() const { return timestamp_; }
  // "wifi", "3gnet" or "connectionless".
  const std::optional<std::string>& netStatus() const { return netStatus_; }
  int type() const { return type_; }

  virtual ns::Dictionary toDictionary() const = 0;

  // An action rebuilt from a log-file record: a "010201" record as a PushBehavior (so it keeps
  // "msg_len"), any other as an ApiBehavior.
  static std::shared_ptr<Behavior> fromCache(const ns::Dictionary& record);

 protected:
  // The network now, from the reachability of the local Wi-Fi and of the internet.
  static std::string currentNetStatus();
  // The base fields of a new action: now, this network.
  void initNow();
  // The base fields of a logged record.
  void initBaseByCache(const ns::Dictionary& record);

  std::optional<std::string> actionName_;
  int64_t timestamp_ = 0;
  std::optional<std::string> netStatus_;
  int type_ = 0;
};

class ApiBehavior : public Behavior {
 public:
  // From {"method", "request_id", "err_code"}.
  static std::shared_ptr<ApiBehavior> initWithDictionary(const ns::Dictionary& dict);
  static std::shared_ptr<ApiBehavior> initByCache(const ns::Dictionary& record);

  const std::optional<std::string>& requestId() const { return requestId_; }
  const std::optional<std::string>& errorCode() const { return errorCode_; }

  // "action_name", "request_id", "timestamp", "network_status", "err_code".
  ns::Dictionary toDictionary() const override;

 private:
  std::optional<std::string> requestId_;
  std::optional<std::string> errorCode_;
};

class PushBehavior : public Behavior {
 public:
  static constexpr const char* kActionName = "010201";

  // From {"msg_len"}.
  static std::shared_ptr<PushBehavior> initWithDictionary(const ns::Dictionary& dict);
  static std::shared_ptr<PushBehavior> initByCache(const ns::Dictionary& record);

  const std::optional<std::string>& msgLength() const { return msgLength_; }

  // "action_name", "timestamp", "msg_len", "network_status".
  ns::Dictionary toDictionary() const override;

 private:
  std::optional<std::string> msgLength_;
};

}  // namespace cpush
