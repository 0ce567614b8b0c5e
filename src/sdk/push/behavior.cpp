/*
 * Builds statistics actions in two ways. Fresh ones come from a reply or notification dictionary
 * and are stamped with the current second and network by initNow. Rebuilt ones take their base
 * fields from a logged record through initBaseByCache. fromCache picks the subclass from the
 * record's action name. Each subclass's toDictionary writes back the keys its initByCache reads,
 * so a record survives a round trip through the log file. Both paths set type to 2.
 */
#include "src/sdk/push/behavior.h"

#include <cmath>
#include <cstdlib>

#include "platform/foundation/clock.h"
#include "src/sdk/push/cpush_utility.h"

namespace cpush {

namespace {

// Maps a service method to its action code; a missing method or any other name, such as
// "list_tag", falls to "029901".
std::optional<std::string> actionForMethod(const std::optional<std::string>& method) {
  if (method == "bind") return "020101";
  if (method == "unbind") return "020301";
  if (method == "set_tag") return "020401";
  if (method == "del_tag") return "020501";
  return "029901";
}

// A missing text leaves the key out instead of writing an empty value.
void put(ns::Dictionary& record, const char* key, const std::optional<std::string>& value) {
  if (value) record.set(key, *value);
}

}  // namespace

std::string Behavior::currentNetStatus() {
  // Wi-Fi is checked first, so a device with both reports "wifi".
  if (CPushUtility::isWIFIEnabled()) return "wifi";
  if (CPushUtility::is3GEnabled()) return "3gnet";
  return "connectionless";
}

void Behavior::initNow() {
  // Truncated to whole seconds, so a clock reading of 12.9 is stored as 12.
  timestamp_ = static_cast<int64_t>(std::floor(ns::Clock::nowSeconds()));
  netStatus_ = currentNetStatus();
  type_ = 2;
}

void Behavior::initBaseByCache(const ns::Dictionary& record) {
  actionName_ = textValue(record.get("action_name"));
  // A missing or non-numeric timestamp reads as 0, since strtoll returns 0 when it parses no
  // digits.
  timestamp_ = std::strtoll(textValue(record.get("timestamp")).value_or("0").c_str(), nullptr, 10);
  netStatus_ = textValue(record.get("network_status"));
  type_ = 2;
}

std::shared_ptr<Behavior> Behavior::fromCache(const ns::Dictionary& record) {
  // Only the exact code "010201" gives a PushBehavior; a record without an action name becomes an
  // ApiBehavior.
  if (textValue(record.get("action_name")) == PushBehavior::kActionName) return PushBehavior::initByCache(record);
  return ApiBehavior::initByCache(record);
}

std::shared_ptr<ApiBehavior> ApiBehavior::initWithDictionary(const ns::Dictionary& dict) {
  auto made = std::make_shared<ApiBehavior>();
  made->initNow();
  made->requestId_ = textValue(dict.get("request_id"));
  made->errorCode_ = textValue(dict.get("err_code"));
  made->actionName_ = actionForMethod(textValue(dict.get("method")));
  return made;
}

std::shared_ptr<ApiBehavior> ApiBehavior::initByCache(const ns::Dictionary& record) {
  auto made = std::make_shared<ApiBehavior>();
  made->initBaseByCache(record);
  made->requestId_ = textValue(record.get("request_id"));
  made->errorCode_ = textValue(record.get("err_code"));
  return made;
}

ns::Dictionary ApiBehavior::toDictionary() const {
  ns::Dictionary record;
  put(record, "action_name", actionName_);
  put(record, "request_id", requestId_);
  record.set("timestamp", std::to_string(timestamp_));
  put(record, "network_status", netStatus_);
  put(record, "err_code", errorCode_);
  return record;
}

std::shared_ptr<PushBehavior> PushBehavior::initWithDictionary(const ns::Dictionary& dict) {
  auto made = std::make_shared<PushBehavior>();
  made->initNow();
  made->msgLength_ = textValue(dict.get("msg_len"));
  made->actionName_ = kActionName;
  return made;
}

std::shared_ptr<PushBehavior> PushBehavior::initByCache(const ns::Dictionary& record) {
  auto made = std::make_shared<PushBehavior>();
  made->initBaseByCache(record);
  made->msgLength_ = textValue(record.get("msg_len"));
  return made;
}

ns::Dictionary PushBehavior::toDictionary() const {
  ns::Dictionary record;
  put(record, "action_name", actionName_);
  record.set("timestamp", std::to_string(timestamp_));
  put(record, "msg_len", msgLength_);
  put(record, "network_status", netStatus_);
  return record;
}

}  // namespace cpush
