/*
 * Turns a remote notification into a QMPushPayload. fromNotification decodes the Base64 "content"
 * text, splitFields cuts it at each blank, and the first four fields are converted in order, with
 * a fifth kept as the city.
 */
#include "src/app/qm_push_payload.h"

#include "platform/foundation/number_value.h"
#include "src/util/base64.h"

std::vector<std::string> QMPushPayload::splitFields(std::string_view text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    // Trace: "3 12 7 2 " gives "3", "12", "7", "2" and a last empty field, because a trailing
    // blank still ends a field. An empty text gives one empty field.
    size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos) {
      fields.emplace_back(text.substr(start));
      return fields;
    }
    fields.emplace_back(text.substr(start, blank - start));
    start = blank + 1;
  }
}

std::optional<QMPushPayload> QMPushPayload::fromNotification(const ns::Dictionary& notification) {
  const ns::Value* content = notification.find("content");
  if (!content || !content->isString()) return std::nullopt;
  auto decoded = Base64::base64DecodedString(content->stringValue());
  if (!decoded) return std::nullopt;
  auto fields = splitFields(*decoded);
  // The four fields below are indexed without checks, so a shorter split must fail here.
  if (fields.size() < 4) return std::nullopt;
  QMPushPayload payload;
  payload.unreadCount = fields[0];
  payload.secretID = ns::integerValue(ns::Value(fields[1]));
  payload.authorID = ns::integerValue(ns::Value(fields[2]));
  payload.relationType = ns::intValue(ns::Value(fields[3]));
  if (fields.size() >= 5) payload.city = fields[4];
  return payload;
}
