/*
 * Builds, checks and converts the concrete requests and responses of the exchange. The two
 * mappedObjectWithDictionary functions rebuild an object from a dictionary by looking its class
 * name up in a fixed table. Each concrete type's storeToDictionary, loadFromDictionary and
 * validate call the base version first and then handle their own fields. Share and provide-message
 * types nest a whole message dictionary under "message", using SYMessageObject's own conversions.
 */
#include "src/sdk/sayo/sy_requests.h"

#include "src/sdk/sayo/sayo_internal.h"

NS_DEFINE_CLASS(SYSendMessageToSayoRequest, SYBaseRequest)
NS_DEFINE_CLASS(SYSendMessageToSayoResponse, SYBaseResponse)
NS_DEFINE_CLASS(SYProvideMessageForSayoRequest, SYBaseRequest)
NS_DEFINE_CLASS(SYProvideMessageForSayoResponse, SYBaseResponse)
NS_DEFINE_CLASS(SYAuthorizeRequest, SYBaseRequest)
NS_DEFINE_CLASS(SYAuthorizeResponse, SYBaseResponse)

using sayo_internal::longer;
using sayo_internal::missingOrLonger;
using sayo_internal::setIfPresent;
using sayo_internal::stringFor;

namespace {

constexpr size_t kMaxRedirectURILength = 1024;
constexpr size_t kMaxScopeLength = 1024;

// Each table entry is keyed by the class's own registered name, so no key string is typed by hand.
// The factory returns an empty instance that is then filled from the dictionary.
template <typename T, typename Base>
std::pair<const std::string, std::function<std::shared_ptr<Base>()>> entry() {
  return {T::staticClass().name(), [] { return std::make_shared<T>(); }};
}

// A null message writes no "message" key at all, rather than an empty dictionary.
void storeMessage(ns::Dictionary& dictionary, const std::shared_ptr<SYMessageObject>& message) {
  if (message) dictionary.set("message", SYMessageObject::dictionaryWithMessage(*message));
}

// Returns nullptr both when "message" is missing and when messageWithDictionary rejects it.
// Loading therefore never fails outright, and validate reports the missing message.
std::shared_ptr<SYMessageObject> loadMessage(const ns::Dictionary& dictionary) {
  auto message = sayo_internal::dictionaryFor(dictionary, "message");
  return message ? SYMessageObject::messageWithDictionary(*message) : nullptr;
}

}  // namespace

std::shared_ptr<SYBaseRequest> SYBaseRequest::mappedObjectWithDictionary(const ns::Dictionary& dictionary) {
  // Unlike the media table, this table includes the base class, so a dictionary naming
  // SYBaseRequest rebuilds as a plain base request.
  static const sayo_internal::ClassTable<SYBaseRequest> kClasses = {
      entry<SYBaseRequest, SYBaseRequest>(),
      entry<SYSendMessageToSayoRequest, SYBaseRequest>(),
      entry<SYProvideMessageForSayoRequest, SYBaseRequest>(),
      entry<SYAuthorizeRequest, SYBaseRequest>(),
  };
  return sayo_internal::makeByClassName(kClasses, dictionary);
}

std::shared_ptr<SYBaseResponse> SYBaseResponse::mappedObjectWithDictionary(const ns::Dictionary& dictionary) {
  static const sayo_internal::ClassTable<SYBaseResponse> kClasses = {
      entry<SYBaseResponse, SYBaseResponse>(),
      entry<SYSendMessageToSayoResponse, SYBaseResponse>(),
      entry<SYProvideMessageForSayoResponse, SYBaseResponse>(),
      entry<SYAuthorizeResponse, SYBaseResponse>(),
  };
  return sayo_internal::makeByClassName(kClasses, dictionary);
}

// --- Share.

std::shared_ptr<SYSendMessageToSayoRequest> SYSendMessageToSayoRequest::requestWithMessage(
    std::shared_ptr<SYMessageObject> message) {
  auto request = std::make_shared<SYSendMessageToSayoRequest>();
  request->setMessage(std::move(message));
  return request;
}

