// The share dictionary: what the script learns of a message shared to Pemo or REdov. Binary
// payloads stay native, in the data store, and only their key travels.
#include "src/sdk/pemo/bridge/rezidar_data_mgr.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"

namespace {

// Each Data becomes one array element, in order; an empty vector gives an empty array.
ns::Value dataArray(const std::vector<ns::Data>& array) {
  ns::Array values;
  for (const auto& data : array) values.emplace_back(data);
  return values;
}

// The absolute string, or "" for a missing URL.
std::string absolute(const std::optional<ns::URL>& url) { return url ? url->absoluteString() : ""; }

}  // namespace

ns::Dictionary VAVIRUJSBridge::shareDictionary(const PemoApiMessage& message) {
  const PemoApiObject* object = message.object().get();
  const auto* urlObject = dynamic_cast<const PemoApiURLObject*>(object);

  std::string imageUrl;
  std::optional<ns::URL> flashURL;
  ns::Dictionary payload;
  // dynamic_cast also matches subclasses, so audio and video objects take this branch and add
  // their flash URL.
  if (urlObject) {
    for (size_t i = 0; i < urlObject->imageUrlArray().size(); ++i) {
      // Image URLs are joined with commas, e.g. {"a","b"} gives "a,b". The preview image URL is
      // used only when the joined text is empty.
      imageUrl += (i ? "," : "") + urlObject->imageUrlArray()[i];
    }
    if (imageUrl.empty()) imageUrl = absolute(urlObject->previewImageURL());
    if (auto* audio = dynamic_cast<const PemoApiAudioObject*>(object)) flashURL = audio->flashURL();
    if (auto* video = dynamic_cast<const PemoApiVideoObject*>(object)) flashURL = video->flashURL();
    if (urlObject->previewImageData()) payload.set("previewimagedata", *urlObject->previewImageData());
    if (urlObject->imageDataArray()) payload.set("image_data_list", dataArray(*urlObject->imageDataArray()));
  } else if (object && (object->isMemberOf(PemoApiImageObject::staticClass()) ||
                        object->isMemberOf(PemoApiExtendObject::staticClass()))) {
    // Exact image or extend objects add their preview image, file data and image list to the
    // payload.
    const auto* extend = static_cast<const PemoApiExtendObject*>(object);
    if (extend->previewImageData()) payload.set("previewimagedata", *extend->previewImageData());
    if (extend->data()) payload.set("file_data", *extend->data());
    if (extend->imageDataArray()) payload.set("image_data_list", dataArray(*extend->imageDataArray()));
  }

  // Absent texts go as "": the dictionary cannot carry an absent value.
  const auto* text = object && object->isMemberOf(PemoApiTextObject::staticClass())
                         ? static_cast<const PemoApiTextObject*>(object)
                         : nullptr;
  const auto* pay = dynamic_cast<const PemoApiPayObject*>(object);
  const auto* wpa = dynamic_cast<const PemoApiWPAObject*>(object);
  // shareType is the number 1 for a share to REdov and 0 otherwise; each other entry is text, e.g.
  // message type 5 gives "5".
  ns::Dictionary dictionary{
      {"object_title", object ? object->title().value_or("") : ""},
      {"object_description", object ? object->description() : ""},
      {"app_name", PemoApiDatastore::instance()->appName().value_or("")},
      {"message_type", std::to_string(message.type())},
      {"object_type", object ? object->className() : ""},
      {"text_data", text ? text->text().value_or("") : ""},
      {"object_imageUrl", imageUrl},
      {"object_targetUrl", urlObject ? absolute(urlObject->url()) : ""},
      {"flash_url", absolute(flashURL)},
      {"isUrlObject", urlObject ? "YES" : "NO"},
      {"platform", "ios"},
      {"order_no", pay ? pay->OrderNo().value_or("") : ""},
      {"uin", wpa ? wpa->uin().value_or("") : ""},
      {"shareType", message.type() == kPemoApiMessageTypeShareToREdov ? 1 : 0},
  };
  // Binary data is stored only when there is some. key_ImageDataArray is set only when the data
  // store answers a key, so the script may get no key.
  if (!payload.empty()) {
    if (auto key = RezidarDataMgr::getInstance()->addObjectInDataMgr(ns::Value(std::move(payload)))) {
      dictionary.set("key_ImageDataArray", *key);
    }
  }
  // cflag is set last, as text, and is "0" without an object.
  dictionary.set("cflag", std::to_string(object ? object->cflag() : 0));
  return dictionary;
}
