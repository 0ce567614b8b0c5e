// Reading the query of the URLs the partner applications are opened with. Pure; any thread.
#pragma once

#include <string>

#include "platform/foundation/url.h"

namespace qmpeers {

// The value of name in url's query ("a=1&b=2"), percent escapes undone; "" when absent or
// malformed.
std::string queryValue(const ns::URL& url, const std::string& name);

}  // namespace qmpeers
