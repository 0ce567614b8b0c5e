// The Pemo share message model: the content objects an application shares to the Pemo
// application (PemoApiObject and its subclasses), the message that carries one (PemoApiMessage)
// (pemo_api_req.h holds the requests and answers). Each class is registered under its own name
// ("PemoApiNewsObject"), which travels to the kit's script as the object's type and in archives
// as the "objectType" of the object's coder (pemo_api_coder.h).
//
// Factories make an object of the class named in the call: PemoApiNewsObject::objectWithURL gives
// a news object. A message archives as {"ApiVersion": 1, "type", "object": the archive of a
// PemoApiObjectCoderImpl}; decoding is for data from another application: only the share
// classes are read, and an archive that does not decode gives none.
//
// Plain values: texts, bytes, URLs and lists may each be absent. Ownership: shared_ptr.
// Threads: made and read on one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"

// Base of each content class here: it holds the title, description and cflag that all kinds share,
// and a default-made object has all texts absent and cflag 0.
class PemoApiObject : public ns::Object {
  NS_DECLARE_CLASS(PemoApiObject)
 public:
  static std::shared_ptr<PemoApiObject> object() { return std::make_shared<PemoApiObject>(); }

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  // The object's description property: its text, "" when absent.
  std::string description() const override { return description_.value_or(""); }
  // The description as stored, which keeps absent apart from an empty text; description() merges
  // the two into "".
  const std::optional<std::string>& descriptionValue() const { return description_; }
  void setDescription(std::optional<std::string> description) { description_ = std::move(description); }
  // A plain 64-bit value stored as given; nothing in this class reads or tests its bits.
  uint64_t cflag() const { return cflag_; }
  void setCflag(uint64_t cflag) { cflag_ = cflag; }

 private:
  std::optional<std::string> title_;
  std::optional<std::string> description_;
  uint64_t cflag_ = 0;
};

// A plain-text share: only the text, on top of the base title, description and cflag.
class PemoApiTextObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiTextObject)
 public:
  static std::shared_ptr<PemoApiTextObject> objectWithText(std::optional<std::string> text);

  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text) { text_ = std::move(text); }

 private:
  std::optional<std::string> text_;
};

// targetContentType values.
enum PemoApiURLTargetType : int32_t {
  // The default of a URL object, and what it keeps when a factory with no type argument makes it.
  PemoApiURLTargetTypeLink = 0,
  PemoApiURLTargetTypeAudio = 1,
  PemoApiURLTargetTypeVideo = 2,
  // Each kind class passes its own value here through PemoApiURLKind: news 3, audio 1, video 2.
  PemoApiURLTargetTypeNews = 3,
};

