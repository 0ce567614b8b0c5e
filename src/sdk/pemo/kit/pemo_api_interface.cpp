/*
 * Connects the kit's request and response objects to Pemo messages. Outgoing share requests are
 * wrapped as a PemoApiMessage of a share type and passed to the script through JSPemoApi.
 * Responses are wrapped and sent through PemoApi::sendMessage. A URL the application is opened
 * with is decoded by PemoApi::handleOpenURL and routed by message type: requests reach the
 * caller's delegate through onReq, and a result object becomes a SendMessageToPemoResp through
 * onResp. Send methods return -1 for a null or wrongly typed object, and 4 when share cannot build
 * a message.
 */
#include "src/sdk/pemo/kit/pemo_api_interface.h"

#include "platform/foundation/number_value.h"
#include "src/sdk/pemo/kit/js_pemo_api.h"
#include "src/sdk/pemo/share/pemo_api.h"

// sendReq and SendReqToREdov differ only in the message type given to share.
int32_t PemoApiInterface::sendReq(const std::shared_ptr<PemoBaseReq>& req) { return sendMessageToPemoWithReq(req); }

int32_t PemoApiInterface::SendReqToREdov(const std::shared_ptr<PemoBaseReq>& req) {
  return sendMessageToPemoREdovWithReq(req);
}

int32_t PemoApiInterface::sendMessageToPemoWithReq(const std::shared_ptr<PemoBaseReq>& req) {
  return share(req, kPemoApiMessageTypeShareToPemo);
}

int32_t PemoApiInterface::sendMessageToPemoREdovWithReq(const std::shared_ptr<PemoBaseReq>& req) {
  return share(req, kPemoApiMessageTypeShareToREdov);
}

int32_t PemoApiInterface::share(const std::shared_ptr<PemoBaseReq>& req, uint32_t messageType) {
  // Both the type code and the class are checked. A request reporting the send type but of another
  // class still gives -1.
  if (!req || req->type() != kSendMessageToPemoReqType) return -1;
  if (!req->isMemberOf(SendMessageToPemoReq::staticClass())) return -1;
  // Only the request's message content is wrapped, tagged with the given type.
  auto message = PemoApiMessage::messageWithObject(std::static_pointer_cast<SendMessageToPemoReq>(req)->message(),
                                                   messageType);
  if (!message || !message->object()) return 4;
  // The script's text is read as a 32-bit integer that saturates rather than wraps.
  return ns::intValue(ns::Value(JSPemoApi::js_sendMessageToPemo(message)));
}

int32_t PemoApiInterface::sendResp(const std::shared_ptr<PemoBaseResp>& resp) {
  if (!resp) return -1;
  // Only the show and get response types are sent; any other type gives -1.
  switch (resp->type()) {
    case kShowMessageFromPemoRespType:
      return sendShowMessageFromPemoResp(resp);
    case kGetMessageFromPemoRespType:
      return sendGetMessageFromPemoResp(resp);
    default:
      return -1;
  }
}

int32_t PemoApiInterface::sendShowMessageFromPemoResp(const std::shared_ptr<PemoBaseResp>& resp) {
  if (!resp || !resp->isMemberOf(ShowMessageFromPemoResp::staticClass())) return -1;
  // The show response travels as a result object carrying its code and description, not as the
  // response itself.
  auto result = std::make_shared<PemoApiResultObject>();
  result->setError(resp->result());
  result->setErrorDescription(resp->errorDescription());
  return responseToShowMessageFromPemo(PemoApiMessage::messageWithObject(result, kPemoApiMessageTypeViewResponse));
}

int32_t PemoApiInterface::sendGetMessageFromPemoResp(const std::shared_ptr<PemoBaseResp>& resp) {
  if (!resp || !resp->isMemberOf(GetMessageFromPemoResp::staticClass())) return -1;
  // The picked content itself goes back, tagged as a pick response.
  auto content = std::static_pointer_cast<GetMessageFromPemoResp>(resp)->message();
  return responseToGetMessageFromPemo(PemoApiMessage::messageWithObject(content, kPemoApiMessageTypePickResponse));
}

