/*
 * Sends Sayo transfer objects through pasteboards and reads them back. To write one,
 * storeToDictionary flattens the object into a dictionary, which is archived into pasteboard items
 * with its userInfo, the sender app and the SDK version, on a pasteboard named from the transfer
 * type and identifier. To read one, objectFromPasteboardWithID scans those items, rebuilds the
 * object through a mapping callback and rejects it unless its objectID matches the one asked for.
 * Requests and responses differ in their transfer type, the field behind objectID and the keys
 * they add, and a response read back also recovers its request's userInfo.
 */
#include "src/sdk/sayo/sy_data_transfer_object.h"

#include <cctype>

#include "platform/foundation/utf16.h"
#include "platform/foundation/uuid.h"
#include "platform/security/digest.h"
#include "src/sdk/sayo/sayo_internal.h"
#include "src/sdk/sayo/sayo_sdk.h"

NS_DEFINE_CLASS(SYDataTransferObject, ns::Object)
NS_DEFINE_CLASS(SYBaseRequest, SYDataTransferObject)
NS_DEFINE_CLASS(SYBaseResponse, SYDataTransferObject)

using sayo_internal::archive;
using sayo_internal::stringFor;
using sayo_internal::unarchiveDictionary;

namespace {

// Forcing upper case keeps pasteboard names stable whatever case hexString gives, e.g. bytes 0xab
// 0x01 give "AB01". The unsigned char cast keeps toupper defined for every char value.
std::string upperHex(const ns::Data& bytes) {
  std::string hex = ns::hexString(bytes);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

// The "sdkVersion" item: text written by one side, read back as UTF-8 bytes by the other.
std::optional<std::string> versionText(const ns::Value& value) {
  if (const std::string* text = value.asString()) return *text;
  // Data is accepted only when its bytes are valid UTF-8, so a malformed item gives nullopt
  // instead of a broken version string.
  if (const ns::Data* bytes = value.asData()) {
    std::string text(bytes->begin(), bytes->end());
    if (ns::utf16::isValidUtf8(text)) return text;
  }
  return std::nullopt;
}

}  // namespace

// --- SYDataTransferObject.

std::string SYDataTransferObject::UUID() { return ns::UUID().UUIDString(); }

// Hashing gives a name of fixed length for any identifier, and an empty objectID still yields a
// name.
std::string SYDataTransferObject::pasteboardNameWithID(const std::string& transferType, const std::string& objectID) {
  return "sayosdk_" + transferType + "_" + upperHex(sec::md5(objectID));
}

std::string SYDataTransferObject::openSayoAppSchemeWithID(const std::string& transferType, const std::string& objectID) {
  // The id goes into the query as given; identifiers from UUID() hold only hex digits and hyphens.
  return "sayosdk://" + transferType + "?id=" + objectID + "&sdkversion=" + SayoSDK::kSDKVersion;
}

std::string SYDataTransferObject::open3rdAppSchemeWithID(const std::string& transferType, const std::string& objectID,
                                                         const std::string& appKey) {
  // The scheme is "sy" followed by the app key, so the receiving application is addressed by its
  // key.
  return "sy" + appKey + "://" + transferType + "?id=" + objectID + "&sdkversion=" + SayoSDK::kSDKVersion;
}

// Once userInfo_ holds a value the pasteboard is not read again. Otherwise the pasteboard is
// opened without being created, and items are searched from the last, so the newest userInfo item
// wins. A failed unarchive leaves nullopt, so the next call searches again.
const std::optional<ns::Dictionary>& SYDataTransferObject::userInfo() {
  if (userInfo_) return userInfo_;
  if (auto pasteboard = SayoSDK::pasteboardWithName(pasteboardName(), false)) {
    const auto items = pasteboard->items();
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
      if (const ns::Value* value = item->find("userInfo")) {
        userInfo_ = unarchiveDictionary(*value);
        break;
      }
    }
  }
  return userInfo_;
}

// The dictionary is archived only to test it. An archive that fails and one longer than
// kMaxUserInfoArchiveLength each give a message, and an absent userInfo passes.
std::optional<std::string> SYDataTransferObject::validateUserInfo() {
  const auto& info = userInfo();
  if (!info) return std::nullopt;
  auto data = archive(ns::Value(*info));
  if (!data) return "userInfo中的数据必须是可序列化的";
  if (data->size() > kMaxUserInfoArchiveLength) return "userInfo中的数据序列化后必须小于10M";
  return std::nullopt;
}

// The first message found wins, in this order: refusal, then userInfo, then the subclass's
// validate. With the base canBeSent and canBeReceived both false, a plain SYDataTransferObject is
// always refused.
std::optional<std::string> SYDataTransferObject::validateWhen(bool allowed, const char* refusal) {
  if (!allowed) return std::string(refusal) + " " + className();
  if (auto message = validateUserInfo()) return message;
  return validate();
}

