// The content objects a REdov request lists: RezidarBaseMessageObj and its version-1 subclasses
// (text, image, audio, video, image-or-video). Their class names and archive keys are the wire
// format shared with the REdov application, so they stand exactly as that application writes them
// (RezidarVideoMessageV1 has no "Obj"). Each carries its own validity rules (isVaild), which the
// exchange applies before it sends anything.
//
// Plain holders made by their initialisers or by decoding; main thread. Lengths count UTF-16 units
// for texts and bytes for data; a missing field counts as length 0.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/bean/qm_property.h"

// 1 MB and 10 MB, the limits of texts and of image data.
inline constexpr size_t kRezidarMaxTextLength = 1048576;
inline constexpr size_t kRezidarMaxImageDataLength = 10485760;

class RezidarBaseMessageObj : public ns::Object {
  NS_DECLARE_CLASS(RezidarBaseMessageObj)
  QM_PROPERTY(int64_t, nVersion, setNVersion)
  QM_PROPERTY(std::optional<std::string>, sName, setSName)
  QM_PROPERTY(std::optional<ns::Dictionary>, dictExpandInfo, setDictExpandInfo)

 public:
  static std::shared_ptr<RezidarBaseMessageObj> initWithVersion(int64_t version);
  // sName at most 1 MB; every subclass requires this first.
  virtual bool isVaild() const;

  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;
};

class RezidarTextMessageObjV1 : public RezidarBaseMessageObj {
  NS_DECLARE_CLASS(RezidarTextMessageObjV1)
  QM_PROPERTY(std::optional<std::string>, sText, setSText)

 public:
  static std::shared_ptr<RezidarTextMessageObjV1> initWithText(std::optional<std::string> text);
  bool isVaild() const override;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;
};

// nType 1 is a picture by URL, 2 a picture by data.
class RezidarImageMessageObjV1 : public RezidarBaseMessageObj {
  NS_DECLARE_CLASS(RezidarImageMessageObjV1)
  QM_PROPERTY(std::optional<ns::Data>, dataImage, setDataImage)
  QM_PROPERTY(std::optional<std::string>, sUrl, setSUrl)
  QM_PROPERTY(std::optional<ns::Data>, dataThumbImage, setDataThumbImage)
  QM_PROPERTY(std::optional<std::string>, sDescription, setSDescription)
  QM_PROPERTY(ns::Size, szImage, setSzImage)

 public:
  static std::shared_ptr<RezidarImageMessageObjV1> initWithImageData(std::optional<ns::Data> data);
  static std::shared_ptr<RezidarImageMessageObjV1> initWithImageUrl(std::optional<std::string> url);
  static std::shared_ptr<RezidarImageMessageObjV1> initWithType(int32_t type);
  int32_t nType() const { return nType_; }

  bool isVaild() const override;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

 private:
  int32_t nType_ = 0;
};

class RezidarAudioMessageObjV1 : public RezidarBaseMessageObj {
  NS_DECLARE_CLASS(RezidarAudioMessageObjV1)
  QM_PROPERTY(std::optional<std::string>, sUrl, setSUrl)
  QM_PROPERTY(std::optional<std::string>, sImagePreviewUrl, setSImagePreviewUrl)
  QM_PROPERTY(std::optional<ns::Data>, dataImagePreview, setDataImagePreview)
  QM_PROPERTY(std::optional<std::string>, sDescription, setSDescription)

 public:
  static std::shared_ptr<RezidarAudioMessageObjV1> initWithAudioUrl(std::optional<std::string> url);
  bool isVaild() const override;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;
};

class RezidarVideoMessageV1 : public RezidarBaseMessageObj {
  NS_DECLARE_CLASS(RezidarVideoMessageV1)
  QM_PROPERTY(std::optional<std::string>, sUrl, setSUrl)
  QM_PROPERTY(std::optional<std::string>, sImagePreviewUrl, setSImagePreviewUrl)
  QM_PROPERTY(std::optional<ns::Data>, dataImagePreview, setDataImagePreview)
  QM_PROPERTY(std::optional<std::string>, sDescription, setSDescription)

 public:
  static std::shared_ptr<RezidarVideoMessageV1> initWithVideoUrl(std::optional<std::string> url, int64_t type);
  static std::shared_ptr<RezidarVideoMessageV1> initWithType(int64_t type);
  int64_t nType() const { return nType_; }

  bool isVaild() const override;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

 private:
  int64_t nType_ = 0;
};

// Either a picture or a video: giving one side real content (data that decodes as a picture, a
// URL that is not empty) clears the other side's.
class RezidarImageAndVideoMessageObjV1 : public RezidarBaseMessageObj {
  NS_DECLARE_CLASS(RezidarImageAndVideoMessageObjV1)
 public:
  // The picture when data decodes as one, else the video URL (the data is dropped).
  static std::shared_ptr<RezidarImageAndVideoMessageObjV1> initWithMessage(const std::optional<ns::Data>& data,
                                                                           const std::optional<std::string>& videoUrl);

  const std::shared_ptr<RezidarImageMessageObjV1>& objImageMessage() const { return objImageMessage_; }
  const std::shared_ptr<RezidarVideoMessageV1>& objVideoMessage() const { return objVideoMessage_; }
  void setObjImageMessage(std::shared_ptr<RezidarImageMessageObjV1> message);
  void setObjVideoMessage(std::shared_ptr<RezidarVideoMessageV1> message);
  void setDataImage(const std::optional<ns::Data>& data);
  void setVideoUrl(const std::optional<std::string>& url);

  // Both objects present and valid.
  bool isVaild() const override;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

 private:
  std::shared_ptr<RezidarImageMessageObjV1> objImageMessage_;
  std::shared_ptr<RezidarVideoMessageV1> objVideoMessage_;
};

// Whether data decodes as a picture.
bool rezidarIsImageData(const std::optional<ns::Data>& data);