// A link share and the base of the audio, video and news kinds: one main URL, a preview given
// either as bytes or as a URL, optional extra images, and the targetContentType that tells the
// kinds apart.
class PemoApiURLObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiURLObject)
 public:
  using URLs = std::vector<std::string>;
  using DataList = std::vector<ns::Data>;
  // T is the class made (this one or a subclass).
  template <typename T = PemoApiURLObject>
  static std::shared_ptr<T> objectWithURL(std::optional<ns::URL> url) {
    // Only the URL is set; every other field keeps its default, so targetContentType stays Link
    // (0) whatever T is.
    auto object = std::make_shared<T>();
    object->setUrl(std::move(url));
    return object;
  }
  template <typename T = PemoApiURLObject>
  static std::shared_ptr<T> objectWithURL(std::optional<ns::URL> url, std::optional<std::string> title,
                                          std::optional<std::string> description,
                                          std::optional<ns::Data> previewImageData, int32_t targetContentType) {
    // made fills the four shared fields; the preview here is bytes, so previewImageURL stays
    // absent.
    auto object = made<T>(std::move(url), std::move(title), std::move(description), targetContentType);
    object->setPreviewImageData(std::move(previewImageData));
    return object;
  }
  template <typename T = PemoApiURLObject>
  static std::shared_ptr<T> objectWithURL(std::optional<ns::URL> url, std::optional<std::string> title,
                                          std::optional<std::string> description,
                                          std::optional<ns::URL> previewImageURL, int32_t targetContentType) {
    // Same steps as the bytes form, but the preview is a URL and previewImageData stays absent.
    auto object = made<T>(std::move(url), std::move(title), std::move(description), targetContentType);
    object->setPreviewImageURL(std::move(previewImageURL));
    return object;
  }
  template <typename T = PemoApiURLObject>
  static std::shared_ptr<T> objectWithURL(std::optional<ns::URL> url, std::optional<std::string> title,
                                          std::optional<std::string> description,
                                          std::optional<ns::Data> previewImageData,
                                          std::optional<DataList> imageDataArray, int32_t targetContentType) {
    // Built on the bytes-preview form, then adds the list of image bytes; imageUrlArray stays
    // empty.
    auto object = objectWithURL<T>(std::move(url), std::move(title), std::move(description),
                                   std::move(previewImageData), targetContentType);
    object->setImageDataArray(std::move(imageDataArray));
    return object;
  }
  template <typename T = PemoApiURLObject>
  static std::shared_ptr<T> objectWithURL(std::optional<ns::URL> url, std::optional<std::string> title,
                                          std::optional<std::string> description,
                                          std::optional<ns::URL> previewImageURL, URLs imageUrlArray,
                                          int32_t targetContentType) {
    // Built on the URL-preview form, then adds the image URL texts; imageDataArray stays absent.
    auto object = objectWithURL<T>(std::move(url), std::move(title), std::move(description),
                                   std::move(previewImageURL), targetContentType);
    object->setImageUrlArray(std::move(imageUrlArray));
    return object;
  }

  // Not checked against PemoApiURLTargetType: any int32_t is kept as given.
  int32_t targetContentType() const { return targetContentType_; }
  void setTargetContentType(int32_t type) { targetContentType_ = type; }
  const std::optional<ns::URL>& url() const { return url_; }
  void setUrl(std::optional<ns::URL> url) { url_ = std::move(url); }
  const std::optional<ns::URL>& previewImageURL() const { return previewImageURL_; }
  void setPreviewImageURL(std::optional<ns::URL> url) { previewImageURL_ = std::move(url); }
  const std::optional<ns::Data>& previewImageData() const { return previewImageData_; }
  void setPreviewImageData(std::optional<ns::Data> data) { previewImageData_ = std::move(data); }
  const std::optional<std::vector<ns::Data>>& imageDataArray() const { return imageDataArray_; }
  void setImageDataArray(std::optional<std::vector<ns::Data>> array) { imageDataArray_ = std::move(array); }
  // URL texts.
  const std::vector<std::string>& imageUrlArray() const { return imageUrlArray_; }
  void setImageUrlArray(std::vector<std::string> array) { imageUrlArray_ = std::move(array); }

 private:
  // Both preview fields exist side by side; each factory fills one of them, but the setters can
  // fill both.
  std::optional<ns::URL> url_;
  std::optional<ns::URL> previewImageURL_;
  std::optional<ns::Data> previewImageData_;
  std::optional<std::vector<ns::Data>> imageDataArray_;
  // Unlike the image data list this one is not optional, so absent and empty are the same here: an
  // empty vector.
  std::vector<std::string> imageUrlArray_;
  int32_t targetContentType_ = PemoApiURLTargetTypeLink;

  // Shared first step of the preview-taking factories: creates T and sets the URL, title,
  // description and content type, leaving the preview and lists to the caller.
  template <typename T>
  static std::shared_ptr<T> made(std::optional<ns::URL> url, std::optional<std::string> title,
                                 std::optional<std::string> description, int32_t targetContentType) {
    auto object = std::make_shared<T>();
    object->setUrl(std::move(url));
    object->setTitle(std::move(title));
    object->setDescription(std::move(description));
    object->setTargetContentType(targetContentType);
    return object;
  }
};