int32_t PemoApiInterface::SendMessageToPemoRequest(const std::shared_ptr<PemoApiMessage>& message) {
  // Each of the three message sends ends in PemoApi::sendMessage and returns its result. The
  // message's type tells the receiver what it carries.
  return PemoApi::sendMessage(message);
}

int32_t PemoApiInterface::responseToGetMessageFromPemo(const std::shared_ptr<PemoApiMessage>& message) {
  return PemoApi::sendMessage(message);
}

int32_t PemoApiInterface::responseToShowMessageFromPemo(const std::shared_ptr<PemoApiMessage>& message) {
  return PemoApi::sendMessage(message);
}

bool PemoApiInterface::handleOpenURL(const std::optional<ns::URL>& url,
                                     const std::shared_ptr<PemoApiInterfaceDelegate>& delegate) {
  // A URL that PemoApi cannot turn into a message is not handled.
  const auto message = PemoApi::handleOpenURL(url);
  if (!message) return false;
  switch (message->type()) {
    // Requests from Pemo go to the delegate. Responses and shares arriving on the URL are
    // forwarded and count as handled whatever the send returns. A response message counts as
    // handled only when its object is a result object.
    case kPemoApiMessageTypeView:
      showMessageRequestFromPemo(message->object(), delegate);
      return true;
    case kPemoApiMessageTypeViewResponse:
      responseToShowMessageFromPemo(message);
      return true;
    case kPemoApiMessageTypePick:
      getMessageRequestFromPemo(delegate);
      return true;
    case kPemoApiMessageTypePickResponse:
      responseToGetMessageFromPemo(message);
      return true;
    case kPemoApiMessageTypeShareToPemo:
      SendMessageToPemoRequest(message);
      return true;
    case kPemoApiMessageTypeResponse:
      return responseToSendMessageToPemo(message->object(), delegate);
    default:
      return false;
  }
}

void PemoApiInterface::getMessageRequestFromPemo(const std::shared_ptr<PemoApiInterfaceDelegate>& delegate) {
  if (delegate) delegate->onReq(GetMessageFromPemoReq::req());
}

void PemoApiInterface::showMessageRequestFromPemo(const std::shared_ptr<PemoApiObject>& object,
                                                  const std::shared_ptr<PemoApiInterfaceDelegate>& delegate) {
  if (delegate) delegate->onReq(ShowMessageFromPemoReq::reqWithContent(object));
}

bool PemoApiInterface::responseToSendMessageToPemo(const std::shared_ptr<PemoApiObject>& object,
                                                   const std::shared_ptr<PemoApiInterfaceDelegate>& delegate) {
  // Only a PemoApiResultObject is accepted. It counts as handled even when there is no delegate to
  // tell.
  if (!object || !object->isMemberOf(PemoApiResultObject::staticClass())) return false;
  const auto& result = static_cast<const PemoApiResultObject&>(*object);
  if (delegate) {
    delegate->onResp(SendMessageToPemoResp::respWithResult(result.error(), result.errorDescription(), result.extendInfo()));
  }
  return true;
}

bool PemoApiInterface::isPemoInstalled() { return PemoApi::isPemoInstalled(); }
bool PemoApiInterface::isPemoSupportApi() { return PemoApi::isPemoSupportApi(); }
bool PemoApiInterface::openPemo() { return PemoApi::openPemoApp(); }
std::string PemoApiInterface::getPemoInstallUrl() { return PemoApi::getPemoInstallURL(); }

void PemoApiInterface::getPemoUinOnlineStatues(std::vector<std::string> uins,
                                               const std::weak_ptr<PemoApiInterfaceDelegate>& delegate) {
  // The delegate is passed on as a weak reference, so this call does not keep it alive.
  PemoApi::getPemoUinOnlineStatues(std::move(uins), delegate);
}
