/*
 * Encodes and decodes the request and the response under their fixed archive keys. Text fields go
 * through qm_archive's encodeText and decodeText, and a response nests its request as an object
 * decoded as RezidarApiReq. Decoding always reports success, so a field that fails to read is not
 * noticed.
 */
#include "src/sdk/pemo/redov/rezidar_api_object.h"

#include "src/bean/qm_archive_text.h"

NS_DEFINE_CODABLE_CLASS(RezidarApiReq, ns::Object)
NS_DEFINE_CODABLE_CLASS(RezidarApiResp, ns::Object)

using qm_archive::decodeText;
using qm_archive::encodeText;

std::shared_ptr<RezidarApiReq> RezidarApiReq::reqFromSeq(int64_t, int64_t) { return nullptr; }

void RezidarApiReq::encodeWithCoder(ns::KeyedArchiver& coder) const {
  coder.encodeInteger(nMessageType_, "nMessageType");
  coder.encodeInteger(nPlatform_, "nPlatform");
  coder.encodeInteger(nSdkVersion_, "nSdkVersion");
  coder.encodeInteger(nSeq_, "nSeq");
  // An absent array is written as an empty Value rather than left out.
  coder.encodeObject(arrMessage_ ? ns::Value(*arrMessage_) : ns::Value(), "arrMessage");
  encodeText(coder, sAppID_, "sAppID");
  encodeText(coder, sDescription_, "description");
}

bool RezidarApiReq::initWithCoder(ns::KeyedUnarchiver& coder) {
  nMessageType_ = coder.decodeIntegerForKey("nMessageType");
  nPlatform_ = coder.decodeIntegerForKey("nPlatform");
  nSdkVersion_ = coder.decodeIntegerForKey("nSdkVersion");
  nSeq_ = coder.decodeIntegerForKey("nSeq");
  const ns::Value messages = coder.decodeObjectForKey("arrMessage");
  // A value that is not an array leaves arrMessage_ as it was, unset on a fresh object.
  if (const ns::Array* array = messages.asArray()) arrMessage_ = *array;
  sAppID_ = decodeText(coder, "sAppID");
  sDescription_ = decodeText(coder, "description");
  return true;
}

// The response shares ownership of the same request object rather than holding a copy. Its message
// stays unset and its code is success until the caller changes it.
std::shared_ptr<RezidarApiResp> RezidarApiResp::respFromReq(const std::shared_ptr<ns::Object>& req) {
  auto request = std::dynamic_pointer_cast<RezidarApiReq>(req);
  if (!request) return nullptr;
  auto response = std::make_shared<RezidarApiResp>();
  response->setNRetCode(kRezidarRetSuccess);
  response->setObjReq(std::move(request));
  return response;
}

void RezidarApiResp::encodeWithCoder(ns::KeyedArchiver& coder) const {
  coder.encodeInteger(nRetCode_, "nRetCode");
  encodeText(coder, sRetMsg_, "sRetMsg");
  coder.encodeObject(objReq_ ? ns::Value(objReq_) : ns::Value(), "objReq");
}

bool RezidarApiResp::initWithCoder(ns::KeyedUnarchiver& coder) {
  nRetCode_ = coder.decodeIntegerForKey("nRetCode");
  sRetMsg_ = decodeText(coder, "sRetMsg");
  // The nested object is asked for only as RezidarApiReq.
  objReq_ = coder.decodeObjectOfClass<RezidarApiReq>("objReq");
  return true;
}
