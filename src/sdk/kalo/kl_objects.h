// The values the application and the Kalo application hand each other: requests, responses, the
// media message and its seven kinds of media object.
//
// Plain holders: they check nothing. Turning them into an exchange record, with the limits each
// field must keep, is AppCommunicateData's work. Made empty (no texts, no bytes, numbers 0, flags
// false); held by shared_ptr; one thread at a time (the kit runs on the main thread).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/object.h"
#include "platform/graphics/image.h"
#include "src/bean/qm_property.h"

// ---- Requests and responses

class BaseReq : public ns::Object {
  NS_DECLARE_CLASS(BaseReq)
  QM_PROPERTY(int32_t, type, setType)
};

// errCode of a response the kit makes is the "result" of Kalo's record: 0 success, -2 cancelled
// by the user, anything else a failure. errStr and type are never filled by the kit.
class BaseResp : public ns::Object {
  NS_DECLARE_CLASS(BaseResp)
  QM_PROPERTY(int32_t, errCode, setErrCode)
  QM_PROPERTY(std::optional<std::string>, errStr, setErrStr)
  QM_PROPERTY(int32_t, type, setType)
};

class KLMediaMessage;

// bText true sends text, false sends message; scene goes to Kalo unchanged.
class SendMessageToKLReq : public BaseReq {
  NS_DECLARE_CLASS(SendMessageToKLReq)
  QM_PROPERTY(std::optional<std::string>, text, setText)
  QM_PROPERTY(std::shared_ptr<KLMediaMessage>, message, setMessage)
  QM_PROPERTY(bool, bText, setBText)
  QM_PROPERTY(int32_t, scene, setScene)
};

class SendMessageToKLResp : public BaseResp {
  NS_DECLARE_CLASS(SendMessageToKLResp)
};

class GetMessageFromKLReq : public BaseReq {
  NS_DECLARE_CLASS(GetMessageFromKLReq)
};

class GetMessageFromKLResp : public BaseResp {
  NS_DECLARE_CLASS(GetMessageFromKLResp)
  QM_PROPERTY(std::optional<std::string>, text, setText)
  QM_PROPERTY(std::shared_ptr<KLMediaMessage>, message, setMessage)
  QM_PROPERTY(bool, bText, setBText)
};

class ShowMessageFromKLReq : public BaseReq {
  NS_DECLARE_CLASS(ShowMessageFromKLReq)
  QM_PROPERTY(std::shared_ptr<KLMediaMessage>, message, setMessage)
};

class ShowMessageFromKLResp : public BaseResp {
  NS_DECLARE_CLASS(ShowMessageFromKLResp)
};

class LaunchFromKLReq : public BaseReq {
  NS_DECLARE_CLASS(LaunchFromKLReq)
};

// ---- The media message

// mediaObject is held untyped, as the kit takes any object here and refuses, when sending, one
// that is not of the seven media classes. The description property reads as descriptionText():
// description() is every object's rendering for logs.
class KLMediaMessage : public ns::Object {
  NS_DECLARE_CLASS(KLMediaMessage)
  QM_PROPERTY(std::optional<std::string>, title, setTitle)
  QM_PROPERTY(std::optional<std::string>, descriptionText, setDescription)
  QM_PROPERTY(std::optional<ns::Data>, thumbData, setThumbData)
  QM_PROPERTY(std::optional<std::string>, mediaTagName, setMediaTagName)
  QM_PROPERTY(std::shared_ptr<ns::Object>, mediaObject, setMediaObject)

 public:
  static std::shared_ptr<KLMediaMessage> message() { return std::make_shared<KLMediaMessage>(); }

  // The picture's JPEG form at quality 0.6 becomes the thumbnail; a null image keeps the
  // thumbnail there was. Sizes are checked only when sending, so callers pass a small picture.
  void setThumbImage(const gfx::ImagePtr& image);
};

// ---- Media objects

class KLImageObject : public ns::Object {
  NS_DECLARE_CLASS(KLImageObject)
  QM_PROPERTY(std::optional<ns::Data>, imageData, setImageData)
  QM_PROPERTY(std::optional<std::string>, imageUrl, setImageUrl)

 public:
  static std::shared_ptr<KLImageObject> object() { return std::make_shared<KLImageObject>(); }
};

class KLMusicObject : public ns::Object {
  NS_DECLARE_CLASS(KLMusicObject)
  QM_PROPERTY(std::optional<std::string>, musicUrl, setMusicUrl)
  QM_PROPERTY(std::optional<std::string>, musicLowBandUrl, setMusicLowBandUrl)
  QM_PROPERTY(std::optional<std::string>, musicDataUrl, setMusicDataUrl)
  QM_PROPERTY(std::optional<std::string>, musicLowBandDataUrl, setMusicLowBandDataUrl)

 public:
  static std::shared_ptr<KLMusicObject> object() { return std::make_shared<KLMusicObject>(); }
};

class KLVideoObject : public ns::Object {
  NS_DECLARE_CLASS(KLVideoObject)
  QM_PROPERTY(std::optional<std::string>, videoUrl, setVideoUrl)
  QM_PROPERTY(std::optional<std::string>, videoLowBandUrl, setVideoLowBandUrl)

 public:
  static std::shared_ptr<KLVideoObject> object() { return std::make_shared<KLVideoObject>(); }
};

class KLWebpageObject : public ns::Object {
  NS_DECLARE_CLASS(KLWebpageObject)
  QM_PROPERTY(std::optional<std::string>, webpageUrl, setWebpageUrl)

 public:
  static std::shared_ptr<KLWebpageObject> object() { return std::make_shared<KLWebpageObject>(); }
};

class KLAppExtendObject : public ns::Object {
  NS_DECLARE_CLASS(KLAppExtendObject)
  QM_PROPERTY(std::optional<std::string>, extInfo, setExtInfo)
  QM_PROPERTY(std::optional<ns::Data>, fileData, setFileData)
  QM_PROPERTY(std::optional<std::string>, url, setUrl)

 public:
  static std::shared_ptr<KLAppExtendObject> object() { return std::make_shared<KLAppExtendObject>(); }
};

class KLEmoticonObject : public ns::Object {
  NS_DECLARE_CLASS(KLEmoticonObject)
  QM_PROPERTY(std::optional<ns::Data>, emoticonData, setEmoticonData)

 public:
  static std::shared_ptr<KLEmoticonObject> object() { return std::make_shared<KLEmoticonObject>(); }
};

class KLFileObject : public ns::Object {
  NS_DECLARE_CLASS(KLFileObject)
  QM_PROPERTY(std::optional<std::string>, fileExtension, setFileExtension)
  QM_PROPERTY(std::optional<ns::Data>, fileData, setFileData)

 public:
  static std::shared_ptr<KLFileObject> object() { return std::make_shared<KLFileObject>(); }
};
