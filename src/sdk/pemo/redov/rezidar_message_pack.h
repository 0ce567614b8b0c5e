// RezidarMessagePack: a request or response as the exchange carries it: a keyed archive with the
// message under the key "object", placed on the general pasteboard under the exchange's
// pasteboard type, and the URL that tells the REdov application to read it. Also the check that
// every content object of a message is valid. Class methods; main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/object.h"

// The archive key of the message.
inline constexpr const char* kRezidarMessageArchiveKey = "object";

class RezidarMessagePack {
 public:
  // The archive of a request or a response; nullopt for anything else.
  static std::optional<ns::Data> dataWithRezidarReqMessage(const std::shared_ptr<ns::Object>& message);
  // Whether every content object of the message (a response's request's, a request's own) passes
  // its validity check; no list passes.
  static bool messageVaild(const std::shared_ptr<ns::Object>& message);
  // Puts data on the general pasteboard and, for the REdov platform, answers
  // "zevadudeve.redov.reqContent://kDidoreReqContent/kRezidarRespContent?" with the pasteboard's
  // name and type; nullopt for any other platform (the data is placed all the same).
  static std::optional<std::string> packRezidarRespMessage(const ns::Data& data, int64_t platform);
  // Puts data on the general pasteboard; answers nothing.
  static std::optional<std::string> packRezidarReqMessage(const ns::Data& data, const std::optional<std::string>& appId);
};
