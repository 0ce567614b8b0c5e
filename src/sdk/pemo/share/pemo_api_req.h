// The requests and answers that pass between an application and the Pemo application through the
// share interface. Requests and answers number their types independently: type 1 is a share
// among requests and the answer carrying content among answers. The factories make new objects
// of the class they are called on, with that class's type.
//
// Plain objects held by shared_ptr; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "src/sdk/pemo/share/pemo_api_object.h"

class PemoBaseReq : public ns::Object {
  NS_DECLARE_CLASS(PemoBaseReq)
 public:
  int32_t type() const { return type_; }
  void setType(int32_t type) { type_ = type; }

 private:
  int32_t type_ = 0;
};

class PemoBaseResp : public ns::Object {
  NS_DECLARE_CLASS(PemoBaseResp)
 public:
  int32_t type() const { return type_; }
  void setType(int32_t type) { type_ = type; }
  const std::optional<std::string>& result() const { return result_; }
  void setResult(std::optional<std::string> result) { result_ = std::move(result); }
  const std::optional<std::string>& errorDescription() const { return errorDescription_; }
  void setErrorDescription(std::optional<std::string> text) { errorDescription_ = std::move(text); }
  const std::optional<std::string>& extendInfo() const { return extendInfo_; }
  void setExtendInfo(std::optional<std::string> info) { extendInfo_ = std::move(info); }

 private:
  int32_t type_ = 0;
  std::optional<std::string> result_;
  std::optional<std::string> errorDescription_;
  std::optional<std::string> extendInfo_;
};

// Request types.
inline constexpr int32_t kGetMessageFromPemoReqType = 0;
inline constexpr int32_t kSendMessageToPemoReqType = 1;
inline constexpr int32_t kShowMessageFromPemoReqType = 2;
// Answer types.
inline constexpr int32_t kShowMessageFromPemoRespType = 0;
inline constexpr int32_t kGetMessageFromPemoRespType = 1;
inline constexpr int32_t kSendMessageToPemoRespType = 2;

// The Pemo application asks for content.
class GetMessageFromPemoReq : public PemoBaseReq {
  NS_DECLARE_CLASS(GetMessageFromPemoReq)
 public:
  GetMessageFromPemoReq() { setType(kGetMessageFromPemoReqType); }
  static std::shared_ptr<GetMessageFromPemoReq> req() { return std::make_shared<GetMessageFromPemoReq>(); }
};

// A share: the content object to send.
class SendMessageToPemoReq : public PemoBaseReq {
  NS_DECLARE_CLASS(SendMessageToPemoReq)
 public:
  SendMessageToPemoReq() { setType(kSendMessageToPemoReqType); }
  static std::shared_ptr<SendMessageToPemoReq> reqWithContent(std::shared_ptr<PemoApiObject> message);

  const std::shared_ptr<PemoApiObject>& message() const { return message_; }
  void setMessage(std::shared_ptr<PemoApiObject> message) { message_ = std::move(message); }

 private:
  std::shared_ptr<PemoApiObject> message_;
};

// The Pemo application asks the application to show a content object.
class ShowMessageFromPemoReq : public PemoBaseReq {
  NS_DECLARE_CLASS(ShowMessageFromPemoReq)
 public:
  ShowMessageFromPemoReq() { setType(kShowMessageFromPemoReqType); }
  static std::shared_ptr<ShowMessageFromPemoReq> reqWithContent(std::shared_ptr<PemoApiObject> message);

  const std::shared_ptr<PemoApiObject>& message() const { return message_; }
  void setMessage(std::shared_ptr<PemoApiObject> message) { message_ = std::move(message); }

 private:
  std::shared_ptr<PemoApiObject> message_;
};

class ShowMessageFromPemoResp : public PemoBaseResp {
  NS_DECLARE_CLASS(ShowMessageFromPemoResp)
 public:
  ShowMessageFromPemoResp() { setType(kShowMessageFromPemoRespType); }
  static std::shared_ptr<ShowMessageFromPemoResp> respWithResult(std::optional<std::string> result,
                                                                 std::optional<std::string> errorDescription);
};

// The content the application hands to the Pemo application.
class GetMessageFromPemoResp : public PemoBaseResp {
  NS_DECLARE_CLASS(GetMessageFromPemoResp)
 public:
  GetMessageFromPemoResp() { setType(kGetMessageFromPemoRespType); }
  static std::shared_ptr<GetMessageFromPemoResp> respWithContent(std::shared_ptr<PemoApiObject> message);

  const std::shared_ptr<PemoApiObject>& message() const { return message_; }
  void setMessage(std::shared_ptr<PemoApiObject> message) { message_ = std::move(message); }

 private:
  std::shared_ptr<PemoApiObject> message_;
};

// The Pemo application's answer to a share.
class SendMessageToPemoResp : public PemoBaseResp {
  NS_DECLARE_CLASS(SendMessageToPemoResp)
 public:
  SendMessageToPemoResp() { setType(kSendMessageToPemoRespType); }
  static std::shared_ptr<SendMessageToPemoResp> respWithResult(std::optional<std::string> result,
                                                               std::optional<std::string> errorDescription,
                                                               std::optional<std::string> extendInfo);
};
