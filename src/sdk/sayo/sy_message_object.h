// The message a share carries to the Sayo application: its text, picture or media part, their
// dictionary forms (rebuilt by class name from a fixed table) and the limits they are checked
// against. Plain values with identity; not synchronised (main thread, like the exchange).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/graphics/image.h"

// An optional property: getter name(), setter Setter(v); nullopt is the platform's nil.
#define SY_OPTIONAL_PROPERTY(Type, name, Setter)                                  \
 public:                                                                         \
  const std::optional<Type>& name() const { return name##_; }                    \
  void Setter(std::optional<Type> value) { name##_ = std::move(value); }         \
                                                                                 \
 private:                                                                        \
  std::optional<Type> name##_;                                                   \
                                                                                 \
 public:

namespace SYSDK_CountWord {
// The Sayo word count: wide units (above 127, not blank) count one each, narrow units and blanks
// half each, rounded up; a text of blanks only counts 0. Blanks are space and tab, and above 127
// the Unicode space separators other than the no-break spaces (whatever the process locale).
int sy_wordCount(std::string_view text);
}  // namespace SYSDK_CountWord

// Byte limits of the data parts.
inline constexpr size_t kSYMaxImageDataLength = 10485760;
inline constexpr size_t kSYMaxThumbnailDataLength = 32768;

class SYImageObject : public ns::Object {
  NS_DECLARE_CLASS(SYImageObject)
  SY_OPTIONAL_PROPERTY(ns::Data, imageData, setImageData)
 public:
  static std::shared_ptr<SYImageObject> object() { return std::make_shared<SYImageObject>(); }
  // The picture of the data; nullptr without data or when it does not decode.
  gfx::ImagePtr image() const;
  std::optional<std::string> validate() const;

  // {"imageData": data} when set.
  static ns::Dictionary dictionaryWithImageObject(const SYImageObject& object);
  // nullptr when the dictionary has no "imageData" data.
  static std::shared_ptr<SYImageObject> imageObjectWithDictionary(const ns::Dictionary& dictionary);
};

// Base of the media parts; only its subclasses may be sent. The property `description` of the
// exchange is `descriptionText` here, as ns::Object::description() is the object's rendering.
class SYBaseMediaObject : public ns::Object {
  NS_DECLARE_CLASS(SYBaseMediaObject)
  SY_OPTIONAL_PROPERTY(std::string, objectID, setObjectID)
  SY_OPTIONAL_PROPERTY(std::string, title, setTitle)
  SY_OPTIONAL_PROPERTY(std::string, descriptionText, setDescriptionText)
  SY_OPTIONAL_PROPERTY(ns::Data, thumbnailData, setThumbnailData)
  // The URL scheme that opens the sharing application from the post.
  SY_OPTIONAL_PROPERTY(std::string, scheme, setScheme)
 public:
  static std::shared_ptr<SYBaseMediaObject> object() { return std::make_shared<SYBaseMediaObject>(); }
  static void nothing() {}

  virtual std::optional<std::string> validate() const;
  // Each class writes its base's keys first; only values that are set.
  virtual void storeToDictionary(ns::Dictionary& dictionary) const;
  // Each property from its key; an absent key (or a value of another kind) clears it.
  virtual void loadFromDictionary(const ns::Dictionary& dictionary);

  // storeToDictionary, then "__class" with the object's class name.
  static ns::Dictionary dictionaryWithMediaObject(const SYBaseMediaObject& object);
  // An instance of the class named by "__class" (SYMusicObject, SYVideoObject or SYWebpageObject
  // only), loaded from the dictionary; nullptr otherwise.
  static std::shared_ptr<SYBaseMediaObject> mappedMediaObjectWithDictionary(const ns::Dictionary& dictionary);
};

class SYMusicObject : public SYBaseMediaObject {
  NS_DECLARE_CLASS(SYMusicObject)
  SY_OPTIONAL_PROPERTY(std::string, musicUrl, setMusicUrl)
  SY_OPTIONAL_PROPERTY(std::string, musicLowBandUrl, setMusicLowBandUrl)
  SY_OPTIONAL_PROPERTY(std::string, musicStreamUrl, setMusicStreamUrl)
  SY_OPTIONAL_PROPERTY(std::string, musicLowBandStreamUrl, setMusicLowBandStreamUrl)
 public:
  static std::shared_ptr<SYMusicObject> object() { return std::make_shared<SYMusicObject>(); }
  std::optional<std::string> validate() const override;
  void storeToDictionary(ns::Dictionary& dictionary) const override;
  void loadFromDictionary(const ns::Dictionary& dictionary) override;
};

class SYVideoObject : public SYBaseMediaObject {
  NS_DECLARE_CLASS(SYVideoObject)
  SY_OPTIONAL_PROPERTY(std::string, videoUrl, setVideoUrl)
  SY_OPTIONAL_PROPERTY(std::string, videoLowBandUrl, setVideoLowBandUrl)
  SY_OPTIONAL_PROPERTY(std::string, videoStreamUrl, setVideoStreamUrl)
  SY_OPTIONAL_PROPERTY(std::string, videoLowBandStreamUrl, setVideoLowBandStreamUrl)
 public:
  static std::shared_ptr<SYVideoObject> object() { return std::make_shared<SYVideoObject>(); }
  std::optional<std::string> validate() const override;
  void storeToDictionary(ns::Dictionary& dictionary) const override;
  void loadFromDictionary(const ns::Dictionary& dictionary) override;
};

class SYWebpageObject : public SYBaseMediaObject {
  NS_DECLARE_CLASS(SYWebpageObject)
  SY_OPTIONAL_PROPERTY(std::string, webpageUrl, setWebpageUrl)
 public:
  static std::shared_ptr<SYWebpageObject> object() { return std::make_shared<SYWebpageObject>(); }
  std::optional<std::string> validate() const override;
  void storeToDictionary(ns::Dictionary& dictionary) const override;
  void loadFromDictionary(const ns::Dictionary& dictionary) override;
};

class SYMessageObject : public ns::Object {
  NS_DECLARE_CLASS(SYMessageObject)
  SY_OPTIONAL_PROPERTY(std::string, text, setText)
 public:
  static std::shared_ptr<SYMessageObject> message() { return std::make_shared<SYMessageObject>(); }

  const std::shared_ptr<SYImageObject>& imageObject() const { return imageObject_; }
  void setImageObject(std::shared_ptr<SYImageObject> object) { imageObject_ = std::move(object); }
  const std::shared_ptr<SYBaseMediaObject>& mediaObject() const { return mediaObject_; }
  void setMediaObject(std::shared_ptr<SYBaseMediaObject> object) { mediaObject_ = std::move(object); }

  // The first failing rule's message, nullopt when the message may travel.
  std::optional<std::string> validate() const;

  // "text", "imageObject", "mediaObject" when set, then "__class": "SYMessageObject".
  static ns::Dictionary dictionaryWithMessage(const SYMessageObject& message);
  // nullptr unless "__class" is "SYMessageObject" and one of the three parts is there.
  static std::shared_ptr<SYMessageObject> messageWithDictionary(const ns::Dictionary& dictionary);

 private:
  std::shared_ptr<SYImageObject> imageObject_;
  std::shared_ptr<SYBaseMediaObject> mediaObject_;
};
