// Helpers the Sayo kit's files share; not for use outside src/sdk/sayo.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"

namespace sayo_internal {

// Writes line to the log while the kit's debug mode is on.
void debugLog(const std::string& line);

// A parameter's text as the kit sends it: a string as it is, a boolean as 1 or 0, anything else
// as its description.
std::string parameterText(const ns::Value& value);

// Whether url already has a query, so that more parameters follow an "&" rather than a "?".
bool hasQuery(std::string_view url);

// "name=escaped text" pairs of params joined by "&", in the dictionary's order. Each value is
// percent-escaped with the characters of alsoEscape added; entries for which skip answers true
// are left out.
std::string queryPairs(const ns::Dictionary& params, std::string_view alsoEscape,
                       const std::function<bool(const ns::Value& name, const ns::Value& value)>& skip = nullptr);

}  // namespace sayo_internal
