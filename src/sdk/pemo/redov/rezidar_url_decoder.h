// RezidarUrlDecoder: an exchange URL taken apart: scheme, host, the path without its first
// character (nil when the path is shorter than 2 characters) and the query items as they stand
// (no percent-decoding; a piece without "=" is skipped; a later name replaces an earlier one).
// A plain holder; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/bean/qm_property.h"

class RezidarUrlDecoder : public ns::Object {
  NS_DECLARE_CLASS(RezidarUrlDecoder)
  QM_PROPERTY(std::optional<std::string>, scheme, setScheme)
  QM_PROPERTY(std::optional<std::string>, host, setHost)
  QM_PROPERTY(std::optional<std::string>, path, setPath)

 public:
  // nullptr for a text that is not a URL.
  static std::shared_ptr<RezidarUrlDecoder> decoderWithUrl(const std::string& url);
  // Name to value, both as written.
  const ns::Dictionary& queryItem() const { return queryItem_; }

 private:
  ns::Dictionary queryItem_;
};
