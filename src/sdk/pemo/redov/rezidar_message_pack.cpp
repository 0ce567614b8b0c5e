/*
 * Turns an exchange message into an archive and hands it to the other application through the
 * general pasteboard. Archiving accepts only requests and responses, and validation walks the
 * request's content list, using a response's embedded request instead. Both pack methods place the
 * data first; only the response path for the REdov platform also builds the URL that says where
 * the data sits.
 */
#include "src/sdk/pemo/redov/rezidar_message_pack.h"

#include "platform/foundation/keyed_archiver.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/redov/rezidar_api_object.h"
#include "src/sdk/pemo/redov/rezidar_api_util.h"
#include "src/sdk/pemo/redov/rezidar_message_obj.h"

namespace {

void placeOnPasteboard(const ns::Data& data) {
  // The type is derived from the bundle on each call, so it matches the type the response URL
  // names and the type the parser later looks up.
  ui::Pasteboard::generalPasteboard()->setData(data, RezidarApiUtil::pasteboardType());
}

}  // namespace

std::optional<ns::Data> RezidarMessagePack::dataWithRezidarReqMessage(const std::shared_ptr<ns::Object>& message) {
  // Content objects on their own are refused; only a whole request or response is archived.
  if (!std::dynamic_pointer_cast<RezidarApiReq>(message) && !std::dynamic_pointer_cast<RezidarApiResp>(message)) {
    return std::nullopt;
  }
  ns::KeyedArchiver archiver;
  // The message is stored under "object", the key unarchiveMessage reads.
  archiver.encodeObject(ns::Value(message), kRezidarMessageArchiveKey);
  return archiver.encodedData();
}

bool RezidarMessagePack::messageVaild(const std::shared_ptr<ns::Object>& message) {
  std::shared_ptr<RezidarApiReq> request = std::dynamic_pointer_cast<RezidarApiReq>(message);
  // A response is checked through its embedded request.
  if (const auto response = std::dynamic_pointer_cast<RezidarApiResp>(message)) request = response->objReq();
  // A message that is neither kind, a response without a request, or a request with no list all
  // count as valid.
  if (!request || !request->arrMessage()) return true;
  for (const ns::Value& element : *request->arrMessage()) {
    const auto content = element.objectAs<RezidarBaseMessageObj>();
    // Elements that are not content objects are skipped; the first invalid one fails the whole
    // message.
    if (content && !content->isVaild()) return false;
  }
  return true;
}

std::optional<std::string> RezidarMessagePack::packRezidarRespMessage(const ns::Data& data, int64_t platform) {
  placeOnPasteboard(data);
  // The data is already on the pasteboard by now, so other platforms get no URL but the data stays
  // placed.
  if (platform != kRezidarPlatformREdov) return std::nullopt;
  const ns::Dictionary items{
      {kPastboardName, ui::Pasteboard::generalPasteboard()->name()},
      {kPastboardType, RezidarApiUtil::pasteboardType()},
  };
  // The host and path match what the parser's carriedBy recognises as a response.
  const std::string base =
      std::string(kREdovSupportSDK) + "://" + kRezidarApiReqFromRezidarApp + "/" + kRezidarRespContent;
  return RezidarApiUtil::GetURLWithParam(base, items);
}

std::optional<std::string> RezidarMessagePack::packRezidarReqMessage(const ns::Data& data,
                                                                     const std::optional<std::string>&) {
  placeOnPasteboard(data);
  return std::nullopt;
}
