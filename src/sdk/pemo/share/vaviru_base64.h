// The share API's Base64 codec: the RFC 4648 standard alphabet with "=" padding, no line breaks.
// Decoding skips every character outside the alphabet and "=", then needs a non-zero multiple of
// four characters in which "=" stands only at the end of the last group (one or two of them);
// anything else decodes to none. Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/data.h"

std::string vaviru_base64_encode(const uint8_t* bytes, size_t length);
std::optional<ns::Data> vaviru_base64_decode(const char* text, size_t length);
