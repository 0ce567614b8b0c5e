/*
 * Defines the factories of the request and answer classes and registers each class with its base
 * through NS_DEFINE_CLASS. Each factory creates a fresh object, whose constructor has already set
 * its type, then stores the given content or texts without checking them; a null object or absent
 * texts are stored as they are.
 */
#include "src/sdk/pemo/share/pemo_api_req.h"

NS_DEFINE_CLASS(PemoBaseReq, ns::Object)
NS_DEFINE_CLASS(PemoBaseResp, ns::Object)
NS_DEFINE_CLASS(GetMessageFromPemoReq, PemoBaseReq)
NS_DEFINE_CLASS(SendMessageToPemoReq, PemoBaseReq)
NS_DEFINE_CLASS(ShowMessageFromPemoReq, PemoBaseReq)
NS_DEFINE_CLASS(ShowMessageFromPemoResp, PemoBaseResp)
NS_DEFINE_CLASS(GetMessageFromPemoResp, PemoBaseResp)
NS_DEFINE_CLASS(SendMessageToPemoResp, PemoBaseResp)

std::shared_ptr<SendMessageToPemoReq> SendMessageToPemoReq::reqWithContent(std::shared_ptr<PemoApiObject> message) {
  // The type comes from the constructor (kSendMessageToPemoReqType, 1), so only the content is set
  // here.
  auto req = std::make_shared<SendMessageToPemoReq>();
  req->setMessage(std::move(message));
  return req;
}

std::shared_ptr<ShowMessageFromPemoReq> ShowMessageFromPemoReq::reqWithContent(std::shared_ptr<PemoApiObject> message) {
  auto req = std::make_shared<ShowMessageFromPemoReq>();
  req->setMessage(std::move(message));
  return req;
}

// Leaves extendInfo absent; only the send answer's factory fills it.
std::shared_ptr<ShowMessageFromPemoResp> ShowMessageFromPemoResp::respWithResult(
    std::optional<std::string> result, std::optional<std::string> errorDescription) {
  auto resp = std::make_shared<ShowMessageFromPemoResp>();
  resp->setResult(std::move(result));
  resp->setErrorDescription(std::move(errorDescription));
  return resp;
}

std::shared_ptr<GetMessageFromPemoResp> GetMessageFromPemoResp::respWithContent(std::shared_ptr<PemoApiObject> message) {
  auto resp = std::make_shared<GetMessageFromPemoResp>();
  resp->setMessage(std::move(message));
  return resp;
}

std::shared_ptr<SendMessageToPemoResp> SendMessageToPemoResp::respWithResult(
    std::optional<std::string> result, std::optional<std::string> errorDescription,
    std::optional<std::string> extendInfo) {
  auto resp = std::make_shared<SendMessageToPemoResp>();
  resp->setResult(std::move(result));
  resp->setErrorDescription(std::move(errorDescription));
  resp->setExtendInfo(std::move(extendInfo));
  return resp;
}
