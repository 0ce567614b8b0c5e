// cpush::CPushStatisticsPoster: one statistics upload: a synchronous form POST to
// "http://<statistics host>/pushlog" (no cache, 500 s), its JSON reply read as a response code.
//
// Threads: blocks the caller until the reply or the time-out; call it from a background queue.
// Failure: no reply, a reply that is not a JSON object with "error_code", and a request that
// cannot be made all give code -1.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"

namespace cpush {

struct CPushStatisticsResponse {
  int errorCode = 0;
  // "error_msg" of the reply when the code is not 0.
  std::string errorMessage;
};

class CPushStatisticsPoster {
 public:
  static constexpr double kTimeout = 500;

  // body nullopt posts without a body.
  CPushStatisticsResponse sendLogData(const std::optional<ns::Data>& body);
  // The POST request for url (percent escapes added); nullopt when it is no URL.
  std::optional<ns::URLRequest> createUrlRequest(const std::string& url);
};

}  // namespace cpush
