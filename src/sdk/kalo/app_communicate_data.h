// The Kalo exchange record: everything that passes between the application and the Kalo
// application is one flat dictionary of string keys whose values are texts, except the
// thumbnail and media bytes, which are data.
//
// AppCommunicateData turns request and response objects into a record (ReqToData, RespToData)
// and a record read from Kalo back into objects (DataToReq, DataToResp, textMessage,
// mediaMessage, mediaInternalMessage, authRequest). Writing checks the limits below; reading
// treats the record as outside data: a value of the wrong kind reads as absent (or as 0 for a
// number), so a malformed record gives nil objects, never a crash.
//
// Where the media bytes travel depends on the system version (KaloApiUtil::isiOS7plus): up to
// 6.9 they are the record's fileData, carried beside the dictionary; from 7.0 on they are the
// dictionary's "fileData". Reading always takes them from fileData: the transport moves
// "fileData" there when it reads a record.
//
// Failures are false or nullptr results with no message. A failed write can leave a started
// record partly filled; the sender does not use a record whose conversion failed. One thread at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/bean/qm_property.h"
#include "src/sdk/kalo/kl_objects.h"

// Written as the "sdkver" of every record.
inline constexpr const char* kKaloSDKVersion = "1.4.2.1";

// Command codes of the record's "command".
enum KaloCommand : uint32_t {
  kKaloCommandMediaMessage = 1010,
  kKaloCommandTextMessage = 1020,
  kKaloCommandAuthRequest = 1030,
  kKaloCommandShowMessageAnswer = 1070,
  kKaloCommandGetMessage = 2000,
  kKaloCommandSendAnswer = 2010,
  kKaloCommandSendMessageAnswer = 2020,
  kKaloCommandLaunch = 2040,
};

// Media object types of "objectType".
enum KaloObjectType : uint32_t {
  kKaloObjectImage = 2,
  kKaloObjectMusic = 3,
  kKaloObjectVideo = 4,
  kKaloObjectWebpage = 5,
  kKaloObjectFile = 6,
  kKaloObjectAppExtend = 7,
  kKaloObjectEmoticon = 8,
};

// Limits of a record, texts in UTF-16 code units, bytes in bytes.
inline constexpr size_t kKaloTextLimit = 10240;
inline constexpr size_t kKaloTitleLimit = 512;
inline constexpr size_t kKaloDescriptionLimit = 1024;
inline constexpr size_t kKaloThumbnailLimit = 32768;
inline constexpr size_t kKaloMediaTagNameLimit = 64;
inline constexpr size_t kKaloMediaUrlLimit = 10240;
inline constexpr size_t kKaloExtInfoLimit = 2048;
inline constexpr size_t kKaloFileExtLimit = 64;
inline constexpr size_t kKaloMediaBytesLimit = 10485760;
inline constexpr size_t kKaloAuthScopeLimit = 1024;
inline constexpr size_t kKaloAuthStateLimit = 1024;

// A media message flattened to the record's keys: what Kalo sends with a show request. The
// description property reads as descriptionText(), as in KLMediaMessage.
class KLMediaInternalMessage : public ns::Object {
  NS_DECLARE_CLASS(KLMediaInternalMessage)
  QM_PROPERTY(std::optional<std::string>, title, setTitle)
  QM_PROPERTY(std::optional<std::string>, descriptionText, setDescription)
  QM_PROPERTY(std::optional<ns::Data>, thumbData, setThumbData)
  QM_PROPERTY(std::optional<std::string>, mediaTagName, setMediaTagName)
  QM_PROPERTY(uint32_t, objectType, setObjectType)
  QM_PROPERTY(std::optional<std::string>, mediaUrl, setMediaUrl)
  QM_PROPERTY(std::optional<std::string>, mediaLowBandUrl, setMediaLowBandUrl)
  QM_PROPERTY(std::optional<std::string>, mediaDataUrl, setMediaDataUrl)
  QM_PROPERTY(std::optional<std::string>, mediaLowBandDataUrl, setMediaLowBandDataUrl)
  QM_PROPERTY(std::optional<std::string>, extInfo, setExtInfo)
  QM_PROPERTY(std::optional<std::string>, fileExt, setFileExt)
  QM_PROPERTY(std::optional<ns::Data>, fileData, setFileData)

