/*
 * Archives and restores the exchange's content objects and checks their size and content rules.
 * Each factory builds its object through withVersion, which stamps the kind's version number (text
 * 0, image 1, audio 2, video 3, image-or-video 4). Every subclass encodes and decodes the base's
 * version, name and expand info first, then its own keys. Validity is layered: each subclass
 * starts from the base's name check, and the image-or-video object defers to its two nested
 * objects, whose setters keep a picture and a video URL from both holding real content.
 */
#include "src/sdk/pemo/redov/rezidar_message_obj.h"

#include <utility>

#include "platform/foundation/utf16.h"
#include "platform/graphics/image.h"
#include "src/bean/qm_archive_text.h"

NS_DEFINE_CODABLE_CLASS(RezidarBaseMessageObj, ns::Object)
NS_DEFINE_CODABLE_CLASS(RezidarTextMessageObjV1, RezidarBaseMessageObj)
NS_DEFINE_CODABLE_CLASS(RezidarImageMessageObjV1, RezidarBaseMessageObj)
NS_DEFINE_CODABLE_CLASS(RezidarAudioMessageObjV1, RezidarBaseMessageObj)
NS_DEFINE_CODABLE_CLASS(RezidarVideoMessageV1, RezidarBaseMessageObj)
NS_DEFINE_CODABLE_CLASS(RezidarImageAndVideoMessageObjV1, RezidarBaseMessageObj)

namespace {

using qm_archive::decodeText;
using qm_archive::encodeText;

// These are the version numbers stamped by the factories. A decoded object instead keeps whatever
// "nVersion" the archive held.
constexpr int64_t kTextVersion = 0;
constexpr int64_t kImageVersion = 1;
constexpr int64_t kAudioVersion = 2;
constexpr int64_t kVideoVersion = 3;
constexpr int64_t kImageAndVideoVersion = 4;
// These are the values of the image object's nType that isVaild checks; any other type, including
// the default 0, skips both content checks.
constexpr int32_t kImageTypeByURL = 1;
constexpr int32_t kImageTypeByData = 2;

// A missing text fits. A present one is measured in UTF-16 units, so 1,048,576 units pass and
// 1,048,577 fail.
bool fits(const std::optional<std::string>& text, size_t limit = kRezidarMaxTextLength) {
  return !text || ns::utf16::length(*text) <= limit;
}

// A missing blob fits; a present one is measured in bytes against limit.
bool fits(const std::optional<ns::Data>& data, size_t limit = kRezidarMaxTextLength) {
  return !data || data->size() <= limit;
}

// Absent data is written as nil under key, so decodeData reads it back as nullopt.
void encodeData(ns::KeyedArchiver& coder, const std::optional<ns::Data>& data, std::string_view key) {
  coder.encodeObject(data ? ns::Value(*data) : ns::Value(), key);
}

// Anything but data under key reads as absent.
std::optional<ns::Data> decodeData(ns::KeyedUnarchiver& coder, std::string_view key) {
  const ns::Value value = coder.decodeObjectForKey(key);
  if (const ns::Data* data = value.asData()) return *data;
  return std::nullopt;
}

// The audio and video objects' shared rule: their texts and preview within 1 MB.
template <typename Media>
bool mediaFits(const Media& media) {
  // Every limit here is the 1 MB default, preview data included; only the image object's picture
  // data gets 10 MB.
  return fits(media.sUrl()) && fits(media.sImagePreviewUrl()) && fits(media.dataImagePreview()) &&
         fits(media.sDescription());
}

template <typename T>
std::shared_ptr<T> withVersion(int64_t version) {
  // Only the version is set; every other field keeps its default until the caller sets it.
  auto object = std::make_shared<T>();
  object->setNVersion(version);
  return object;
}

}  // namespace

bool rezidarIsImageData(const std::optional<ns::Data>& data) {
  // Both nullopt and data from which no image can be built answer false.
  return data && gfx::Image::imageWithData(*data) != nullptr;
}

// --- RezidarBaseMessageObj

std::shared_ptr<RezidarBaseMessageObj> RezidarBaseMessageObj::initWithVersion(int64_t version) {
  return withVersion<RezidarBaseMessageObj>(version);
}

// Only the name is checked; dictExpandInfo has no size limit.
bool RezidarBaseMessageObj::isVaild() const { return fits(sName_); }

