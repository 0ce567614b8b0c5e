/*
 * Writes a batch as the upload JSON and posts it. recordsBody keeps only non-empty lists;
 * toJsonWithHeader stores the header and serializes the job with it. A worker with JSON tries the
 * log host and then its fallback, one synchronous POST each, stopping at the first
 * acknowledgement, then clears the job data and the running flag so another job can start.
 */
#include "src/sdk/analytics/vdan_job.h"

#include "platform/foundation/url.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_request.h"
#include "src/sdk/analytics/vdan_util.h"
#include "src/sdk/analytics/vov_edavu.h"
#include "src/sdk/analytics/vov_edavu_internal.h"

ns::Dictionary recordsBody(const ns::Array& launches, const ns::Array& terminates, const ns::Array& events,
                           const ns::Array& ekv, const ns::Array& errors) {
  ns::Dictionary body;
  const std::pair<const char*, const ns::Array*> lists[] = {
      {"launch", &launches}, {"terminate", &terminates}, {"event", &events}, {"ekv", &ekv}, {"error", &errors}};
  // Example: only events non-empty gives {"event": [...]}; all empty gives an empty body.
  for (const auto& [key, list] : lists) {
    if (!list->empty()) body.set(key, *list);
  }
  return body;
}

ns::Dictionary VDANJob::toDictionary(bool withHeader) const {
  ns::Dictionary dictionary{{"body", recordsBody(launches, terminates, events, ekv, errors)}};
  if (withHeader) dictionary.set("header", header);
  return dictionary;
}

std::optional<std::string> VDANJob::toJsonWithHeader(ns::Dictionary newHeader) {
  // The header is kept even when serialization yields nullopt.
  header = std::move(newHeader);
  return VDANUtil::JSONFragment(toDictionary(true));
}

bool VDANJob::hasTask() const {
  return !launches.empty() || !terminates.empty() || !events.empty() || !ekv.empty() || !errors.empty();
}

void VDANWorker::main() {
  if (json_) postData();
}

void VDANWorker::postData() {
  const auto& hosts = VovEdavu::hosts();
  // The fallback is tried only when the first host is not acknowledged; the job is cleared either
  // way.
  for (const auto& base : {hosts.log, hosts.logFallback}) {
    if (postDataToServer(base + "/app_logs")) break;
  }
  internal_->clearJobData();
  VovEdavu::setDedovJobRunning(false);
}

bool VDANWorker::postDataToServer(const std::string& url) {
  auto address = ns::URL::URLWithString(url);
  if (!address) return false;
  ns::URLRequest request(*address, ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData);
  request.setHTTPMethod("POST");
  request.addValue("application/x-www-form-urlencoded", "Content-Type");
  // Space-separated pairs: sdk type/version, URL-encoded app name/version, device model/OS
  // version, then the MD5 of the app key.
  request.addValue(VDANUtil::sdkTypeString() + "/" + VDANUtil::sdkVersionString() + " " +
                       VDANUtil::urlEncode(VDANUtil::appDisplayNameString()) + "/" +
                       VDANUtil::urlEncode(VDANUtil::appVersionString()) + " " + VDANUtil::deviceModelString() +
                       "/" + VDANUtil::osVersionString() + " " +
                       VDANUtil::md5Value(VovEdavu::sharedInstance()->appKey()),
                   "X-Dedov-Sdk");
  request.setValue("deflate", "Content-encoding");
  // The body is deflated to match the Content-encoding header.
  request.setHTTPBody(VDANUtil::deflatedData(ns::dataFromString(*json_)));

  ns::ErrorPtr error;
  auto reply = ns::URLConnection::sendSynchronousRequest(request, nullptr, &error);
  if (reply) {
    std::string text = ns::stringFromData(*reply);
    dedovLog("(Response Applog) %s", text.c_str());
    // An exact text compare: any other reply, even one differing only in spacing, counts as a
    // failure.
    if (text == kSuccessReply) {
      internal_->markJobDone();
      return true;
    }
  } else if (error) {
    dedovLog("(Error   Applog) %s", error->description().c_str());
  }
  // Under report policy 2 each failed attempt also drops the instance data from the job data.
  if (VovEdavu::reportPolicy() == 2) internal_->removeInstanceDataInJobData();
  return false;
}
