// Replies of the Pemo kit's open-API server: the body read as text (UTF-8 or GB 18030) and as
// JSON with the server's error conventions; and the same bytes as an archived API response.
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/keyed_archiver.h"
#include "src/sdk/pemo/request/rezidar_request.h"
#include "src/sdk/pemo/request/rz_open_sdk_error_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ns::Data body(bytes, bytes + size);
  (void)RezidarRequest::textOfBody(body);
  ns::ErrorPtr error;
  const ns::Value reply = RezidarRequest::parseJsonResponse(body, &error);
  if (error && error->domain() != kRezidarErrDomain) std::abort();
  if (const ns::Dictionary* dictionary = reply.asDictionary()) {
    auto response = std::make_shared<APIResponse>();
    response->setJsonResponse(*dictionary);
    RZOpenSDKErrorUtil::apiResponseConvert(response);
  }
  if (auto archived = ns::KeyedUnarchiver::unarchiveObjectWithData(body).objectAs<APIResponse>()) {
    (void)ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(archived));
  }
  return 0;
}