void RezidarBaseMessageObj::encodeWithCoder(ns::KeyedArchiver& coder) const {
  // The base's three keys are written first; each subclass calls this before writing its own keys,
  // and initWithCoder reads the same keys back.
  coder.encodeInteger(nVersion_, "nVersion");
  encodeText(coder, sName_, "sName");
  coder.encodeObject(dictExpandInfo_ ? ns::Value(*dictExpandInfo_) : ns::Value(), "dictExpandInfo");
}

bool RezidarBaseMessageObj::initWithCoder(ns::KeyedUnarchiver& coder) {
  nVersion_ = coder.decodeIntegerForKey("nVersion");
  sName_ = decodeText(coder, "sName");
  const ns::Value info = coder.decodeObjectForKey("dictExpandInfo");
  // Only a dictionary is kept. Anything else under the key leaves dictExpandInfo_ as it was, which
  // is absent on a fresh object.
  if (const ns::Dictionary* dictionary = info.asDictionary()) dictExpandInfo_ = *dictionary;
  // Decoding never reports failure here; a missing or mistyped field simply stays absent.
  return true;
}

// --- RezidarTextMessageObjV1

std::shared_ptr<RezidarTextMessageObjV1> RezidarTextMessageObjV1::initWithText(std::optional<std::string> text) {
  // The text is moved in as given; its length is checked only by isVaild.
  auto object = withVersion<RezidarTextMessageObjV1>(kTextVersion);
  object->sText_ = std::move(text);
  return object;
}

bool RezidarTextMessageObjV1::isVaild() const { return RezidarBaseMessageObj::isVaild() && fits(sText_); }

void RezidarTextMessageObjV1::encodeWithCoder(ns::KeyedArchiver& coder) const {
  RezidarBaseMessageObj::encodeWithCoder(coder);
  encodeText(coder, sText_, "sText");
}

bool RezidarTextMessageObjV1::initWithCoder(ns::KeyedUnarchiver& coder) {
  RezidarBaseMessageObj::initWithCoder(coder);
  sText_ = decodeText(coder, "sText");
  return true;
}

// --- RezidarImageMessageObjV1

std::shared_ptr<RezidarImageMessageObjV1> RezidarImageMessageObjV1::initWithImageData(std::optional<ns::Data> data) {
  // The data and URL factories leave nType at 0, so isVaild applies only the size limits to such
  // objects. initWithType is the way to opt into the URL or data content check.
  auto object = withVersion<RezidarImageMessageObjV1>(kImageVersion);
  object->dataImage_ = std::move(data);
  return object;
}

std::shared_ptr<RezidarImageMessageObjV1> RezidarImageMessageObjV1::initWithImageUrl(std::optional<std::string> url) {
  auto object = withVersion<RezidarImageMessageObjV1>(kImageVersion);
  object->sUrl_ = std::move(url);
  return object;
}

// Only the type is set. For types 1 and 2, the URL or data must be set afterwards, or isVaild
// fails.
std::shared_ptr<RezidarImageMessageObjV1> RezidarImageMessageObjV1::initWithType(int32_t type) {
  auto object = withVersion<RezidarImageMessageObjV1>(kImageVersion);
  object->nType_ = type;
  return object;
}

bool RezidarImageMessageObjV1::isVaild() const {
  // Picture data may reach 10,485,760 bytes, while the URL, thumbnail and description keep the 1
  // MB limit.
  if (!RezidarBaseMessageObj::isVaild() || !fits(dataImage_, kRezidarMaxImageDataLength) || !fits(sUrl_) ||
      !fits(dataThumbImage_) || !fits(sDescription_)) {
    return false;
  }
  // Type 1 needs a URL with at least one character; both nullopt and "" fail.
  if (nType_ == kImageTypeByURL && (!sUrl_ || sUrl_->empty())) return false;
  // Type 2 needs data that decodes as a picture. For example, 3 MB of non-image bytes fail even
  // though they fit the size limit.
  if (nType_ == kImageTypeByData && !rezidarIsImageData(dataImage_)) return false;
  return true;
}

void RezidarImageMessageObjV1::encodeWithCoder(ns::KeyedArchiver& coder) const {
  RezidarBaseMessageObj::encodeWithCoder(coder);
  encodeData(coder, dataImage_, "dataImage");
  encodeText(coder, sUrl_, "sUrl");
  encodeData(coder, dataThumbImage_, "dataThumbImage");
  encodeText(coder, sDescription_, "description");
  // The size is narrowed to float for the archive and is never derived from dataImage, so it is
  // only what the caller set.
  coder.encodeFloat(static_cast<float>(szImage_.width), "imageWidth");
  coder.encodeFloat(static_cast<float>(szImage_.height), "imageHeight");
  coder.encodeInt32(nType_, "nType");
}

