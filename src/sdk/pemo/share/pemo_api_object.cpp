/*
 * Builds the share content objects and messages through small factory functions and converts them
 * to and from stored forms. The common-content object reads and writes a dictionary keyed
 * textArray, pictureArray, layoutType and previewimageData. That is the same layout getObjectByUrl
 * hands it from the large data. PemoApiMessage encodes a version, its type and an archive of its
 * object through PemoApiObjectCoderImpl, and reads them back only when the version is positive.
 */
#include "src/sdk/pemo/share/pemo_api_object.h"

#include "platform/foundation/number_value.h"
#include "src/sdk/pemo/share/pemo_api_coder.h"

// Registers each class with its base: news, audio and video derive from the URL object and image
// from the extend object; only PemoApiMessage is declared codable.
NS_DEFINE_CLASS(PemoApiObject, ns::Object)
NS_DEFINE_CLASS(PemoApiTextObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiURLObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiNewsObject, PemoApiURLObject)
NS_DEFINE_CLASS(PemoApiAudioObject, PemoApiURLObject)
NS_DEFINE_CLASS(PemoApiVideoObject, PemoApiURLObject)
NS_DEFINE_CLASS(PemoApiExtendObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiImageObject, PemoApiExtendObject)
NS_DEFINE_CLASS(PemoApiResultObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiCommonContentObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiPayObject, PemoApiObject)
NS_DEFINE_CLASS(PemoApiWPAObject, PemoApiObject)
NS_DEFINE_CODABLE_CLASS(PemoApiMessage, ns::Object)

std::shared_ptr<PemoApiTextObject> PemoApiTextObject::objectWithText(std::optional<std::string> text) {
  auto object = std::make_shared<PemoApiTextObject>();
  object->setText(std::move(text));
  return object;
}

std::shared_ptr<PemoApiPayObject> PemoApiPayObject::objectWithOrderNo(std::optional<std::string> orderNo) {
  auto object = std::make_shared<PemoApiPayObject>();
  object->setOrderNo(std::move(orderNo));
  return object;
}

std::shared_ptr<PemoApiWPAObject> PemoApiWPAObject::objectWithUin(std::optional<std::string> uin) {
  auto object = std::make_shared<PemoApiWPAObject>();
  object->setUin(std::move(uin));
  return object;
}

namespace {

constexpr const char* kTextArray = "textArray";
constexpr const char* kPictureArray = "pictureArray";
constexpr const char* kLayoutType = "layoutType";
constexpr const char* kObjectPreviewImageData = "previewimageData";

// Turns the typed lists back into ns::Array for toDictionary.
ns::Array asArray(const std::vector<std::string>& texts) { return ns::Array(texts.begin(), texts.end()); }
ns::Array asArray(const std::vector<ns::Data>& bytes) { return ns::Array(bytes.begin(), bytes.end()); }

// A list whose every element reads through read; none when the entry is absent, false when it is
// of another kind.
template <typename T, typename Read>
bool readList(const ns::Value& entry, std::optional<std::vector<T>>& out, Read read) {
  // An absent entry leaves out untouched and counts as success.
  if (entry.isNil()) return true;
  const ns::Array* list = entry.asArray();
  if (!list) return false;
  std::vector<T> values;
  for (const ns::Value& element : *list) {
    const T* value = read(element);
    // One element of the wrong kind fails the whole list: ["a", 3] as textArray makes
    // objectWithDictionary give none.
    if (!value) return false;
    values.push_back(*value);
  }
  // out is set only after every element has been read, so a failure never leaves a partial list.
  out = std::move(values);
  return true;
}

}  // namespace