// The factories of the audio, video and news objects: the URL object's of the same shapes, with
// the kind's content type.
template <typename Self, int32_t kType>
class PemoApiURLKind : public PemoApiURLObject {
 public:
  // Each overload forwards to the base factory of the same shape with Self as the class made and
  // kType as the content type, so PemoApiNewsObject::objectWithURL(url, title, description,
  // previewImageData) gives a news object with targetContentType 3.
  static std::shared_ptr<Self> objectWithURL(std::optional<ns::URL> url, std::optional<std::string> title,
                                             std::optional<std::string> description,
                                             std::optional<ns::Data> previewImageData) {
    return PemoApiURLObject::objectWithURL<Self>(std::move(url), std::move(title), std::move(description),
                                                 std::move(previewImageData), kType);
  }
  static std::shared_ptr<Self> objectWithURL(std::optional<ns::URL> url, std::optional<std::string> title,
                                             std::optional<std::string> description,
                                             std::optional<ns::URL> previewImageURL) {
    return PemoApiURLObject::objectWithURL<Self>(std::move(url), std::move(title), std::move(description),
                                                 std::move(previewImageURL), kType);
  }
  static std::shared_ptr<Self> objectWithURL(std::optional<ns::URL> url, std::optional<std::string> title,
                                             std::optional<std::string> description,
                                             std::optional<ns::Data> previewImageData,
                                             std::optional<DataList> imageDataArray) {
    return PemoApiURLObject::objectWithURL<Self>(std::move(url), std::move(title), std::move(description),
                                                 std::move(previewImageData), std::move(imageDataArray), kType);
  }
  static std::shared_ptr<Self> objectWithURL(std::optional<ns::URL> url, std::optional<std::string> title,
                                             std::optional<std::string> description,
                                             std::optional<ns::URL> previewImageURL, URLs imageUrlArray) {
    return PemoApiURLObject::objectWithURL<Self>(std::move(url), std::move(title), std::move(description),
                                                 std::move(previewImageURL), std::move(imageUrlArray), kType);
  }
};

// Adds no fields: a news object differs from a link only by its class and targetContentType 3.
class PemoApiNewsObject : public PemoApiURLKind<PemoApiNewsObject, PemoApiURLTargetTypeNews> {
  NS_DECLARE_CLASS(PemoApiNewsObject)
};

// Adds flashURL, which none of the factories sets; it is filled through setFlashURL after the
// object is made.
class PemoApiAudioObject : public PemoApiURLKind<PemoApiAudioObject, PemoApiURLTargetTypeAudio> {
  NS_DECLARE_CLASS(PemoApiAudioObject)
 public:
  const std::optional<ns::URL>& flashURL() const { return flashURL_; }
  void setFlashURL(std::optional<ns::URL> url) { flashURL_ = std::move(url); }

 private:
  std::optional<ns::URL> flashURL_;
};

// Shaped like the audio object, with its own flashURL field and content type 2.
class PemoApiVideoObject : public PemoApiURLKind<PemoApiVideoObject, PemoApiURLTargetTypeVideo> {
  NS_DECLARE_CLASS(PemoApiVideoObject)
 public:
  const std::optional<ns::URL>& flashURL() const { return flashURL_; }
  void setFlashURL(std::optional<ns::URL> url) { flashURL_ = std::move(url); }

 private:
  std::optional<ns::URL> flashURL_;
};

