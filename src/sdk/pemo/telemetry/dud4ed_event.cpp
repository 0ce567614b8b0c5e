/*
 * Writes events as JSON objects. toJsonString first sets the keys every event shares: second,
 * session, hardware address, device id, optional vendor id, type and optional app key. It then
 * calls the subclass's encode to add its own keys. The session-environment event pulls the
 * environment and user row from the helper and the configuration versions from the data config
 * holder. Custom and addition events add only their own fields.
 */
#include "src/sdk/pemo/telemetry/dud4ed_event.h"

#include "platform/foundation/clock.h"
#include "src/json/json_serializer.h"
#include "src/sdk/pemo/telemetry/dud4ed.h"
#include "src/sdk/pemo/telemetry/dud4ed_config_holder.h"
#include "src/sdk/pemo/telemetry/dud4ed_helper.h"
#include "src/sdk/pemo/util/dud4ed_reachability.h"

// The creation second is truncated to 32 bits and becomes the "ts" used for ordering in the store.
DUD4EDEvent::DUD4EDEvent() : ts(static_cast<uint32_t>(ns::Clock::nowSeconds())) {}

std::string DUD4EDEvent::toJsonString() const {
  const DUD4EDEnv& env = DUD4EDHelper::getInstance().getEnv();
  ns::Dictionary dictionary{
      {"ts", ts},
      {"si", sid},
      {"mc", DUD4EDHelper::getMacAddress()},
      {"ui", env.deviceid},
  };
  if (env.ifv) dictionary.set("ifv", env.ifv->UUIDString());
  dictionary.set("et", getType());
  if (auto appkey = DUD4EDConfig::getInstance()->appkey()) dictionary.set("ky", *appkey);
  encode(dictionary);
  // If serialization fails, the text "{}" is returned and every key is lost.
  return JSONCodecSerializing::JSONString(dictionary).value_or("{}");
}

void DUD4EDSessionEnv::encode(ns::Dictionary& dictionary) const {
  const auto user = DUD4EDHelper::getInstance().getUser();
  // getUser may load the row through the store's queue and update its type; "ut" is 0 when no user
  // row is available.
  dictionary.set("ut", user ? user->userType : 0);
  const DUD4EDEnv& env = DUD4EDHelper::getInstance().getEnv();
  if (env.jailbroken) dictionary.set("jb", 1);
  ns::Dictionary ev{
      {"tz", env.timezone}, {"ov", env.os_version}, {"av", env.app_version}, {"os", 2},
      {"sv", "0.5.5"},      {"lg", env.language},   {"sr", env.resolution},
  };
  if (env.mccmnc) ev.set("op", *env.mccmnc);
  ev.set("md", env.devicename);
  ev.set("mf", env.modulename);
  ev.set("ch", DUD4EDConfig::getInstance()->channel());
  const auto reachability = DUD4EDReachability::reachabilityForInternetConnection();
  if (reachability && reachability->isReachableViaWiFi()) {
    ev.set("cn", "WIFI");
  } else if (reachability && reachability->isReachableViaWWAN()) {
    ev.set("cn", "CellNetwork");
  }
  dictionary.set("ev", std::move(ev));
  if (auto holder = DUD4EDDataConfigHolder::getInstance()) {
    holder->encode(dictionary);
  } else {
    // Without a holder, "cfg" still carries empty objects under "1" and "2", so the key is never
    // absent.
    dictionary.set("cfg", ns::Dictionary{{"1", ns::Dictionary{}}, {"2", ns::Dictionary{}}});
  }
}

void DUD4EDCustomEvent::encode(ns::Dictionary& dictionary) const {
  dictionary.set("ei", eventID);
  if (args) dictionary.set("ar", *args);
  if (kvs) dictionary.set("kv", *kvs);
  // A zero duration leaves "du" out, so plain events carry no duration key.
  if (duration != 0) dictionary.set("du", duration);
}

void DUD4EDAdditionEvent::encode(ns::Dictionary& dictionary) const {
  if (auto pemo = DUD4EDConfig::getInstance()->pemo()) dictionary.set("pemo", *pemo);
}