std::shared_ptr<PemoApiCommonContentObject> PemoApiCommonContentObject::objectWithLayoutType(
    uint32_t layoutType, std::optional<std::vector<std::string>> textArray,
    std::optional<std::vector<ns::Data>> pictureArray, std::optional<ns::Data> previewImageData) {
  auto object = std::make_shared<PemoApiCommonContentObject>();
  object->setLayoutType(layoutType);
  object->setTextArray(std::move(textArray));
  object->setPictureDataArray(std::move(pictureArray));
  object->setPreviewImageData(std::move(previewImageData));
  return object;
}

std::shared_ptr<PemoApiCommonContentObject> PemoApiCommonContentObject::objectWithDictionary(
    const ns::Value& value) {
  const ns::Dictionary* dictionary = value.asDictionary();
  if (!dictionary) return nullptr;
  const ns::Value texts = dictionary->get(kTextArray);
  const ns::Value pictures = dictionary->get(kPictureArray);
  // At least one list must be present; a dictionary with only layoutType or a preview gives none.
  if (texts.isNil() && pictures.isNil()) return nullptr;
  auto object = std::make_shared<PemoApiCommonContentObject>();
  if (!readList<std::string>(texts, object->textArray_, [](const ns::Value& v) { return v.asString(); }) ||
      !readList<ns::Data>(pictures, object->pictureDataArray_, [](const ns::Value& v) { return v.asData(); })) {
    return nullptr;
  }
  // Whatever ns::intValue makes of the entry is narrowed to 32 bits.
  object->layoutType_ = static_cast<uint32_t>(ns::intValue(dictionary->get(kLayoutType)));
  const ns::Value preview = dictionary->get(kObjectPreviewImageData);
  // Unlike the lists, a preview of the wrong kind is dropped without failing the object.
  if (const ns::Data* bytes = preview.asData()) object->previewImageData_ = *bytes;
  return object;
}

ns::Dictionary PemoApiCommonContentObject::toDictionary() const {
  ns::Dictionary dictionary;
  if (textArray_) dictionary.set(kTextArray, asArray(*textArray_));
  if (pictureDataArray_) dictionary.set(kPictureArray, asArray(*pictureDataArray_));
  // layoutType is always written and the optional parts only when set, so an object with neither
  // list writes a dictionary that objectWithDictionary rejects.
  dictionary.set(kLayoutType, static_cast<uint64_t>(layoutType_));
  if (previewImageData_) dictionary.set(kObjectPreviewImageData, *previewImageData_);
  return dictionary;
}

std::shared_ptr<PemoApiMessage> PemoApiMessage::messageWithObject(std::shared_ptr<PemoApiObject> object, uint32_t type) {
  auto message = std::make_shared<PemoApiMessage>();
  message->setObject(std::move(object));
  message->setType(type);
  return message;
}

std::shared_ptr<PemoApiMessage> PemoApiMessage::messageWithObject(std::shared_ptr<PemoApiObject> object) {
  // Without a type, the message is a share to Pemo.
  return messageWithObject(std::move(object), kPemoApiMessageTypeShareToPemo);
}

void PemoApiMessage::encodeWithCoder(ns::KeyedArchiver& coder) const {
  // A positive version is what initWithCoder needs before it reads the rest.
  coder.encodeInt32(1, "ApiVersion");
  coder.encodeInt64(type_, "type");
  // The object key is written only when the archive succeeds, so a message may encode without it.
  if (auto archive = PemoApiObjectCoderImpl::archive(object_)) coder.encodeObject(*archive, "object");
}

bool PemoApiMessage::initWithCoder(ns::KeyedUnarchiver& coder) {
  // A version of 0 or below leaves type and object as they were and still reports success.
  if (coder.decodeInt32ForKey("ApiVersion") <= 0) return true;
  // Stored as 64 bits and narrowed back to the 32-bit type.
  type_ = static_cast<uint32_t>(coder.decodeInt64ForKey("type"));
  // The object is replaced only when archive data is present under the key.
  if (auto archive = pemo_coding::data(coder, "object")) object_ = PemoApiObjectCoderImpl::unarchive(*archive);
  return true;
}
