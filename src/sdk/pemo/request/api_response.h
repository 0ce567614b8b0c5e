// APIResponse: the result of one open-API call, login step or cloud-drive transfer of the Pemo
// kit, as the application receives it.
//
// retCode is the transport's verdict (0 a reply was received and parsed, 1 the request failed or
// the reply was unusable); detailRetCode and errorMsg carry the kit's error code and its text
// (see RZOpenSDKErrorUtil). Keyed archives hold "detailRetCode", "retCode", "seq" as integers and
// "errorMsg", "jsonResponse", "message" as objects; userData, the caller's own value, is not
// archived. A plain holder; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/bean/qm_property.h"

class APIResponse : public ns::Object {
  NS_DECLARE_CLASS(APIResponse)
  QM_PROPERTY(int32_t, detailRetCode, setDetailRetCode)
  QM_PROPERTY(int32_t, retCode, setRetCode)
  QM_PROPERTY(int32_t, seq, setSeq)
  QM_PROPERTY(std::optional<std::string>, errorMsg, setErrorMsg)
  QM_PROPERTY(std::optional<ns::Dictionary>, jsonResponse, setJsonResponse)
  QM_PROPERTY(std::optional<std::string>, message, setMessage)
  QM_PROPERTY(ns::Value, userData, setUserData)

 public:
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;
};
