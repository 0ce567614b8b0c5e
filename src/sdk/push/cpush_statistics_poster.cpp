/*
 * Sends one statistics upload as a blocking form POST and reads the JSON reply's "error_code" into
 * a response, giving -1 whenever no code can be had.
 */
#include "src/sdk/push/cpush_statistics_poster.h"

#include "platform/foundation/url.h"
#include "platform/foundation/url_connection.h"
#include "src/json/json_decoder.h"
#include "src/sdk/push/cpush_utility.h"

namespace cpush {

std::optional<ns::URLRequest> CPushStatisticsPoster::createUrlRequest(const std::string& url) {
  std::optional<ns::URL> parsed = ns::URL::URLWithString(ns::addingPercentEscapes(url));
  if (!parsed) return std::nullopt;
  ns::URLRequest request(*parsed, ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, kTimeout);
  request.addValue("application/x-www-form-urlencoded", "Content-Type");
  request.setHTTPMethod("POST");
  return request;
}

CPushStatisticsResponse CPushStatisticsPoster::sendLogData(const std::optional<ns::Data>& body) {
  CPushStatisticsResponse response;
  std::optional<ns::URLRequest> request = createUrlRequest("http://" + ServiceHosts::statisticsHost() + "/pushlog");
  // A URL that cannot be parsed and a request the connection cannot handle both end here with -1,
  // before anything is sent.
  if (!request || !ns::URLConnection::canHandleRequest(*request)) {
    response.errorCode = -1;
    return response;
  }
  request->setHTTPBody(body);
  ns::ErrorPtr error;
  std::optional<ns::Data> reply = ns::URLConnection::sendSynchronousRequest(*request, nullptr, &error);
  const ns::Value document = reply ? JSONCodecDeserializing::objectFromJSONData(*reply) : ns::Value();
  // integerValue also accepts the code as decimal text, so "0" counts as success; a missing key,
  // no reply or an undecodable reply give -1.
  const std::optional<int64_t> code = integerValue(document["error_code"]);
  response.errorCode = code ? static_cast<int>(*code) : -1;
  if (response.errorCode != 0) response.errorMessage = document["error_msg"].stringValue();
  return response;
}

}  // namespace cpush