 public:
  static std::shared_ptr<KLMediaInternalMessage> message() { return std::make_shared<KLMediaInternalMessage>(); }
};

// An authorisation request from Kalo.
class KLAuthInternal : public ns::Object {
  NS_DECLARE_CLASS(KLAuthInternal)
  QM_PROPERTY(std::optional<std::string>, scope, setScope)
  QM_PROPERTY(std::optional<std::string>, state, setState)
};

class AppCommunicateData : public ns::Object {
  NS_DECLARE_CLASS(AppCommunicateData)
  // Beside the dictionary, when the named pasteboards carry the record.
  QM_PROPERTY(std::optional<ns::Data>, fileData, setFileData)
  QM_PROPERTY(bool, returnFromApp, setReturnFromApp)
  // A new record's result is 1: a request carries "result" "1".
  QM_PROPERTY(int32_t, result, setResult, 1)
  QM_PROPERTY(int32_t, scene, setScene)
  QM_PROPERTY(std::optional<std::string>, conversationAccount, setConversationAccount)
  QM_PROPERTY(std::optional<std::string>, openID, setOpenID)
  QM_PROPERTY(std::optional<std::string>, sdkVer, setSdkVer)

 public:
  // An empty record: command 0, no dictionary, result 1.
  AppCommunicateData() = default;

  // A record read from Kalo. Without a "command" the record keeps no dictionary (command 0);
  // anything but a dictionary reads the same way.
  static std::shared_ptr<AppCommunicateData> initWithPropertList(const ns::Value& propertyList);

  uint32_t command() const { return command_; }
  // The record's dictionary; nullptr until a command is started or a dictionary was read.
  const ns::Dictionary* propertList() const { return propertList_ ? &*propertList_ : nullptr; }

  // Starts a new dictionary for command with the common keys ("command", "returnFromApp",
  // "result", "account" when there is one, "sdkver"), so set returnFromApp, result and the
  // account first. MakeCommand is the same, answering true.
  void initCommonField(uint32_t command);
  bool MakeCommand(uint32_t command);

  // Objects to record: false for an object the record cannot carry or content that breaks a
  // limit. A ShowMessageFromKLReq writes the given internal message, not its own message.
  bool ReqToData(const std::shared_ptr<BaseReq>& request,
                 const std::shared_ptr<KLMediaInternalMessage>& internalMessage = nullptr);
  bool RespToData(const std::shared_ptr<BaseResp>& response);

  // Content into a started record.
  bool MakeTextMessage(const std::optional<std::string>& text);
  bool MakeMediaMessage(const std::shared_ptr<KLMediaMessage>& message);
  bool MakeLinkObject(const std::shared_ptr<ns::Object>& mediaObject);
  // Unchecked: Kalo's own content, written back as it came. Starts a media record when none is.
  bool MakeMediaInternalMessage(const std::shared_ptr<KLMediaInternalMessage>& message);

  // Record to objects: nullptr when the command makes none.
  std::shared_ptr<BaseReq> DataToReq() const;
  std::shared_ptr<BaseResp> DataToResp() const;

  // Reading content: nullopt or nullptr when the command does not carry it or it breaks a limit.
  std::optional<std::string> textMessage() const;
  std::shared_ptr<KLMediaMessage> mediaMessage() const;
  std::shared_ptr<KLMediaInternalMessage> mediaInternalMessage() const;
  std::shared_ptr<KLAuthInternal> authRequest() const;

 private:
  // Whether the record has a dictionary and carries command.
  bool carries(uint32_t command) const;
  // The media bytes, where this system carries them.
  void putMediaBytes(const std::optional<ns::Data>& bytes);
  // Writes into a started record; without one the write is dropped.
  void put(const char* key, ns::Value value);
  void putText(const char* key, const std::optional<std::string>& text);
  void putData(const char* key, const std::optional<ns::Data>& bytes);
  // Starts the record for a text (bText) or media message and writes it.
  bool writeMessage(bool bText, const std::optional<std::string>& text,
                    const std::shared_ptr<KLMediaMessage>& message);

  uint32_t command_ = 0;
  std::optional<ns::Dictionary> propertList_;
};
