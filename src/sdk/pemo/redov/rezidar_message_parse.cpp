/*
 * Turns an incoming URL back into the message another application left on the general pasteboard.
 * carriedBy checks the URL's scheme against the application's own "rezidarApiIdentifier" URL
 * schemes, then checks the host and path. Only then does takeMessage read the data named by the
 * query's pasteboard type, strip that type from the pasteboard, and hand the bytes to
 * unarchiveMessage. The exchangeClasses list serves both as the unarchiver's allowed classes and
 * as the lookup the delegate callback uses to map unknown archived class names.
 */
#include "src/sdk/pemo/redov/rezidar_message_parse.h"

#include <algorithm>

#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/redov/rezidar_api_object.h"
#include "src/sdk/pemo/redov/rezidar_api_util.h"
#include "src/sdk/pemo/redov/rezidar_message_obj.h"
#include "src/sdk/pemo/redov/rezidar_message_pack.h"

namespace {

enum class Carried { Nothing, Request, Response };

// What an exchange URL carries, from its decoded parts.
Carried carriedBy(const RezidarUrlDecoder& decoder) {
  // A URL with no scheme or with another host is rejected before the bundle is read.
  if (!decoder.scheme() || decoder.host() != kRezidarApiReqFromRezidarApp) return Carried::Nothing;
  const ns::Value schemes = RezidarApiUtil::scheme(kRezidarApiSchemeIdenfiter);
  const ns::Array* list = schemes.asArray();
  // The scheme must appear as a string in the CFBundleURLSchemes array; an absent or non-array
  // value rejects every URL.
  if (!list || std::find(list->begin(), list->end(), ns::Value(*decoder.scheme())) == list->end()) {
    return Carried::Nothing;
  }
  if (decoder.path() == kRezidarReqContent) return Carried::Request;
  if (decoder.path() == kRezidarRespContent) return Carried::Response;
  return Carried::Nothing;
}

// Reads the message under the URL's pasteboard type and clears that type, so a message is read
// once.
std::shared_ptr<ns::Object> takeMessage(const RezidarUrlDecoder& decoder) {
  // Only the type is taken from the query; the pasteboard name it also carries is not consulted,
  // because the general pasteboard is always used.
  const ns::Value type = decoder.queryItem().get(kPastboardType);
  if (!type.isString()) return nullptr;
  const auto board = ui::Pasteboard::generalPasteboard();
  const std::optional<ns::Data> data = board->dataForPasteboardType(type.stringValue());
  // No data under the type means nothing is cleared and no message is returned.
  if (!data) return nullptr;
  std::vector<ui::PasteboardItem> rest;
  // Each item loses the type, and items left empty are dropped, so other content survives. For
  // example, items {T, text} and {T} become just {text}.
  for (ui::PasteboardItem item : board->items()) {
    item.remove(type.stringValue());
    if (!item.empty()) rest.push_back(std::move(item));
  }
  // The pasteboard is cleared before unarchiving, so even data that fails to decode is consumed.
  board->setItems(rest);
  return RezidarMessageParse::unarchiveMessage(*data);
}

}  // namespace

const std::vector<const ns::Class*>& RezidarMessageParse::exchangeClasses() {
  // The list is built once, on first use; its order does not matter because it is only searched.
  static const std::vector<const ns::Class*> classes{
      &RezidarApiReq::staticClass(),
      &RezidarApiResp::staticClass(),
      &RezidarBaseMessageObj::staticClass(),
      &RezidarTextMessageObjV1::staticClass(),
      &RezidarImageMessageObjV1::staticClass(),
      &RezidarAudioMessageObjV1::staticClass(),
      &RezidarVideoMessageV1::staticClass(),
      &RezidarImageAndVideoMessageObjV1::staticClass(),
  };
  return classes;
}

std::shared_ptr<ns::Object> RezidarMessageParse::parseRezidarMessage(const std::string& url) {
  const auto decoder = RezidarUrlDecoder::decoderWithUrl(url);
  if (!decoder) return nullptr;
  switch (carriedBy(*decoder)) {
    case Carried::Request: return getReqFromUrl(*decoder);
    case Carried::Response: return getRespFromUrl(*decoder);
    case Carried::Nothing: break;
  }
  return nullptr;
}

bool RezidarMessageParse::isExchangeURL(const std::string& url) {
  const auto decoder = RezidarUrlDecoder::decoderWithUrl(url);
  return decoder && carriedBy(*decoder) != Carried::Nothing;
}

std::shared_ptr<ns::Object> RezidarMessageParse::getReqFromUrl(const RezidarUrlDecoder& decoder) {
  return takeMessage(decoder);
}

std::shared_ptr<ns::Object> RezidarMessageParse::getRespFromUrl(const RezidarUrlDecoder& decoder) {
  return takeMessage(decoder);
}

std::shared_ptr<ns::Object> RezidarMessageParse::unarchiveMessage(const ns::Data& data) {
  // A fresh delegate is made per call; it holds no state, so its callback consults only
  // exchangeClasses.
  auto delegate = std::make_shared<RezidarMessageParse>();
  ns::KeyedUnarchiver unarchiver(data);
  unarchiver.setAllowedClasses(exchangeClasses());
  unarchiver.setDelegate(delegate);
  const ns::Value message = unarchiver.decodeObjectForKey(kRezidarMessageArchiveKey);
  // A failed archive yields nullptr rather than a partly decoded object.
  if (unarchiver.failed()) return nullptr;
  const auto* object = message.asObject();
  // A value under the key that is not an object also yields nullptr.
  return object ? *object : nullptr;
}

const ns::Class* RezidarMessageParse::cannotDecodeObjectOfClassName(ns::KeyedUnarchiver&, const std::string&,
                                                                    const std::vector<std::string>& classNames) {
  // Names come most derived first, so the closest exchange class wins. For example, the chain [X,
  // RezidarTextMessageObjV1, RezidarBaseMessageObj], where X is unknown, decodes as the text
  // class.
  for (const std::string& name : classNames) {
    const ns::Class* cls = ns::Class::named(name);
    if (cls && std::find(exchangeClasses().begin(), exchangeClasses().end(), cls) != exchangeClasses().end()) {
      return cls;
    }
  }
  return nullptr;
}
