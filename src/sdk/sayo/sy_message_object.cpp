/*
 * Checks and converts the parts of a share message: an optional text and at most one image or one
 * media part, where the media part is a music, video or web page subclass. Each validate returns
 * the first broken rule as a user-facing string, or nullopt when the part is acceptable.
 * SYMessageObject::validate applies its own rules and then hands over to the part it holds, and
 * each media subclass runs the base checks before its URL checks. The dictionary forms nest: a
 * message dictionary holds image and media dictionaries, and the media one carries "__class" so
 * the right subclass can be rebuilt.
 */
#include "src/sdk/sayo/sy_message_object.h"

#include <cmath>

#include "platform/foundation/utf16.h"
#include "src/sdk/sayo/sayo_internal.h"

NS_DEFINE_CLASS(SYImageObject, ns::Object)
NS_DEFINE_CLASS(SYBaseMediaObject, ns::Object)
NS_DEFINE_CLASS(SYMusicObject, SYBaseMediaObject)
NS_DEFINE_CLASS(SYVideoObject, SYBaseMediaObject)
NS_DEFINE_CLASS(SYWebpageObject, SYBaseMediaObject)
NS_DEFINE_CLASS(SYMessageObject, ns::Object)

using sayo_internal::dataFor;
using sayo_internal::longer;
using sayo_internal::missingOrLonger;
using sayo_internal::setIfPresent;
using sayo_internal::stringFor;

namespace {

// This limits sy_wordCount's result, not the bytes. A text counting 140 passes and one counting
// 141 fails.
constexpr size_t kMaxMessageWords = 140;
// These are string and data length limits, passed to longer and missingOrLonger.
constexpr size_t kMaxMediaIDLength = 255;
constexpr size_t kMaxMediaTitleLength = 1024;
constexpr size_t kMaxMediaDescriptionLength = 1024;
constexpr size_t kMaxURLLength = 255;

// Blank in a UTF-8 locale: the space separators, without the three no-break spaces.
bool isWideBlank(char16_t unit) {
  // 0x2007 is cut out of the 0x2000–0x200A range. The other no-break spaces lie outside every
  // tested range, so they count as wide characters, not blanks.
  return unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A && unit != 0x2007) || unit == 0x205F || unit == 0x3000;
}

// The four URLs of a music or video part, checked in property order: the main one is required.
std::optional<std::string> validateURLs(const char* kind, const char* const names[4],
                                        const std::optional<std::string>* const values[4]) {
  // values[0] is the main URL and must be present. values[1..3] may be missing and are only
  // length-checked. The error text takes the field name from names[i], so both arrays must list
  // the same fields in the same order.
  if (missingOrLonger(*values[0], kMaxURLLength))
    return std::string(kind) + "多媒体内容的" + names[0] + "不能为空并且长度不能超过255";
  for (int i = 1; i < 4; ++i) {
    if (longer(*values[i], kMaxURLLength)) return std::string(kind) + "多媒体内容的" + names[i] + "长度不能超过255";
  }
  return std::nullopt;
}

}  // namespace

int SYSDK_CountWord::sy_wordCount(std::string_view text) {
  int blank = 0, wide = 0, narrow = 0;
  // Counting is per char16_t unit, not per UTF-8 byte, so a CJK character that takes three UTF-8
  // bytes counts once as wide.
  for (char16_t unit : ns::utf16::fromUtf8(text)) {
    // The >127 guard keeps ASCII out of isWideBlank. The only ASCII blanks are space and tab, so a
    // newline counts as narrow.
    if (unit == u' ' || unit == u'\t' || (unit > 127 && isWideBlank(unit))) {
      ++blank;
    } else if (unit > 127) {
      ++wide;
    } else {
      ++narrow;
    }
  }
  // Empty text or text made only of blanks counts 0, instead of ceil(blank / 2).
  if (wide == 0 && narrow == 0) return 0;
  // Example: "ab 中" gives narrow 2, blank 1 and wide 1, so the count is 1 + ceil(3 / 2) = 1 + 2 =
  // 3.
  return wide + static_cast<int>(std::ceil(static_cast<float>(blank + narrow) / 2.0f));
}

// --- Image.

gfx::ImagePtr SYImageObject::image() const { return imageData() ? gfx::Image::imageWithData(*imageData()) : nullptr; }

std::optional<std::string> SYImageObject::validate() const {
  // Missing data and data over kSYMaxImageDataLength bytes fail with the same message. image() is
  // never called here, so data that does not decode still passes.
  if (!imageData() || imageData()->size() > kSYMaxImageDataLength)
    return "消息的图片内容中，图片数据不能为空并且大小不能超过10M";
  return std::nullopt;
}

// With no data set, this yields an empty dictionary, which imageObjectWithDictionary then turns
// into nullptr.
ns::Dictionary SYImageObject::dictionaryWithImageObject(const SYImageObject& object) {
  ns::Dictionary dictionary;
  setIfPresent(dictionary, "imageData", object.imageData());
  return dictionary;
}