std::optional<std::string> SYDataTransferObject::validateBeforeSend() {
  return validateWhen(canBeSent(), "不允许发送此种类型的数据");
}

std::optional<std::string> SYDataTransferObject::validateAfterReceive() {
  return validateWhen(canBeReceived(), "不允许接收此种类型的数据");
}

// Subclasses call this first, so "__class" holds the most derived className(), from which
// mappedObjectWithDictionary chooses the class when reading.
void SYDataTransferObject::storeToDictionary(ns::Dictionary& dictionary) const { dictionary.set("__class", className()); }

std::string SYDataTransferObject::pasteboardName() const {
  // A missing objectID becomes "" here and in the scheme and removal helpers, so they all address
  // the same pasteboard.
  return pasteboardNameWithID(transferType(), objectID().value_or(""));
}

// Items go in this order: transferObject, then userInfo, then app, then sdkVersion. The reader
// matches them by key, not position.
std::vector<ui::PasteboardItem> SYDataTransferObject::transferObjectsForPasteboard() {
  ns::Dictionary dictionary;
  storeToDictionary(dictionary);
  std::vector<ui::PasteboardItem> items;
  items.push_back(ns::Dictionary{{"transferObject", archive(ns::Value(dictionary)).value_or(ns::Data())}});
  // Calling userInfo() can load the userInfo of an earlier write to this pasteboard, which is then
  // written again.
  if (const auto& info = userInfo()) {
    // A userInfo that cannot be archived was refused before sending; an answer made here carries none.
    if (auto data = archive(ns::Value(*info))) items.push_back(ns::Dictionary{{"userInfo", *data}});
  }
  if (app_) {
    items.push_back(
        ns::Dictionary{{"app", archive(ns::Value(SayoSDK3rdApp::dictionaryWithApp(*app_))).value_or(ns::Data())}});
  }
  items.push_back(ns::Dictionary{{"sdkVersion", SayoSDK::kSDKVersion}});
  return items;
}

void SYDataTransferObject::writeToPasteboard() {
  // true creates the pasteboard when it is missing, and it is made persistent before the items are
  // set.
  auto pasteboard = SayoSDK::pasteboardWithName(pasteboardName(), true);
  pasteboard->setPersistent(true);
  pasteboard->setItems(transferObjectsForPasteboard());
}

std::string SYDataTransferObject::openSayoAppScheme() const {
  return openSayoAppSchemeWithID(transferType(), objectID().value_or(""));
}

std::string SYDataTransferObject::open3rdAppSchemeWithAppKey(const std::string& appKey) const {
  return open3rdAppSchemeWithID(transferType(), objectID().value_or(""), appKey);
}

void SYDataTransferObject::removeFromPasteboard() { removeFromPasteboardWithID(transferType(), objectID().value_or("")); }

// Removal goes by name alone; no object has to exist.
void SYDataTransferObject::removeFromPasteboardWithID(const std::string& transferType, const std::string& objectID) {
  SayoSDK::removePasteboardWithName(pasteboardNameWithID(transferType, objectID));
}

std::shared_ptr<SYDataTransferObject> SYDataTransferObject::objectFromPasteboardWithID(
    const std::string& transferType, const std::string& objectID,
    const std::function<std::shared_ptr<SYDataTransferObject>(const ns::Dictionary&)>& mapped) {
  // false means a missing pasteboard is not created, so nothing is found.
  auto pasteboard = SayoSDK::pasteboardWithName(pasteboardNameWithID(transferType, objectID), false);
  if (!pasteboard) return nullptr;
  std::shared_ptr<SYDataTransferObject> object;
  std::shared_ptr<SayoSDK3rdApp> app;
  std::optional<std::string> version;
  // Items are tested key by key. When several carry the same key, the last one wins, and an
  // undecodable later item clears an earlier good one.
  for (const auto& item : pasteboard->items()) {
    if (const ns::Value* value = item.find("transferObject")) {
      auto dictionary = unarchiveDictionary(*value);
      // mapped chooses the class and gives nullptr for a class name it does not know.
      object = dictionary ? mapped(*dictionary) : nullptr;
    } else if (const ns::Value* value = item.find("app")) {
      auto dictionary = unarchiveDictionary(*value);
      app = dictionary ? SayoSDK3rdApp::appWithDictionary(*dictionary) : nullptr;
    } else if (const ns::Value* value = item.find("sdkVersion")) {
      version = versionText(*value);
    }
  }
  // An object the kit cannot make stands for one with a fresh identifier, which never matches.
  if (!object || object->objectID() != objectID) return nullptr;
  // app and version are attached only after the identity check. A missing sdkVersion item leaves
  // nullopt, not the default version.
  object->setApp(std::move(app));
  object->setSdkVersion(std::move(version));
  return object;
}

// --- SYBaseRequest.

