// The concrete requests and responses of the Sayo exchange: what may be sent, what may be
// received, and their dictionary keys and checks.
//
// This application sends share and authorize requests and receives their answers; it receives a
// request to provide a message and answers it. Threads: main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "src/sdk/sayo/sy_data_transfer_object.h"
#include "src/sdk/sayo/sy_message_object.h"

// This response is received only. It answers SYSendMessageToSayoRequest, which names it as its
// associateResponseClass, and has no fields beyond the base response.
class SYSendMessageToSayoResponse : public SYBaseResponse {
  NS_DECLARE_CLASS(SYSendMessageToSayoResponse)
 public:
  bool canBeReceived() const override { return true; }
};

class SYSendMessageToSayoRequest : public SYBaseRequest {
  NS_DECLARE_CLASS(SYSendMessageToSayoRequest)
 public:
  // The message is not checked here. validate on the request runs the message's own checks.
  static std::shared_ptr<SYSendMessageToSayoRequest> requestWithMessage(std::shared_ptr<SYMessageObject> message);

  const std::shared_ptr<SYMessageObject>& message() const { return message_; }
  void setMessage(std::shared_ptr<SYMessageObject> message) { message_ = std::move(message); }

  // Being sendable with an associated response class means the answer to this request is expected
  // as a SYSendMessageToSayoResponse.
  bool canBeSent() const override { return true; }
  const ns::Class& associateResponseClass() const override { return SYSendMessageToSayoResponse::staticClass(); }
  std::optional<std::string> validate() override;
  void storeToDictionary(ns::Dictionary& dictionary) const override;
  void loadFromDictionary(const ns::Dictionary& dictionary) override;

 private:
  std::shared_ptr<SYMessageObject> message_;
};

// This response is sent by this application in reply to a received SYProvideMessageForSayoRequest.
// It overrides canBeSent but not associateResponseClass.
class SYProvideMessageForSayoResponse : public SYBaseResponse {
  NS_DECLARE_CLASS(SYProvideMessageForSayoResponse)
 public:
  static std::shared_ptr<SYProvideMessageForSayoResponse> responseWithMessage(std::shared_ptr<SYMessageObject> message);

  const std::shared_ptr<SYMessageObject>& message() const { return message_; }
  void setMessage(std::shared_ptr<SYMessageObject> message) { message_ = std::move(message); }

  // validate requires a message and then applies SYMessageObject's rules to it.
  bool canBeSent() const override { return true; }
  std::optional<std::string> validate() override;
  void storeToDictionary(ns::Dictionary& dictionary) const override;
  void loadFromDictionary(const ns::Dictionary& dictionary) override;

 private:
  std::shared_ptr<SYMessageObject> message_;
};

// This request is received only and carries no fields of its own. Its reply type, named by
// associateResponseClass, is SYProvideMessageForSayoResponse.
class SYProvideMessageForSayoRequest : public SYBaseRequest {
  NS_DECLARE_CLASS(SYProvideMessageForSayoRequest)
 public:
  bool canBeReceived() const override { return true; }
  const ns::Class& associateResponseClass() const override { return SYProvideMessageForSayoResponse::staticClass(); }
};

// This is the received answer to SYAuthorizeRequest. validate requires userID, accessToken and
// expirationDate.
class SYAuthorizeResponse : public SYBaseResponse {
  NS_DECLARE_CLASS(SYAuthorizeResponse)
 public:
  const std::optional<std::string>& userID() const { return userID_; }
  void setUserID(std::optional<std::string> userID) { userID_ = std::move(userID); }
  const std::optional<std::string>& accessToken() const { return accessToken_; }
  void setAccessToken(std::optional<std::string> token) { accessToken_ = std::move(token); }
  const std::optional<ns::Date>& expirationDate() const { return expirationDate_; }
  void setExpirationDate(std::optional<ns::Date> date) { expirationDate_ = date; }

  bool canBeReceived() const override { return true; }
  std::optional<std::string> validate() override;
  void storeToDictionary(ns::Dictionary& dictionary) const override;
  void loadFromDictionary(const ns::Dictionary& dictionary) override;

 private:
  std::optional<std::string> userID_;
  std::optional<std::string> accessToken_;
  // Filled from the dictionary only when "expirationDate" holds a date value.
  std::optional<ns::Date> expirationDate_;
};

// This request is sendable, and its answer is expected as SYAuthorizeResponse.
class SYAuthorizeRequest : public SYBaseRequest {
  NS_DECLARE_CLASS(SYAuthorizeRequest)
 public:
  const std::optional<std::string>& redirectURI() const { return redirectURI_; }
  void setRedirectURI(std::optional<std::string> uri) { redirectURI_ = std::move(uri); }
  const std::optional<std::string>& scope() const { return scope_; }
  void setScope(std::optional<std::string> scope) { scope_ = std::move(scope); }

  bool canBeSent() const override { return true; }
  const ns::Class& associateResponseClass() const override { return SYAuthorizeResponse::staticClass(); }
  std::optional<std::string> validate() override;
  void storeToDictionary(ns::Dictionary& dictionary) const override;
  void loadFromDictionary(const ns::Dictionary& dictionary) override;

 private:
  // Required and at most 1024 long. scope_ may be absent but has the same length limit.
  std::optional<std::string> redirectURI_;
  std::optional<std::string> scope_;
};
