#include "src/sdk/pemo/share/pemo_api_object.h"

NS_DEFINE_CLASS(PemoApiObject, ns::Object)
NS_DEFINE_CLASS(PemoApiTextObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiURLObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiNewsObject, PemoApiURLObject)
NS_DEFINE_CLASS(PemoApiAudioObject, PemoApiURLObject)
NS_DEFINE_CLASS(PemoApiVideoObject, PemoApiURLObject)
NS_DEFINE_CLASS(PemoApiExtendObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiImageObject, PemoApiExtendObject)
NS_DEFINE_CLASS(PemoApiPayObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiWPAObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiMessage, ns::Object)
NS_DEFINE_CLASS(SendMessageToPemoReq, ns::Object)

std::shared_ptr<PemoApiMessage> PemoApiMessage::messageWithObject(std::shared_ptr<PemoApiObject> object, uint32_t type) {
  auto message = std::make_shared<PemoApiMessage>();
  message->setObject(std::move(object));
  message->setType(type);
  return message;
}