std::optional<std::string> SYSendMessageToSayoRequest::validate() {
  // Base checks run first, then the presence of the message, then the message's own validate,
  // whose text is returned unchanged.
  if (auto failure = SYBaseRequest::validate()) return failure;
  if (!message_) return "请求中的消息体不能为空";
  return message_->validate();
}

void SYSendMessageToSayoRequest::storeToDictionary(ns::Dictionary& dictionary) const {
  SYBaseRequest::storeToDictionary(dictionary);
  storeMessage(dictionary, message_);
}

void SYSendMessageToSayoRequest::loadFromDictionary(const ns::Dictionary& dictionary) {
  SYBaseRequest::loadFromDictionary(dictionary);
  // This replaces any message already set, with nullptr when the dictionary has none.
  message_ = loadMessage(dictionary);
}

// --- Provide a message.

std::shared_ptr<SYProvideMessageForSayoResponse> SYProvideMessageForSayoResponse::responseWithMessage(
    std::shared_ptr<SYMessageObject> message) {
  auto response = std::make_shared<SYProvideMessageForSayoResponse>();
  response->setMessage(std::move(message));
  return response;
}

std::optional<std::string> SYProvideMessageForSayoResponse::validate() {
  if (auto failure = SYBaseResponse::validate()) return failure;
  // These are the same checks as the share request, with the error text worded for a response.
  if (!message_) return "响应中的消息体不能为空";
  return message_->validate();
}

void SYProvideMessageForSayoResponse::storeToDictionary(ns::Dictionary& dictionary) const {
  SYBaseResponse::storeToDictionary(dictionary);
  storeMessage(dictionary, message_);
}

void SYProvideMessageForSayoResponse::loadFromDictionary(const ns::Dictionary& dictionary) {
  SYBaseResponse::loadFromDictionary(dictionary);
  message_ = loadMessage(dictionary);
}

// --- Authorize.

std::optional<std::string> SYAuthorizeRequest::validate() {
  if (auto failure = SYBaseRequest::validate()) return failure;
  // redirectURI is required and limited to 1024. scope is optional with the same limit.
  if (missingOrLonger(redirectURI_, kMaxRedirectURILength)) return "认证请求中的redirectURI不能为空且长度小于1K";
  if (longer(scope_, kMaxScopeLength)) return "认证请求中的scope长度小于1K";
  return std::nullopt;
}

void SYAuthorizeRequest::storeToDictionary(ns::Dictionary& dictionary) const {
  SYBaseRequest::storeToDictionary(dictionary);
  setIfPresent(dictionary, "redirectURI", redirectURI_);
  setIfPresent(dictionary, "scope", scope_);
}

void SYAuthorizeRequest::loadFromDictionary(const ns::Dictionary& dictionary) {
  SYBaseRequest::loadFromDictionary(dictionary);
  redirectURI_ = stringFor(dictionary, "redirectURI");
  scope_ = stringFor(dictionary, "scope");
}

std::optional<std::string> SYAuthorizeResponse::validate() {
  if (auto failure = SYBaseResponse::validate()) return failure;
  // All three fields are required, in this order. Only presence is checked, not content or whether
  // the date has passed.
  if (!userID_) return "认证响应中的userID不能为空";
  if (!accessToken_) return "认证响应中的accessToken不能为空";
  if (!expirationDate_) return "认证响应中的expirationDate不能为空";
  return std::nullopt;
}

void SYAuthorizeResponse::storeToDictionary(ns::Dictionary& dictionary) const {
  SYBaseResponse::storeToDictionary(dictionary);
  setIfPresent(dictionary, "userID", userID_);
  setIfPresent(dictionary, "accessToken", accessToken_);
  setIfPresent(dictionary, "expirationDate", expirationDate_);
}

void SYAuthorizeResponse::loadFromDictionary(const ns::Dictionary& dictionary) {
  SYBaseResponse::loadFromDictionary(dictionary);
  userID_ = stringFor(dictionary, "userID");
  accessToken_ = stringFor(dictionary, "accessToken");
  const ns::Value date = dictionary.get("expirationDate");
  // A value that is not a date, a string included, clears expirationDate instead of being parsed.
  expirationDate_ = date.isDate() ? std::optional<ns::Date>(*date.asDate()) : std::nullopt;
}