// A share of raw bytes with an optional preview and image list; unlike the URL kinds it has no URL
// or content type.
class PemoApiExtendObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiExtendObject)
 public:
  // T is the class made (this one or the image object).
  template <typename T = PemoApiExtendObject>
  static std::shared_ptr<T> objectWithData(std::optional<ns::Data> data, std::optional<ns::Data> previewImageData,
                                           std::optional<std::string> title, std::optional<std::string> description) {
    // Every argument is stored as given, absent ones included; nothing requires data to be
    // present.
    auto object = std::make_shared<T>();
    object->setData(std::move(data));
    object->setPreviewImageData(std::move(previewImageData));
    object->setTitle(std::move(title));
    object->setDescription(std::move(description));
    return object;
  }
  // Keeps the preview too (the initialiser it is built on has none).
  template <typename T = PemoApiExtendObject>
  static std::shared_ptr<T> objectWithData(std::optional<ns::Data> data, std::optional<ns::Data> previewImageData,
                                           std::optional<std::string> title, std::optional<std::string> description,
                                           std::optional<std::vector<ns::Data>> imageDataArray) {
    // The four-argument form does the rest, so this adds only the image list, which may stay
    // absent rather than empty.
    auto object = objectWithData<T>(std::move(data), std::move(previewImageData), std::move(title),
                                    std::move(description));
    object->setImageDataArray(std::move(imageDataArray));
    return object;
  }

  const std::optional<ns::Data>& data() const { return data_; }
  void setData(std::optional<ns::Data> data) { data_ = std::move(data); }
  const std::optional<ns::Data>& previewImageData() const { return previewImageData_; }
  void setPreviewImageData(std::optional<ns::Data> data) { previewImageData_ = std::move(data); }
  const std::optional<std::vector<ns::Data>>& imageDataArray() const { return imageDataArray_; }
  void setImageDataArray(std::optional<std::vector<ns::Data>> array) { imageDataArray_ = std::move(array); }

 private:
  std::optional<ns::Data> data_;
  std::optional<ns::Data> previewImageData_;
  std::optional<std::vector<ns::Data>> imageDataArray_;
};

// Same fields and factories as the extend object, told apart only by its class; since T defaults
// to PemoApiExtendObject, it is made with objectWithData<PemoApiImageObject>(...).
class PemoApiImageObject : public PemoApiExtendObject {
  NS_DECLARE_CLASS(PemoApiImageObject)
};

// Carries an outcome: error code text, its description and extra info, all optional texts; it has
// no factory of its own.
class PemoApiResultObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiResultObject)
 public:
  const std::optional<std::string>& errorDescription() const { return errorDescription_; }
  void setErrorDescription(std::optional<std::string> text) { errorDescription_ = std::move(text); }
  // The result code as text.
  const std::optional<std::string>& error() const { return error_; }
  void setError(std::optional<std::string> code) { error_ = std::move(code); }
  const std::optional<std::string>& extendInfo() const { return extendInfo_; }
  void setExtendInfo(std::optional<std::string> info) { extendInfo_ = std::move(info); }

 private:
  std::optional<std::string> errorDescription_;
  std::optional<std::string> error_;
  std::optional<std::string> extendInfo_;
};

// Content built from a list of texts and a list of picture bytes, arranged by layoutType, plus a
// preview; it converts to and from a dictionary with the keys named at objectWithDictionary.
class PemoApiCommonContentObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiCommonContentObject)
 public:
  static std::shared_ptr<PemoApiCommonContentObject> objectWithLayoutType(
      uint32_t layoutType, std::optional<std::vector<std::string>> textArray,
      std::optional<std::vector<ns::Data>> pictureArray, std::optional<ns::Data> previewImageData);
  // From {"textArray", "pictureArray", "layoutType", "previewimageData"}; none when neither list is
  // there or an entry is of the wrong kind.
  static std::shared_ptr<PemoApiCommonContentObject> objectWithDictionary(const ns::Value& dictionary);
  ns::Dictionary toDictionary() const;

  uint32_t layoutType() const { return layoutType_; }
  void setLayoutType(uint32_t type) { layoutType_ = type; }
  const std::optional<ns::Data>& previewImageData() const { return previewImageData_; }
  void setPreviewImageData(std::optional<ns::Data> data) { previewImageData_ = std::move(data); }
  // The text and picture lists are set apart; nothing here ties their lengths together.
  const std::optional<std::vector<std::string>>& textArray() const { return textArray_; }
  void setTextArray(std::optional<std::vector<std::string>> texts) { textArray_ = std::move(texts); }
  const std::optional<std::vector<ns::Data>>& pictureDataArray() const { return pictureDataArray_; }
  void setPictureDataArray(std::optional<std::vector<ns::Data>> pictures) { pictureDataArray_ = std::move(pictures); }

 private:
  // 0 by default; this class does not interpret its values.
  uint32_t layoutType_ = 0;
  std::optional<ns::Data> previewImageData_;
  std::optional<std::vector<std::string>> textArray_;
  std::optional<std::vector<ns::Data>> pictureDataArray_;
};

class PemoApiPayObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiPayObject)
 public:
  static std::shared_ptr<PemoApiPayObject> objectWithOrderNo(std::optional<std::string> orderNo);
  // The order number text, read through OrderNo() and written through setOrderNo.
  const std::optional<std::string>& OrderNo() const { return orderNo_; }
  void setOrderNo(std::optional<std::string> orderNo) { orderNo_ = std::move(orderNo); }

 private:
  std::optional<std::string> orderNo_;
};

// Carries one uin text, stored as given.
class PemoApiWPAObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiWPAObject)
 public:
  static std::shared_ptr<PemoApiWPAObject> objectWithUin(std::optional<std::string> uin);
  const std::optional<std::string>& uin() const { return uin_; }
  void setUin(std::optional<std::string> uin) { uin_ = std::move(uin); }

 private:
  std::optional<std::string> uin_;
};

// Message types.
inline constexpr uint32_t kPemoApiMessageTypeView = 1;
// Types 1 to 4 come in pairs: a view or pick type and, one above it, its response.
inline constexpr uint32_t kPemoApiMessageTypeViewResponse = 2;
inline constexpr uint32_t kPemoApiMessageTypePick = 3;
inline constexpr uint32_t kPemoApiMessageTypePickResponse = 4;
inline constexpr uint32_t kPemoApiMessageTypeShareToPemo = 5;
inline constexpr uint32_t kPemoApiMessageTypeResponse = 6;
// 6 is a general response, and 7 is a second share type beside 5.
inline constexpr uint32_t kPemoApiMessageTypeShareToREdov = 7;

// Pairs one content object with a message type; that pair is what encodeWithCoder archives and
// initWithCoder restores.
class PemoApiMessage : public ns::Object {
  NS_DECLARE_CLASS(PemoApiMessage)
 public:
  // Both fields are stored as given; neither the object nor the type is checked.
  static std::shared_ptr<PemoApiMessage> messageWithObject(std::shared_ptr<PemoApiObject> object, uint32_t type);
  // Type 5, a share to Pemo.
  static std::shared_ptr<PemoApiMessage> messageWithObject(std::shared_ptr<PemoApiObject> object);

  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

  uint32_t type() const { return type_; }
  void setType(uint32_t type) { type_ = type; }
  // May be null: nothing in this class requires an object.
  const std::shared_ptr<PemoApiObject>& object() const { return object_; }
  void setObject(std::shared_ptr<PemoApiObject> object) { object_ = std::move(object); }

  // Marks the message as shared again by task (not owned); the mark stays for the message's life,
  // so a message is resent at most once.
  void setAssociatedTask(const std::shared_ptr<ns::Object>& task) {
    // The task is held weakly, so it may be gone while the mark stays set; isAssociatedWithTask
    // reads only the flag.
    associatedTask_ = task;
    associated_ = true;
  }
  bool isAssociatedWithTask() const { return associated_; }

 private:
  // 0 until set, a value none of the message types above uses.
  uint32_t type_ = 0;
  std::weak_ptr<ns::Object> associatedTask_;
  // Kept apart from associatedTask_ because once the task is gone a weak_ptr cannot tell expired
  // from never set.
  bool associated_ = false;
  std::shared_ptr<PemoApiObject> object_;
};
