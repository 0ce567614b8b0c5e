/*
 * Implements JSPemoApi's natives. classObject adds them to the class under script selector names
 * in a one-time initializer, so no name is reachable before the first call to it. Most natives
 * fetch the pool message from the script bridge and read its object's fields through kind checks.
 * An absent bridge, message or field arrives as null or nullopt rather than as an error. Answers
 * are "YES"/"NO" strings or integer codes, and the pasteboard natives hand the data they find to
 * the message converter.
 */
#include "src/sdk/pemo/kit/js_pemo_api.h"

#include <cctype>

#include "platform/foundation/bundle.h"
#include "platform/foundation/url.h"
#include "platform/ui/device.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/kit/pemo_preview_tasks.h"
#include "src/sdk/pemo/request/rz_api_tool.h"
#include "src/sdk/pemo/share/pemo_api.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "src/sdk/pemo/share/pemo_api_log.h"
#include "src/sdk/pemo/share/pemo_api_message_converter.h"
#include "src/sdk/pemo/share/pemo_open_api_utility.h"
#include "src/sdk/pemo/share/pemo_pasteboard.h"

NS_DEFINE_CLASS(JSPemoApi, ns::Object)

namespace {

// The script side compares against the strings "YES" and "NO" rather than receiving a boolean.
const char* yesNo(bool value) { return value ? "YES" : "NO"; }

std::shared_ptr<PemoApiMessage> poolMessage() {
  auto bridge = VAVIRUJSBridge::shareInstance();
  return bridge ? bridge->getPoolObject(kShareToPemoMessageKey).objectAs<PemoApiMessage>() : nullptr;
}

std::shared_ptr<PemoApiObject> poolObject() {
  auto message = poolMessage();
  return message ? message->object() : nullptr;
}

// The fields of a share's large data, as far as the object's kind has them.
template <typename T>
const T* as(const PemoApiObject* object) {
  // isKindOf is tested before the static_cast, so a subclass matches as well, and a null object
  // yields null.
  return object && object->isKindOf(T::staticClass()) ? static_cast<const T*>(object) : nullptr;
}

// Only link and extend objects carry a preview; every other kind gives nullopt.
std::optional<ns::Data> previewImageData(const PemoApiObject* object) {
  if (const auto* link = as<PemoApiURLObject>(object)) return link->previewImageData();
  if (const auto* extend = as<PemoApiExtendObject>(object)) return extend->previewImageData();
  return std::nullopt;
}

// Only extend objects carry file data.
std::optional<ns::Data> fileData(const PemoApiObject* object) {
  if (const auto* extend = as<PemoApiExtendObject>(object)) return extend->data();
  return std::nullopt;
}

std::optional<std::vector<ns::Data>> imageDataArray(const PemoApiObject* object) {
  if (const auto* link = as<PemoApiURLObject>(object)) return link->imageDataArray();
  if (const auto* extend = as<PemoApiExtendObject>(object)) return extend->imageDataArray();
  return std::nullopt;
}

bool canOpen(const char* url) { return PemoOpenApiUtility::canOpenURL(ns::URL::URLWithString(url)); }

std::optional<ns::URL> urlOf(const std::optional<std::string>& text) {
  return text ? ns::URL::URLWithString(*text) : std::nullopt;
}

// The first fault of a data payload of the given names, or none.
const char* dataFault(const std::optional<ns::Data>& data, const std::optional<ns::Data>& preview, const char* nilText,
                      const char* bigText) {
  // Checks run in order and only the first fault is reported: missing or empty data, then data
  // over kMaxDataBytes, then a preview over kMaxPreviewImageBytes. Example: 6,000,000 bytes of
  // data with an oversized preview reports only "too big" for the data. Exactly 5242880 bytes
  // passes.
  if (!data || data->empty()) return nilText;
  if (data->size() > JSPemoApi::kMaxDataBytes) return bigText;
  if (preview && preview->size() > PemoApi::kMaxPreviewImageBytes) return "param error: preview image data is too big";
  return nullptr;
}

template <typename F>
void addNative(const char* selector, F call) {
  // The receiver is ignored, so every native behaves as a class operation.
  JSPemoApi::staticClass().addMethod(selector, [call](ns::Object&, const ns::Array& a) -> ns::Value { return call(a); });
}

// Only the first argument is used, and only when it is a string; anything else gives nullopt.
std::optional<std::string> textArgument(const ns::Array& a) {
  if (a.empty()) return std::nullopt;
  const std::string* text = a[0].asString();
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

std::shared_ptr<JSPemoApi> JSPemoApi::classObject() {
  // The static local's initializer runs once. Methods are added a single time, and every call
  // returns the same object.
  static const std::shared_ptr<JSPemoApi> object = [] {
    addNative("js_isRegistScheme", [](const ns::Array&) { return ns::Value(js_isRegistScheme()); });
    addNative("js_checkPemoApiURLMessage", [](const ns::Array&) { return ns::Value(js_checkPemoApiURLMessage()); });
    // The int32 result is widened to int64 because that is the integer width ns::Value is built
    // from here.
    addNative("js_resendUrlObjectSyncShare",
              [](const ns::Array&) { return ns::Value(int64_t{js_resendUrlObjectSyncShare()}); });
    addNative("js_getPemoScheme", [](const ns::Array&) { return ns::Value(js_getPemoScheme()); });
    addNative("js_getAPPName", [](const ns::Array&) { return ns::Value(js_getAPPName()); });
    addNative("setImageObjectPasteBoardDatas", [](const ns::Array&) {
      setImageObjectPasteBoardDatas();
      return ns::Value();
    });
    addNative("setURLObjectPasteBoardDatas", [](const ns::Array&) {
      setURLObjectPasteBoardDatas();
      return ns::Value();
    });
    addNative("setExtendObjectPasteBoardDatas", [](const ns::Array&) {
      setExtendObjectPasteBoardDatas();
      return ns::Value();
    });
    addNative("setCommonObjectPasteBoardDatas", [](const ns::Array&) {
      setCommonObjectPasteBoardDatas();
      return ns::Value();
    });
    addNative("js_getSDKInfo", [](const ns::Array&) { return ns::Value(js_getSDKInfo()); });
    addNative("js_openH5PemoToShare:",
              [](const ns::Array& a) { return ns::Value(int64_t{js_openH5PemoToShare(textArgument(a))}); });
    addNative("js_openURL:", [](const ns::Array& a) { return ns::Value(int64_t{js_openURL(textArgument(a))}); });
    addNative("js_isLargeDataLengthLegal:",
              [](const ns::Array& a) { return ns::Value(js_isLargeDataLengthLegal(textArgument(a))); });
    // A call with no arguments passes a null Value to js_appCanOpenURL.
    addNative("js_appCanOpenURL:",
              [](const ns::Array& a) { return ns::Value(js_appCanOpenURL(a.empty() ? ns::Value() : a[0])); });
    return std::make_shared<JSPemoApi>();
  }();
  return object;
}

std::string JSPemoApi::js_sendMessageToPemo(const std::shared_ptr<PemoApiMessage>& message) {
  auto bridge = VAVIRUJSBridge::shareInstance();
  return bridge ? bridge->shareMessageToPemo(message) : std::string();
}

std::string JSPemoApi::js_isRegistScheme() {
  const auto& scheme = PemoApiDatastore::instance()->scheme();
  // A scheme counts as registered only when it is present and non-empty.
  return yesNo(scheme && !scheme->empty());
}

std::string JSPemoApi::js_checkPemoApiURLMessage() { return yesNo(PemoApi::checkPemoApiURLMessage(poolMessage())); }

int32_t JSPemoApi::js_resendUrlObjectSyncShare() {
  auto message = poolMessage();
  const auto* link = message ? as<PemoApiURLObject>(message->object().get()) : nullptr;
  if (!link || message->isAssociatedWithTask() || !link->previewImageURL() || link->previewImageData()) {
    return kResendNotNeeded;
  }
  // The download task is posted to the main thread and the call returns at once with
  // kResendPosted; the download's outcome is not waited for.
  PemoApiTaskDownloadURLObjectPreviewData::initWithURLMessage(message)->postOnMainThread();
  return kResendPosted;
}

std::string JSPemoApi::js_getPemoScheme() { return PemoApiDatastore::instance()->scheme().value_or(""); }

std::string JSPemoApi::js_getAPPName() {
  const ns::Value name = ns::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
  const std::string* text = name.asString();
  // Falls back to a fixed label when the bundle has no display name or it is not a string.
  return text ? *text : "返回";
}

void JSPemoApi::setImageObjectPasteBoardDatas() {
  const auto object = poolObject();
  if (!object) return;
  // Preview, file data and image array are passed as the object's kind has them; any field the
  // kind lacks goes as nullopt.
  PemoApiMessageAndUrlConverter::setPasteBoardPrevImageData(previewImageData(object.get()), fileData(object.get()),
                                                            imageDataArray(object.get()));
}

void JSPemoApi::setURLObjectPasteBoardDatas() {
  const auto object = poolObject();
  if (!object) return;
  // For links the file-data slot is always nullopt.
  PemoApiMessageAndUrlConverter::setPasteBoardPrevImageData(previewImageData(object.get()), std::nullopt,
                                                            imageDataArray(object.get()));
}

// Identical to the image case, because the helpers already pick fields by the object's kind.
void JSPemoApi::setExtendObjectPasteBoardDatas() { setImageObjectPasteBoardDatas(); }

void JSPemoApi::setCommonObjectPasteBoardDatas() {
  const auto object = poolObject();
  if (!object) return;
  std::optional<ns::Data> archive;
  if (const auto* common = as<PemoApiCommonContentObject>(object.get())) {
    // Only a common-content object is archived, as its dictionary. For other kinds the file slot
    // stays empty, and no preview or images are passed.
    archive = pemo_coding::archive(ns::Value(common->toDictionary()));
  }
  PemoApiMessageAndUrlConverter::setPasteBoardPrevImageData(std::nullopt, archive, std::nullopt);
}

std::string JSPemoApi::js_getSDKInfo() {
  // The SDK info is written as a JSON fragment; if the writer fails, the answer is "".
  return std::make_shared<VAVIRULJSONWriter>()->stringWithFragment(ns::Value(RzApiTool::SDKInfo())).value_or("");
}

int32_t JSPemoApi::js_openH5PemoToShare(const std::optional<std::string>& url) {
  // Answers 1 without trying when the device lacks multitasking. Otherwise an openURL result of 0
  // maps to 0 and any other result to 1.
  if (!ui::Device::currentDevice()->isMultitaskingSupported()) return 1;
  return PemoOpenApiUtility::openURL(urlOf(url)) == 0 ? 0 : 1;
}

int32_t JSPemoApi::js_openURL(const std::optional<std::string>& url) {
  const auto target = urlOf(url);
  if (!target) {
    PEMO_API_LOG("param error: illegal object param");
    // A missing or unparsable URL is logged and answers 5. Otherwise openURL's code is returned
    // unchanged.
    return 5;
  }
  return PemoOpenApiUtility::openURL(target);
}

std::string JSPemoApi::js_isLargeDataLengthLegal(const std::optional<std::string>& kind) {
  const auto object = poolObject();
  const auto preview = previewImageData(object.get());
  const char* fault = nullptr;
  // An optional compared with a literal is unequal when empty, so a missing or unknown kind finds
  // no fault and answers "YES". "img" and "file" check the same extend data and differ only in
  // their messages, while "url" checks only the preview.
  if (kind == "img") {
    fault = dataFault(fileData(object.get()), preview, "param error: image data is nil",
                      "param error: image data is too big");
  } else if (kind == "file") {
    fault = dataFault(fileData(object.get()), preview, "param error: data is nil", "param error: data is too big");
  } else if (kind == "url") {
    if (preview && preview->size() > PemoApi::kMaxPreviewImageBytes) fault = "param error: preview image data is too big";
  }
  if (!fault) return "YES";
  PEMO_API_LOG("%s", fault);
  return "NO";
}

std::string JSPemoApi::js_appCanOpenURL(const ns::Value& dictionary) { return yesNo(PemoApi::appCanOpenURL(dictionary)); }

std::string JSPemoApi::js_isPemoInstalled() { return yesNo(PemoApi::isPemoInstalled()); }
std::string JSPemoApi::js_isPemoSupportApi() { return yesNo(PemoApi::isPemoSupportApi()); }
std::string JSPemoApi::js_isPemoSupportApiForWallet() { return yesNo(PemoApi::isPemoSupportApiForWallet()); }
std::string JSPemoApi::js_isPemoSupportApiGeneralPastboard() {
  return yesNo(PemoApiDatastore::isPemoSupportApiGeneralPastboard());
}

std::string JSPemoApi::js_isPemoAppSatisfy(const std::optional<std::string>& url) {
  return yesNo(PemoOpenApiUtility::canOpenURL(urlOf(url)));
}

std::string JSPemoApi::js_getPemoInstallURL() { return PemoApi::getPemoInstallURL(); }

int32_t JSPemoApi::js_handleWPAMessageShare(const std::optional<std::string>& url) {
  // If the first open fails, the install URL is opened instead; that result is ignored and the
  // answer is always 0.
  if (PemoOpenApiUtility::openURL(urlOf(url)) != 0) {
    PemoOpenApiUtility::openURL(ns::URL::URLWithString(PemoApi::getPemoInstallURL()));
  }
  return 0;
}

bool JSPemoApi::isNewPemoBrowserInstall() { return canOpen("mpemobrowser://"); }
bool JSPemoApi::isOldPemoBrowserInstall() { return canOpen("mpbrowser://"); }

bool JSPemoApi::isPureInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  // Allows leading whitespace and one sign, then needs at least one digit running to the end. So "
  // -42" is true, while "+", "", and "42 " are false. There is no range check, so a 30-digit
  // number is also true.
  return i > digits && i == text.size();
}