bool RezidarImageMessageObjV1::initWithCoder(ns::KeyedUnarchiver& coder) {
  RezidarBaseMessageObj::initWithCoder(coder);
  dataImage_ = decodeData(coder, "dataImage");
  sUrl_ = decodeText(coder, "sUrl");
  dataThumbImage_ = decodeData(coder, "dataThumbImage");
  sDescription_ = decodeText(coder, "description");
  // Keys are looked up by name, so reading them in a different order from writing is harmless.
  nType_ = coder.decodeInt32ForKey("nType");
  szImage_.width = coder.decodeFloatForKey("imageWidth");
  szImage_.height = coder.decodeFloatForKey("imageHeight");
  return true;
}

// --- RezidarAudioMessageObjV1

std::shared_ptr<RezidarAudioMessageObjV1> RezidarAudioMessageObjV1::initWithAudioUrl(std::optional<std::string> url) {
  auto object = withVersion<RezidarAudioMessageObjV1>(kAudioVersion);
  object->sUrl_ = std::move(url);
  return object;
}

// mediaFits never requires a URL to be present, so an audio or video object with no URL at all is
// valid.
bool RezidarAudioMessageObjV1::isVaild() const { return RezidarBaseMessageObj::isVaild() && mediaFits(*this); }

void RezidarAudioMessageObjV1::encodeWithCoder(ns::KeyedArchiver& coder) const {
  RezidarBaseMessageObj::encodeWithCoder(coder);
  encodeText(coder, sUrl_, "sUrl");
  encodeText(coder, sImagePreviewUrl_, "sImagePreviewUrl");
  encodeData(coder, dataImagePreview_, "dataImagePreview");
  encodeText(coder, sDescription_, "description");
}

bool RezidarAudioMessageObjV1::initWithCoder(ns::KeyedUnarchiver& coder) {
  RezidarBaseMessageObj::initWithCoder(coder);
  sUrl_ = decodeText(coder, "sUrl");
  sImagePreviewUrl_ = decodeText(coder, "sImagePreviewUrl");
  dataImagePreview_ = decodeData(coder, "dataImagePreview");
  sDescription_ = decodeText(coder, "description");
  return true;
}

// --- RezidarVideoMessageV1

std::shared_ptr<RezidarVideoMessageV1> RezidarVideoMessageV1::initWithVideoUrl(std::optional<std::string> url,
                                                                              int64_t type) {
  // nType is stored as given with no range check, and isVaild does not look at it.
  auto object = withVersion<RezidarVideoMessageV1>(kVideoVersion);
  object->sUrl_ = std::move(url);
  object->nType_ = type;
  return object;
}

std::shared_ptr<RezidarVideoMessageV1> RezidarVideoMessageV1::initWithType(int64_t type) {
  return initWithVideoUrl(std::nullopt, type);
}

bool RezidarVideoMessageV1::isVaild() const { return RezidarBaseMessageObj::isVaild() && mediaFits(*this); }

void RezidarVideoMessageV1::encodeWithCoder(ns::KeyedArchiver& coder) const {
  RezidarBaseMessageObj::encodeWithCoder(coder);
  encodeText(coder, sUrl_, "sUrl");
  // This nType is 64-bit, unlike the image object's 32-bit one, so the two "nType" keys are read
  // with different decoder calls.
  coder.encodeInteger(nType_, "nType");
  encodeText(coder, sImagePreviewUrl_, "sImagePreviewUrl");
  encodeData(coder, dataImagePreview_, "dataImagePreview");
  encodeText(coder, sDescription_, "description");
}

bool RezidarVideoMessageV1::initWithCoder(ns::KeyedUnarchiver& coder) {
  RezidarBaseMessageObj::initWithCoder(coder);
  sUrl_ = decodeText(coder, "sUrl");
  nType_ = coder.decodeIntegerForKey("nType");
  sImagePreviewUrl_ = decodeText(coder, "sImagePreviewUrl");
  dataImagePreview_ = decodeData(coder, "dataImagePreview");
  sDescription_ = decodeText(coder, "description");
  return true;
}

// --- RezidarImageAndVideoMessageObjV1

