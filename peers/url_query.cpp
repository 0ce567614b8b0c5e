/*
 * Finds one named parameter in a URL's query by splitting it on '&' and matching the "name="
 * prefix.
 */
#include "peers/url_query.h"

namespace qmpeers {

std::string queryValue(const ns::URL& url, const std::string& name) {
  const std::string query = url.query().value_or("");
  size_t start = 0;
  // An empty query still runs one pass, on an empty pair that matches nothing; the first matching
  // pair wins.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (pair.rfind(name + "=", 0) == 0) return ns::replacingPercentEscapes(pair.substr(name.size() + 1)).value_or("");
    start = end + 1;
  }
  return {};
}

}  // namespace qmpeers
