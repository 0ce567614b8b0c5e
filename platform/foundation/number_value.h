// The platform's intValue and integerValue of an object of unknown kind, as code reading
// dictionaries from outside (exchange records, server replies) asks them.
//
// A number converts as the platform's numbers do (booleans 0 and 1, doubles truncated toward
// zero, a 64-bit integer cut to 32 bits by intValue). A string gives its leading decimal integer
// after white space, with an optional sign, clamped to the result's range ("12abc" is 12, " -7"
// is -7, "abc" is 0). Anything else (nil, data, arrays, dictionaries, objects) is 0, where the
// platform would stop with an unrecognised message. Stateless; any thread.
#pragma once

#include <cstdint>

#include "platform/foundation/value.h"

namespace ns {

int32_t intValue(const Value& value);
int64_t integerValue(const Value& value);
// A number is true when not zero. A string is true when, after white space, an optional sign and
// leading zeros, it begins with "Y", "y", "T", "t" or a digit 1 to 9 ("YES", "true", "01" are true;
// "NO", "0", "" are not). Anything else is false.
bool boolValue(const Value& value);

}  // namespace ns
