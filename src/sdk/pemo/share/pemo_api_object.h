// The Pemo share message model: the content objects an application shares to the Pemo
// application (PemoApiObject and its subclasses), the message that carries one (PemoApiMessage)
// and the share request (SendMessageToPemoReq). Each class is registered under its own name
// ("PemoApiNewsObject"), which travels to the kit's script as the object's type.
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
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"

class PemoApiObject : public ns::Object {
  NS_DECLARE_CLASS(PemoApiObject)
 public:
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  // The object's description property: its text, "" when absent.
  std::string description() const override { return description_.value_or(""); }
  const std::optional<std::string>& descriptionValue() const { return description_; }
  void setDescription(std::optional<std::string> description) { description_ = std::move(description); }
  uint64_t cflag() const { return cflag_; }
  void setCflag(uint64_t cflag) { cflag_ = cflag; }

 private:
  std::optional<std::string> title_;
  std::optional<std::string> description_;
  uint64_t cflag_ = 0;
};

class PemoApiTextObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiTextObject)
 public:
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text) { text_ = std::move(text); }

 private:
  std::optional<std::string> text_;
};

class PemoApiURLObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiURLObject)
 public:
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
  std::optional<ns::URL> url_;
  std::optional<ns::URL> previewImageURL_;
  std::optional<ns::Data> previewImageData_;
  std::optional<std::vector<ns::Data>> imageDataArray_;
  std::vector<std::string> imageUrlArray_;
};

class PemoApiNewsObject : public PemoApiURLObject {
  NS_DECLARE_CLASS(PemoApiNewsObject)
};

class PemoApiAudioObject : public PemoApiURLObject {
  NS_DECLARE_CLASS(PemoApiAudioObject)
 public:
  const std::optional<ns::URL>& flashURL() const { return flashURL_; }
  void setFlashURL(std::optional<ns::URL> url) { flashURL_ = std::move(url); }

 private:
  std::optional<ns::URL> flashURL_;
};

class PemoApiVideoObject : public PemoApiURLObject {
  NS_DECLARE_CLASS(PemoApiVideoObject)
 public:
  const std::optional<ns::URL>& flashURL() const { return flashURL_; }
  void setFlashURL(std::optional<ns::URL> url) { flashURL_ = std::move(url); }

 private:
  std::optional<ns::URL> flashURL_;
};

class PemoApiExtendObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiExtendObject)
 public:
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

class PemoApiImageObject : public PemoApiExtendObject {
  NS_DECLARE_CLASS(PemoApiImageObject)
};

class PemoApiPayObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiPayObject)
 public:
  const std::optional<std::string>& OrderNo() const { return orderNo_; }
  void setOrderNo(std::optional<std::string> orderNo) { orderNo_ = std::move(orderNo); }

 private:
  std::optional<std::string> orderNo_;
};

class PemoApiWPAObject : public PemoApiObject {
  NS_DECLARE_CLASS(PemoApiWPAObject)
 public:
  const std::optional<std::string>& uin() const { return uin_; }
  void setUin(std::optional<std::string> uin) { uin_ = std::move(uin); }

 private:
  std::optional<std::string> uin_;
};

// Message types.
inline constexpr uint32_t kPemoApiMessageTypeShareToPemo = 5;
inline constexpr uint32_t kPemoApiMessageTypeShareToREdov = 7;

class PemoApiMessage : public ns::Object {
  NS_DECLARE_CLASS(PemoApiMessage)
 public:
  static std::shared_ptr<PemoApiMessage> messageWithObject(std::shared_ptr<PemoApiObject> object, uint32_t type);

  uint32_t type() const { return type_; }
  void setType(uint32_t type) { type_ = type; }
  const std::shared_ptr<PemoApiObject>& object() const { return object_; }
  void setObject(std::shared_ptr<PemoApiObject> object) { object_ = std::move(object); }

 private:
  uint32_t type_ = 0;
  std::shared_ptr<PemoApiObject> object_;
};

class SendMessageToPemoReq : public ns::Object {
  NS_DECLARE_CLASS(SendMessageToPemoReq)
 public:
  // The content object to share.
  const std::shared_ptr<PemoApiObject>& message() const { return message_; }
  void setMessage(std::shared_ptr<PemoApiObject> message) { message_ = std::move(message); }

 private:
  std::shared_ptr<PemoApiObject> message_;
};