std::shared_ptr<SYImageObject> SYImageObject::imageObjectWithDictionary(const ns::Dictionary& dictionary) {
  auto data = dataFor(dictionary, "imageData");
  // When dataFor finds nothing, the result is nullptr rather than an image object without data.
  if (!data) return nullptr;
  auto object = SYImageObject::object();
  object->setImageData(std::move(data));
  return object;
}

// --- Media.

std::optional<std::string> SYBaseMediaObject::validate() const {
  // Subclasses reach this check through SYBaseMediaObject::validate, and their className() is
  // their own. So only a bare SYBaseMediaObject stops here.
  if (className() == "SYBaseMediaObject") return "不能直接发送 SYBaseMediaObject 类型的多媒体对象";
  // objectID and title are required. Description, thumbnail and scheme are optional and only have
  // their sizes checked.
  if (missingOrLonger(objectID(), kMaxMediaIDLength)) return "多媒体对象ID不能为空且长度不能超过255";
  if (missingOrLonger(title(), kMaxMediaTitleLength)) return "多媒体内容中标题不能为空且长度不能大于1K";
  if (longer(descriptionText(), kMaxMediaDescriptionLength)) return "多媒体内容中描述长度不能大于1K";
  if (thumbnailData() && thumbnailData()->size() > kSYMaxThumbnailDataLength) return "多媒体内容中缩略图大小不能大于32K";
  if (longer(scheme(), kMaxURLLength)) return "多媒体点击打开第三方应用的scheme长度不能大于255";
  return std::nullopt;
}

// Only set values are written, so loadFromDictionary later restores the unset ones as nullopt.
void SYBaseMediaObject::storeToDictionary(ns::Dictionary& dictionary) const {
  setIfPresent(dictionary, "objectID", objectID());
  setIfPresent(dictionary, "title", title());
  setIfPresent(dictionary, "description", descriptionText());
  setIfPresent(dictionary, "thumbnailData", thumbnailData());
  setIfPresent(dictionary, "scheme", scheme());
}

// Every property is overwritten. Loading into an object that already has values clears any field
// the dictionary lacks.
void SYBaseMediaObject::loadFromDictionary(const ns::Dictionary& dictionary) {
  setObjectID(stringFor(dictionary, "objectID"));
  setTitle(stringFor(dictionary, "title"));
  setDescriptionText(stringFor(dictionary, "description"));
  setThumbnailData(dataFor(dictionary, "thumbnailData"));
  setScheme(stringFor(dictionary, "scheme"));
}

ns::Dictionary SYBaseMediaObject::dictionaryWithMediaObject(const SYBaseMediaObject& object) {
  ns::Dictionary dictionary;
  object.storeToDictionary(dictionary);
  // mappedMediaObjectWithDictionary reads this "__class" to choose which subclass to build.
  dictionary.set("__class", object.className());
  return dictionary;
}

std::shared_ptr<SYBaseMediaObject> SYBaseMediaObject::mappedMediaObjectWithDictionary(const ns::Dictionary& dictionary) {
  // The table has no entry for SYBaseMediaObject itself, so a dictionary naming the base class is
  // not rebuilt. The table is built once, on the first call.
  static const sayo_internal::ClassTable<SYBaseMediaObject> kClasses = {
      {"SYMusicObject", [] { return SYMusicObject::object(); }},
      {"SYVideoObject", [] { return SYVideoObject::object(); }},
      {"SYWebpageObject", [] { return SYWebpageObject::object(); }},
  };
  return sayo_internal::makeByClassName(kClasses, dictionary);
}

std::optional<std::string> SYMusicObject::validate() const {
  // The base rules go first, so a missing objectID is reported before any URL problem.
  if (auto message = SYBaseMediaObject::validate()) return message;
  static const char* const kNames[4] = {"musicUrl", "musicLowBandUrl", "musicStreamUrl", "musicLowBandStreamUrl"};
  const std::optional<std::string>* const values[4] = {&musicUrl(), &musicLowBandUrl(), &musicStreamUrl(),
                                                       &musicLowBandStreamUrl()};
  return validateURLs("Music", kNames, values);
}

void SYMusicObject::storeToDictionary(ns::Dictionary& dictionary) const {
  // The base keys go into the same dictionary first, then the four URLs that are set.
  SYBaseMediaObject::storeToDictionary(dictionary);
  setIfPresent(dictionary, "musicUrl", musicUrl());
  setIfPresent(dictionary, "musicLowBandUrl", musicLowBandUrl());
  setIfPresent(dictionary, "musicStreamUrl", musicStreamUrl());
  setIfPresent(dictionary, "musicLowBandStreamUrl", musicLowBandStreamUrl());
}

void SYMusicObject::loadFromDictionary(const ns::Dictionary& dictionary) {
  SYBaseMediaObject::loadFromDictionary(dictionary);
  setMusicUrl(stringFor(dictionary, "musicUrl"));
  setMusicLowBandUrl(stringFor(dictionary, "musicLowBandUrl"));
  setMusicStreamUrl(stringFor(dictionary, "musicStreamUrl"));
  setMusicLowBandStreamUrl(stringFor(dictionary, "musicLowBandStreamUrl"));
}

