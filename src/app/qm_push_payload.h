// QMPushPayload: what the operator's server writes into a remote notification: under "content" a
// Base64 text whose UTF-8 decoding holds fields split at every single blank (two blanks in a row
// make an empty field): the unread count (kept as text), the secret id, its author's id, the
// secret's relation type and, for nearby secrets, the city. Fields after the fifth are ignored.
//
// Decoding never reads past the fields that are there: a notification without a "content" text,
// a text that does not decode to UTF-8, or fewer than four fields gives nothing. Numbers read as
// the platform reads numbers from text ("abc" is 0, out-of-range values are clamped).
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/value.h"

struct QMPushPayload {
  std::string unreadCount;
  int64_t secretID = 0;
  int64_t authorID = 0;
  int32_t relationType = 0;
  // The fifth field when there is one (whatever the relation type).
  std::optional<std::string> city;

  // Fewer than four fields, or no decodable "content": nothing.
  static std::optional<QMPushPayload> fromNotification(const ns::Dictionary& notification);
  // The fields of the decoded text, split at every blank.
  static std::vector<std::string> splitFields(std::string_view text);
};
