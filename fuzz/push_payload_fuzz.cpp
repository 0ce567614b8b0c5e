// Remote notifications come from the operator's push service: the payload's "content" decoded and
// split into its fields. The first byte picks how the rest arrives: Base64 of the fields' text (so
// the fields themselves vary), the "content" text as sent, a whole notification as a property list,
// or a "content" that is no text. Nothing may crash.
#include <cstdint>
#include <string>

#include "platform/foundation/property_list.h"
#include "src/app/qm_push_payload.h"
#include "src/util/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  ns::Dictionary notification;
  switch (data[0] % 4) {
    case 0:
      if (auto encoded = Base64::base64EncodedString(ns::Data(data + 1, data + size))) notification.set("content", *encoded);
      break;
    case 1:
      notification.set("content", rest);
      break;
    case 2: {
      const ns::Value decoded = ns::PropertyListSerialization::propertyListWithData(ns::Data(data + 1, data + size));
      if (const ns::Dictionary* fields = decoded.asDictionary()) notification = *fields;
      break;
    }
    default:
      notification.set("content", ns::Value(static_cast<int64_t>(size)));
      break;
  }
  if (auto payload = QMPushPayload::fromNotification(notification)) {
    (void)payload->unreadCount.size();
    (void)payload->city;
  }
  (void)QMPushPayload::splitFields(rest);
  return 0;
}
