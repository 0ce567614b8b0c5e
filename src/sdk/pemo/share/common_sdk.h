// CommonSDK: the kit's one-call JSON reading, over a fresh VAVIRULJSONParser each time. Class
// method only; any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/value.h"

class CommonSDK {
 public:
  // The object or array the text holds; nil for no text or text that is not JSON.
  static ns::Value JSONValue(const std::optional<std::string>& text);
};