std::shared_ptr<SYBaseRequest> SYBaseRequest::objectFromPasteboardWithID(const std::string& objectID,
                                                                         const std::string& /*sdkVersion*/) {
  // Requests ignore the sdkVersion argument. The static cast relies on the request mapping
  // producing request classes.
  return std::static_pointer_cast<SYBaseRequest>(SYDataTransferObject::objectFromPasteboardWithID(
      "request", objectID, [](const ns::Dictionary& dictionary) { return mappedObjectWithDictionary(dictionary); }));
}

const ns::Class& SYBaseRequest::associateResponseClass() const { return SYBaseResponse::staticClass(); }

std::shared_ptr<SYBaseResponse> SYBaseRequest::makeAssociatedResponse(int statusCode) const {
  // When the class named by associateResponseClass does not create an SYBaseResponse, a plain base
  // response is used, so the result is never null.
  auto response = std::dynamic_pointer_cast<SYBaseResponse>(associateResponseClass().create());
  if (!response) response = SYBaseResponse::response();
  response->setStatusCode(statusCode);
  // The answer's requestID is this request's objectID, which lets a reader find the request's
  // pasteboard again.
  response->setRequestID(objectID());
  return response;
}

bool SYBaseRequest::canAssociateWithResponse(const SYBaseResponse& response) const {
  if (!response.isKindOf(associateResponseClass())) return false;
  // When either side lacks an app, the two match only if both lack one. Otherwise the apps are
  // compared with isEqual.
  if (!app() || !response.app()) return !app() && !response.app();
  return app()->isEqual(*response.app());
}

void SYBaseRequest::storeToDictionary(ns::Dictionary& dictionary) const {
  SYDataTransferObject::storeToDictionary(dictionary);
  sayo_internal::setIfPresent(dictionary, "requestID", requestID_);
}

void SYBaseRequest::loadFromDictionary(const ns::Dictionary& dictionary) {
  SYDataTransferObject::loadFromDictionary(dictionary);
  // This replaces the identifier the constructor generated with what the dictionary holds.
  requestID_ = stringFor(dictionary, "requestID");
}

// --- SYBaseResponse.

std::shared_ptr<SYBaseResponse> SYBaseResponse::objectFromPasteboardWithID(const std::string& objectID,
                                                                           const std::string& sdkVersion) {
  auto response = std::static_pointer_cast<SYBaseResponse>(SYDataTransferObject::objectFromPasteboardWithID(
      "response", objectID, [](const ns::Dictionary& dictionary) { return mappedObjectWithDictionary(dictionary); }));
  // A missing response, or one without a requestID, is returned as it is.
  if (!response || !response->requestID()) return response;
  const std::string requestID = *response->requestID();
  // The request's own pasteboard is tried first; calling userInfo() on the request loads it from
  // there.
  if (auto request = SYBaseRequest::objectFromPasteboardWithID(requestID, sdkVersion)) {
    response->setRequestUserInfo(request->userInfo());
  } else if (!SayoSDK::canAccessPrivatePasteboard()) {
    ns::Dictionary& cache = SayoSDK::requestUserInfoCache();
    const ns::Value cached = cache.get(requestID);
    // An absent or non-dictionary cache value gives nullopt.
    response->setRequestUserInfo(cached.isDictionary() ? std::optional<ns::Dictionary>(*cached.asDictionary())
                                                       : std::nullopt);
    cache.remove(requestID);
  }
  return response;
}

std::optional<std::string> SYBaseResponse::validateBeforeSend() {
  // Any nonzero statusCode skips every check, canBeSent included, so an error answer of any class
  // can be sent.
  return statusCode_ != 0 ? std::nullopt : SYDataTransferObject::validateBeforeSend();
}

std::optional<std::string> SYBaseResponse::validateAfterReceive() {
  return statusCode_ != 0 ? std::nullopt : SYDataTransferObject::validateAfterReceive();
}

void SYBaseResponse::storeToDictionary(ns::Dictionary& dictionary) const {
  SYDataTransferObject::storeToDictionary(dictionary);
  sayo_internal::setIfPresent(dictionary, "responseID", responseID_);
  sayo_internal::setIfPresent(dictionary, "requestID", requestID_);
  // statusCode is always written, including 0.
  dictionary.set("statusCode", statusCode_);
}

void SYBaseResponse::loadFromDictionary(const ns::Dictionary& dictionary) {
  SYDataTransferObject::loadFromDictionary(dictionary);
  responseID_ = stringFor(dictionary, "responseID");
  requestID_ = stringFor(dictionary, "requestID");
  statusCode_ = dictionary.get("statusCode").int32Value();
}

void SYBaseResponse::removeFromPasteboard() {
  SYDataTransferObject::removeFromPasteboard();
  // After the response's own pasteboard, the request's pasteboard is removed by requestID.
  if (requestID_) SYBaseRequest::removeFromPasteboardWithID(*requestID_);
}