std::shared_ptr<RezidarImageAndVideoMessageObjV1> RezidarImageAndVideoMessageObjV1::initWithMessage(
    const std::optional<ns::Data>& data, const std::optional<std::string>& videoUrl) {
  // Both nested objects are always created here, so isVaild's presence checks pass. The image side
  // starts with no data, and the video side with no URL and type 0.
  auto object = withVersion<RezidarImageAndVideoMessageObjV1>(kImageAndVideoVersion);
  object->objImageMessage_ = RezidarImageMessageObjV1::initWithImageData(std::nullopt);
  object->objVideoMessage_ = RezidarVideoMessageV1::initWithVideoUrl(std::nullopt, 0);
  // Data that decodes as a picture wins, and videoUrl is ignored. Otherwise the data is dropped
  // and videoUrl is kept, even if it is nullopt or empty. For example, 200 non-image bytes plus
  // "v.mp4" yield an empty image side and the URL "v.mp4".
  if (rezidarIsImageData(data)) {
    object->objImageMessage_->setDataImage(data);
  } else {
    object->objVideoMessage_->setSUrl(videoUrl);
  }
  return object;
}

// Only a replacement whose data decodes as a picture clears the video URL. One with no data or
// non-picture data leaves the video side as it is.
void RezidarImageAndVideoMessageObjV1::setObjImageMessage(std::shared_ptr<RezidarImageMessageObjV1> message) {
  objImageMessage_ = std::move(message);
  if (objImageMessage_ && rezidarIsImageData(objImageMessage_->dataImage()) && objVideoMessage_) {
    objVideoMessage_->setSUrl(std::nullopt);
  }
}

void RezidarImageAndVideoMessageObjV1::setObjVideoMessage(std::shared_ptr<RezidarVideoMessageV1> message) {
  objVideoMessage_ = std::move(message);
  // An empty URL counts as no URL, so a video object holding "" leaves the image data in place.
  const bool hasURL = objVideoMessage_ && objVideoMessage_->sUrl() && !objVideoMessage_->sUrl()->empty();
  if (hasURL && objImageMessage_) objImageMessage_->setDataImage(std::nullopt);
}

void RezidarImageAndVideoMessageObjV1::setDataImage(const std::optional<ns::Data>& data) {
  // The image side is created on demand so the data always has a place to go; the video side is
  // only ever cleared here, never created.
  if (!objImageMessage_) objImageMessage_ = RezidarImageMessageObjV1::initWithImageData(std::nullopt);
  objImageMessage_->setDataImage(data);
  // Non-picture data is stored but does not clear the video URL.
  if (rezidarIsImageData(data) && objVideoMessage_) objVideoMessage_->setSUrl(std::nullopt);
}

void RezidarImageAndVideoMessageObjV1::setVideoUrl(const std::optional<std::string>& url) {
  if (!objVideoMessage_) objVideoMessage_ = RezidarVideoMessageV1::initWithVideoUrl(std::nullopt, 0);
  objVideoMessage_->setSUrl(url);
  // Only a non-empty URL clears the picture data; nullopt or "" leaves it untouched.
  if (url && !url->empty() && objImageMessage_) objImageMessage_->setDataImage(std::nullopt);
}

bool RezidarImageAndVideoMessageObjV1::isVaild() const {
  // Both nested objects must exist and pass their own rules, so an archive lacking "imageMessage"
  // or "videoMessage" cannot yield a valid object.
  return RezidarBaseMessageObj::isVaild() && objImageMessage_ && objImageMessage_->isVaild() && objVideoMessage_ &&
         objVideoMessage_->isVaild();
}

void RezidarImageAndVideoMessageObjV1::encodeWithCoder(ns::KeyedArchiver& coder) const {
  RezidarBaseMessageObj::encodeWithCoder(coder);
  // Nested objects are archived as whole objects, so decoding them needs their classes among the
  // unarchiver's allowed classes.
  coder.encodeObject(objImageMessage_ ? ns::Value(objImageMessage_) : ns::Value(), "imageMessage");
  coder.encodeObject(objVideoMessage_ ? ns::Value(objVideoMessage_) : ns::Value(), "videoMessage");
}

bool RezidarImageAndVideoMessageObjV1::initWithCoder(ns::KeyedUnarchiver& coder) {
  RezidarBaseMessageObj::initWithCoder(coder);
  objImageMessage_ = coder.decodeObjectOfClass<RezidarImageMessageObjV1>("imageMessage");
  objVideoMessage_ = coder.decodeObjectOfClass<RezidarVideoMessageV1>("videoMessage");
  return true;
}
