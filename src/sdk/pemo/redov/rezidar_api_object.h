// The request the REdov application sends to this application (RezidarApiReq) and the response
// that answers it (RezidarApiResp, carrying the request). Both travel as keyed archives; the
// class names and archive keys are the wire format shared with the REdov application.
//
// A request exists only as received: its numbers are read-only and set by decoding alone. Plain
// holders; main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/bean/qm_property.h"

// Platforms of a request.
inline constexpr int64_t kRezidarPlatformPemo = 0;
inline constexpr int64_t kRezidarPlatformREdov = 1;

class RezidarApiReq : public ns::Object {
  NS_DECLARE_CLASS(RezidarApiReq)
  // The content objects (RezidarBaseMessageObj and subclasses, as the other side sent them).
  QM_PROPERTY(std::optional<ns::Array>, arrMessage, setArrMessage)
  QM_PROPERTY(std::optional<std::string>, sAppID, setSAppID)
  QM_PROPERTY(std::optional<std::string>, sDescription, setSDescription)

 public:
  // Requests are not made here: always nullptr.
  static std::shared_ptr<RezidarApiReq> reqFromSeq(int64_t seq, int64_t type);

  int64_t nMessageType() const { return nMessageType_; }
  int64_t nPlatform() const { return nPlatform_; }
  int64_t nSdkVersion() const { return nSdkVersion_; }
  int64_t nSeq() const { return nSeq_; }

  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

 private:
  int64_t nMessageType_ = 0;
  int64_t nPlatform_ = 0;
  int64_t nSdkVersion_ = 0;
  int64_t nSeq_ = 0;
};

inline constexpr int64_t kRezidarRetSuccess = 0;
inline constexpr int64_t kRezidarRetDeclined = -1;

class RezidarApiResp : public ns::Object {
  NS_DECLARE_CLASS(RezidarApiResp)
  QM_PROPERTY(int64_t, nRetCode, setNRetCode)
  QM_PROPERTY(std::optional<std::string>, sRetMsg, setSRetMsg)
  QM_PROPERTY(std::shared_ptr<RezidarApiReq>, objReq, setObjReq)

 public:
  // A response of success to req, without a message; nullptr when req is not a request (the kit
  // raises nothing to the application).
  static std::shared_ptr<RezidarApiResp> respFromReq(const std::shared_ptr<ns::Object>& req);

  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;
};
