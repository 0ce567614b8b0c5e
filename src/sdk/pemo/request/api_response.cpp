/*
 * Writes an APIResponse into a keyed archive and reads it back under the same keys, through the
 * ns::Object base first. userData is neither written nor read.
 */
#include "src/sdk/pemo/request/api_response.h"

#include "platform/foundation/keyed_archiver.h"
#include "src/bean/qm_archive_text.h"

NS_DEFINE_CODABLE_CLASS(APIResponse, ns::Object)

void APIResponse::encodeWithCoder(ns::KeyedArchiver& coder) const {
  ns::Object::encodeWithCoder(coder);
  coder.encodeInteger(detailRetCode(), "detailRetCode");
  coder.encodeInteger(retCode(), "retCode");
  coder.encodeInteger(seq(), "seq");
  qm_archive::encodeText(coder, errorMsg(), "errorMsg");
  // A response without JSON is stored as an empty value, so decoding finds no dictionary and
  // leaves jsonResponse as it was.
  coder.encodeObject(jsonResponse() ? ns::Value(*jsonResponse()) : ns::Value(), "jsonResponse");
  qm_archive::encodeText(coder, message(), "message");
}

bool APIResponse::initWithCoder(ns::KeyedUnarchiver& coder) {
  if (!ns::Object::initWithCoder(coder)) return false;
  setDetailRetCode(static_cast<int32_t>(coder.decodeIntegerForKey("detailRetCode")));
  setRetCode(static_cast<int32_t>(coder.decodeIntegerForKey("retCode")));
  setSeq(static_cast<int32_t>(coder.decodeIntegerForKey("seq")));
  setErrorMsg(qm_archive::decodeText(coder, "errorMsg"));
  const ns::Value json = coder.decodeObjectForKey("jsonResponse");
  if (const ns::Dictionary* dictionary = json.asDictionary()) setJsonResponse(*dictionary);
  setMessage(qm_archive::decodeText(coder, "message"));
  // Success depends on the unarchiver's failure state after every key has been read, not on any
  // single read.
  return !coder.failed();
}