std::optional<std::string> SYVideoObject::validate() const {
  if (auto message = SYBaseMediaObject::validate()) return message;
  static const char* const kNames[4] = {"videoUrl", "videoLowBandUrl", "videoStreamUrl", "videoLowBandStreamUrl"};
  const std::optional<std::string>* const values[4] = {&videoUrl(), &videoLowBandUrl(), &videoStreamUrl(),
                                                       &videoLowBandStreamUrl()};
  return validateURLs("Video", kNames, values);
}

void SYVideoObject::storeToDictionary(ns::Dictionary& dictionary) const {
  SYBaseMediaObject::storeToDictionary(dictionary);
  setIfPresent(dictionary, "videoUrl", videoUrl());
  setIfPresent(dictionary, "videoLowBandUrl", videoLowBandUrl());
  setIfPresent(dictionary, "videoStreamUrl", videoStreamUrl());
  setIfPresent(dictionary, "videoLowBandStreamUrl", videoLowBandStreamUrl());
}

void SYVideoObject::loadFromDictionary(const ns::Dictionary& dictionary) {
  SYBaseMediaObject::loadFromDictionary(dictionary);
  setVideoUrl(stringFor(dictionary, "videoUrl"));
  setVideoLowBandUrl(stringFor(dictionary, "videoLowBandUrl"));
  setVideoStreamUrl(stringFor(dictionary, "videoStreamUrl"));
  setVideoLowBandStreamUrl(stringFor(dictionary, "videoLowBandStreamUrl"));
}

std::optional<std::string> SYWebpageObject::validate() const {
  if (auto message = SYBaseMediaObject::validate()) return message;
  // Webpage has a single URL, and it is required.
  if (missingOrLonger(webpageUrl(), kMaxURLLength)) return "Webpage多媒体内容的webpageUrl不能为空并且长度不能超过255";
  return std::nullopt;
}

void SYWebpageObject::storeToDictionary(ns::Dictionary& dictionary) const {
  SYBaseMediaObject::storeToDictionary(dictionary);
  setIfPresent(dictionary, "webpageUrl", webpageUrl());
}

void SYWebpageObject::loadFromDictionary(const ns::Dictionary& dictionary) {
  SYBaseMediaObject::loadFromDictionary(dictionary);
  setWebpageUrl(stringFor(dictionary, "webpageUrl"));
}

// --- Message.

std::optional<std::string> SYMessageObject::validate() const {
  // This order decides which message is reported: all parts empty, then image and media together,
  // then text length, then the held part's own checks.
  if (!text() && !imageObject_ && !mediaObject_) return "消息中文本内容、图片内容和多媒体内容必须至少有一项不能为空";
  if (imageObject_ && mediaObject_) return "消息中图片内容和多媒体内容不能共存";
  if (text() && static_cast<size_t>(SYSDK_CountWord::sy_wordCount(*text())) > kMaxMessageWords)
    return "消息文本内容长度必须小于140个汉字";
  if (imageObject_) {
    // Once 199 has passed, an image means there is no media, so if the image passes the method
    // falls through to nullopt.
    if (auto message = imageObject_->validate()) return message;
  }
  if (mediaObject_) return mediaObject_->validate();
  return std::nullopt;
}

ns::Dictionary SYMessageObject::dictionaryWithMessage(const SYMessageObject& message) {
  ns::Dictionary dictionary;
  setIfPresent(dictionary, "text", message.text());
  // Parts are stored as nested dictionaries. Only the media dictionary carries its own "__class",
  // since the image part has a single type.
  if (message.imageObject()) dictionary.set("imageObject", SYImageObject::dictionaryWithImageObject(*message.imageObject()));
  if (message.mediaObject())
    dictionary.set("mediaObject", SYBaseMediaObject::dictionaryWithMediaObject(*message.mediaObject()));
  // messageWithDictionary rejects any dictionary without this exact "__class".
  dictionary.set("__class", "SYMessageObject");
  return dictionary;
}

std::shared_ptr<SYMessageObject> SYMessageObject::messageWithDictionary(const ns::Dictionary& dictionary) {
  // A missing or non-matching "__class" returns nullptr before any part is read.
  if (stringFor(dictionary, "__class") != "SYMessageObject") return nullptr;
  // Only the presence of a key is checked here. A part whose dictionary does not rebuild is left
  // null, and validate reports the resulting message.
  if (!dictionary.contains("text") && !dictionary.contains("imageObject") && !dictionary.contains("mediaObject"))
    return nullptr;
  auto message = SYMessageObject::message();
  // This is set even when "text" is absent, in which case text stays nullopt.
  message->setText(stringFor(dictionary, "text"));
  if (auto image = sayo_internal::dictionaryFor(dictionary, "imageObject"))
    message->setImageObject(SYImageObject::imageObjectWithDictionary(*image));
  if (auto media = sayo_internal::dictionaryFor(dictionary, "mediaObject"))
    message->setMediaObject(SYBaseMediaObject::mappedMediaObjectWithDictionary(*media));
  return message;
}
