/*
 * Converts Kalo requests and responses to and from the flat property-list dictionary that
 * AppCommunicate carries. Writing starts with initCommonField, which creates the dictionary and
 * writes the common keys. The Make functions then add message keys, checking texts by UTF-16
 * length and bytes by size. Media objects of seven classes are flattened to one shared key set
 * (MediaFields and kMediaTextKeys) and rebuilt from it by objectType. Reading parses the common
 * keys in initWithPropertList and keeps the dictionary, and the accessors build typed messages on
 * demand, giving null when the command differs or a check fails.
 */
#include "src/sdk/kalo/app_communicate_data.h"

#include "platform/foundation/number_value.h"
#include "platform/foundation/utf16.h"
#include "platform/graphics/image.h"
#include "src/sdk/kalo/kalo_api_util.h"

NS_DEFINE_CLASS(KLMediaInternalMessage, ns::Object)
NS_DEFINE_CLASS(KLAuthInternal, ns::Object)
NS_DEFINE_CLASS(AppCommunicateData, ns::Object)

namespace {

// The message's own keys, ahead of its media object's.
struct MessageHead {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<ns::Data> thumbData;
  std::optional<std::string> mediaTagName;
};

// A media object as the record's keys see it, whatever its class.
struct MediaFields {
  uint32_t objectType = 0;
  std::optional<std::string> mediaUrl;
  std::optional<std::string> mediaLowBandUrl;
  std::optional<std::string> mediaDataUrl;
  std::optional<std::string> mediaLowBandDataUrl;
  std::optional<std::string> extInfo;
  std::optional<std::string> fileExt;
  // One field holds the bytes of every class (image, file, extension or emoticon data). It is not
  // in the text-key table and travels apart from the other keys.
  std::optional<ns::Data> bytes;
};

// Pairs a dictionary key with the MediaFields member it fills and the limit it must meet, so
// reading, writing and checking all walk one table.
struct MediaTextKey {
  const char* key;
  std::optional<std::string> MediaFields::*field;
  size_t limit;
};

// The four URL keys share one limit. The bytes are left out because they are checked and stored
// separately.
constexpr MediaTextKey kMediaTextKeys[] = {
    {"mediaUrl", &MediaFields::mediaUrl, kKaloMediaUrlLimit},
    {"mediaLowBandUrl", &MediaFields::mediaLowBandUrl, kKaloMediaUrlLimit},
    {"mediaDataUrl", &MediaFields::mediaDataUrl, kKaloMediaUrlLimit},
    {"mediaLowBandDataUrl", &MediaFields::mediaLowBandDataUrl, kKaloMediaUrlLimit},
    {"extInfo", &MediaFields::extInfo, kKaloExtInfoLimit},
    {"fileExt", &MediaFields::fileExt, kKaloFileExtLimit},
};

bool fits(const std::optional<std::string>& text, size_t limit) {
  // An absent text passes. A present one is counted in UTF-16 code units, so a character outside
  // the Basic Multilingual Plane counts 2.
  return !text || ns::utf16::length(*text) <= limit;
}

// Bytes are counted by size; absent bytes pass.
bool fits(const std::optional<ns::Data>& bytes, size_t limit) { return !bytes || bytes->size() <= limit; }

bool headFits(const MessageHead& head) {
  // All four head fields must fit, and absent ones pass.
  return fits(head.title, kKaloTitleLimit) && fits(head.description, kKaloDescriptionLimit) &&
         fits(head.thumbData, kKaloThumbnailLimit) && fits(head.mediaTagName, kKaloMediaTagNameLimit);
}

// Kalo has nothing to show without an address, bytes or extension information.
bool hasContent(const MediaFields& fields) { return fields.mediaUrl || fields.bytes || fields.extInfo; }

bool mediaFits(const MediaFields& fields) {
  // Each table key is checked against its own limit and then the bytes are checked; the first
  // failure gives false.
  for (const MediaTextKey& key : kMediaTextKeys) {
    if (!fits(fields.*key.field, key.limit)) return false;
  }
  return fits(fields.bytes, kKaloMediaBytesLimit);
}

// The type table, object to keys; nullopt for an object of none of the seven classes.
std::optional<MediaFields> flatten(const ns::Object& object) {
  MediaFields f;
  // The casts are tried in this order and the first match wins. Only the fields a class has are
  // filled, and the rest stay nullopt. Example: a video object gives kKaloObjectVideo with
  // mediaUrl and mediaLowBandUrl and no bytes.
  if (const auto* image = dynamic_cast<const KLImageObject*>(&object)) {
    f.objectType = kKaloObjectImage;
    f.mediaUrl = image->imageUrl();
    f.bytes = image->imageData();
  } else if (const auto* music = dynamic_cast<const KLMusicObject*>(&object)) {
    f.objectType = kKaloObjectMusic;
    f.mediaUrl = music->musicUrl();
    f.mediaLowBandUrl = music->musicLowBandUrl();
    f.mediaDataUrl = music->musicDataUrl();
    f.mediaLowBandDataUrl = music->musicLowBandDataUrl();
  } else if (const auto* video = dynamic_cast<const KLVideoObject*>(&object)) {
    f.objectType = kKaloObjectVideo;
    f.mediaUrl = video->videoUrl();
    f.mediaLowBandUrl = video->videoLowBandUrl();
  } else if (const auto* webpage = dynamic_cast<const KLWebpageObject*>(&object)) {
    f.objectType = kKaloObjectWebpage;
    f.mediaUrl = webpage->webpageUrl();
  } else if (const auto* file = dynamic_cast<const KLFileObject*>(&object)) {
    f.objectType = kKaloObjectFile;
    f.fileExt = file->fileExtension();
    f.bytes = file->fileData();
  } else if (const auto* extend = dynamic_cast<const KLAppExtendObject*>(&object)) {
    f.objectType = kKaloObjectAppExtend;
    f.mediaUrl = extend->url();
    f.extInfo = extend->extInfo();
    f.bytes = extend->fileData();
  } else if (const auto* emoticon = dynamic_cast<const KLEmoticonObject*>(&object)) {
    f.objectType = kKaloObjectEmoticon;
    f.bytes = emoticon->emoticonData();
  } else {
    return std::nullopt;
  }
  return f;
}

// The type table, keys to object; nullptr for a type outside it.
std::shared_ptr<ns::Object> rebuild(const MediaFields& f) {
  // Each case sets exactly the fields flatten reads for that class, so a flatten-then-rebuild
  // round trip keeps the keyed fields. An objectType outside the seven gives nullptr.
  switch (f.objectType) {
    case kKaloObjectImage: {
      auto image = KLImageObject::object();
      image->setImageUrl(f.mediaUrl);
      image->setImageData(f.bytes);
      return image;
    }
    case kKaloObjectMusic: {
      auto music = KLMusicObject::object();
      music->setMusicUrl(f.mediaUrl);
      music->setMusicLowBandUrl(f.mediaLowBandUrl);
      music->setMusicDataUrl(f.mediaDataUrl);
      music->setMusicLowBandDataUrl(f.mediaLowBandDataUrl);
      return music;
    }
    case kKaloObjectVideo: {
      auto video = KLVideoObject::object();
      video->setVideoUrl(f.mediaUrl);
      video->setVideoLowBandUrl(f.mediaLowBandUrl);
      return video;
    }
    case kKaloObjectWebpage: {
      auto webpage = KLWebpageObject::object();
      webpage->setWebpageUrl(f.mediaUrl);
      return webpage;
    }
    case kKaloObjectFile: {
      auto file = KLFileObject::object();
      file->setFileExtension(f.fileExt);
      file->setFileData(f.bytes);
      return file;
    }
    case kKaloObjectAppExtend: {
      auto extend = KLAppExtendObject::object();
      extend->setUrl(f.mediaUrl);
      extend->setExtInfo(f.extInfo);
      extend->setFileData(f.bytes);
      return extend;
    }
    case kKaloObjectEmoticon: {
      auto emoticon = KLEmoticonObject::object();
      emoticon->setEmoticonData(f.bytes);
      return emoticon;
    }
    default:
      return nullptr;
  }
}

MediaFields fieldsOf(const KLMediaInternalMessage& m) {
  // Copies the internal message's fields, which are already flat; there is no class dispatch and
  // no limit check, unlike flatten.
  MediaFields f;
  f.objectType = m.objectType();
  f.mediaUrl = m.mediaUrl();
  f.mediaLowBandUrl = m.mediaLowBandUrl();
  f.mediaDataUrl = m.mediaDataUrl();
  f.mediaLowBandDataUrl = m.mediaLowBandDataUrl();
  f.extInfo = m.extInfo();
  f.fileExt = m.fileExt();
  f.bytes = m.fileData();
  return f;
}

std::optional<std::string> textIn(const ns::Dictionary& dictionary, const char* key) {
  const ns::Value* value = dictionary.find(key);
  // A value of another type counts as absent, so a number stored under a text key reads as
  // nullopt.
  if (!value || !value->isString()) return std::nullopt;
  return *value->asString();
}

std::optional<ns::Data> dataIn(const ns::Dictionary& dictionary, const char* key) {
  const ns::Value* value = dictionary.find(key);
  // A non-data value under the key reads as nullopt, as for textIn.
  if (!value || !value->isData()) return std::nullopt;
  return *value->asData();
}

MessageHead readHead(const ns::Dictionary& dictionary) {
  MessageHead head;
  head.title = textIn(dictionary, "title");
  head.description = textIn(dictionary, "description");
  head.thumbData = dataIn(dictionary, "thumbData");
  head.mediaTagName = textIn(dictionary, "mediaTagName");
  return head;
}

// The bytes are the record's file data wherever they travelled.
MediaFields readMediaFields(const ns::Dictionary& dictionary, const std::optional<ns::Data>& fileData) {
  MediaFields fields;
  // The write side stores objectType as a decimal string; here it goes through ns::intValue and is
  // narrowed to 32 bits.
  fields.objectType = static_cast<uint32_t>(ns::intValue(dictionary.get("objectType")));
  for (const MediaTextKey& key : kMediaTextKeys) fields.*key.field = textIn(dictionary, key.key);
  fields.bytes = fileData;
  return fields;
}

}  // namespace

// ---- Reading a record

std::shared_ptr<AppCommunicateData> AppCommunicateData::initWithPropertList(const ns::Value& propertyList) {
  auto record = std::make_shared<AppCommunicateData>();
  // result starts at 0, so a record without a "result" key, or without a command, reports 0.
  record->setResult(0);
  const ns::Dictionary* dictionary = propertyList.asDictionary();
  // A non-dictionary, or a dictionary without "command", still gives a record. That record has no
  // property list, so every accessor guarded by carries() returns empty.
  if (!dictionary || !dictionary->contains("command")) return record;
  record->command_ = static_cast<uint32_t>(ns::intValue(dictionary->get("command")));
  record->setConversationAccount(textIn(*dictionary, "account"));
  // This is true only for a value equal to the string "1" that initCommonField writes; anything
  // else reads false.
  record->setReturnFromApp(dictionary->get("returnFromApp") == ns::Value("1"));
  record->setOpenID(textIn(*dictionary, "openID"));
  record->setSdkVer(textIn(*dictionary, "sdkver"));
  // result and scene are set only when present, so a missing one keeps the value the record
  // already holds.
  if (const ns::Value* result = dictionary->find("result")) record->setResult(ns::intValue(*result));
  if (const ns::Value* scene = dictionary->find("scene")) record->setScene(ns::intValue(*scene));
  // The whole dictionary is kept so the message accessors can read their keys later.
  record->propertList_ = *dictionary;
  return record;
}

// This is true only for a parsed record whose command matches, and the accessors rely on it before
// dereferencing propertList_.
bool AppCommunicateData::carries(uint32_t command) const { return propertList_ && command_ == command; }

std::optional<std::string> AppCommunicateData::textMessage() const {
  if (!carries(kKaloCommandTextMessage)) return std::nullopt;
  std::optional<std::string> title = textIn(*propertList_, "title");
  // An over-long title gives no text rather than a truncated one, under the same limit that
  // MakeTextMessage checks.
  if (!fits(title, kKaloTextLimit)) return std::nullopt;
  return title;
}

std::shared_ptr<KLMediaMessage> AppCommunicateData::mediaMessage() const {
  // Unlike mediaInternalMessage, no limit or content check is made here; the object is rebuilt
  // from whatever keys are present.
  if (!carries(kKaloCommandMediaMessage) || !propertList_->contains("objectType")) return nullptr;
  // fileData() carries the bytes whichever carrier brought them: the file slot below 7, or the
  // entry's "fileData" from 7.
  std::shared_ptr<ns::Object> object = rebuild(readMediaFields(*propertList_, fileData()));
  if (!object) return nullptr;
  const MessageHead head = readHead(*propertList_);
  auto message = KLMediaMessage::message();
  message->setTitle(head.title);
  message->setDescription(head.description);
  message->setThumbData(head.thumbData);
  message->setMediaTagName(head.mediaTagName);
  message->setMediaObject(std::move(object));
  return message;
}

std::shared_ptr<KLMediaInternalMessage> AppCommunicateData::mediaInternalMessage() const {
  if (!carries(kKaloCommandMediaMessage) || !propertList_->contains("objectType")) return nullptr;
  const MessageHead head = readHead(*propertList_);
  const MediaFields fields = readMediaFields(*propertList_, fileData());
  // Every limit and the content rule must pass. Example: a music entry with only mediaLowBandUrl
  // has no mediaUrl, bytes or extInfo, so it gives nullptr.
  if (!headFits(head) || !hasContent(fields) || !mediaFits(fields)) return nullptr;
  auto message = KLMediaInternalMessage::message();
  message->setTitle(head.title);
  message->setDescription(head.description);
  message->setThumbData(head.thumbData);
  message->setMediaTagName(head.mediaTagName);
  message->setObjectType(fields.objectType);
  message->setMediaUrl(fields.mediaUrl);
  message->setMediaLowBandUrl(fields.mediaLowBandUrl);
  message->setMediaDataUrl(fields.mediaDataUrl);
  message->setMediaLowBandDataUrl(fields.mediaLowBandDataUrl);
  message->setExtInfo(fields.extInfo);
  message->setFileExt(fields.fileExt);
  message->setFileData(fields.bytes);
  return message;
}

std::shared_ptr<KLAuthInternal> AppCommunicateData::authRequest() const {
  if (!carries(kKaloCommandAuthRequest)) return nullptr;
  std::optional<std::string> scope = textIn(*propertList_, "scope");
  std::optional<std::string> state = textIn(*propertList_, "state");
  // scope is required and must fit; state may be absent but must fit when present.
  if (!scope || !fits(scope, kKaloAuthScopeLimit) || !fits(state, kKaloAuthStateLimit)) return nullptr;
  auto auth = std::make_shared<KLAuthInternal>();
  auth->setScope(std::move(scope));
  auth->setState(std::move(state));
  return auth;
}

std::shared_ptr<BaseReq> AppCommunicateData::DataToReq() const {
  // Only three commands make a request; any other command gives nullptr.
  switch (command_) {
    case kKaloCommandLaunch:
      return std::make_shared<LaunchFromKLReq>();
    case kKaloCommandGetMessage:
      return std::make_shared<GetMessageFromKLReq>();
    case kKaloCommandMediaMessage: {
      // Kalo asks the application to show only content that the application itself made.
      std::shared_ptr<KLMediaMessage> message = mediaMessage();
      if (!message || !std::dynamic_pointer_cast<KLAppExtendObject>(message->mediaObject())) return nullptr;
      auto request = std::make_shared<ShowMessageFromKLReq>();
      request->setMessage(std::move(message));
      return request;
    }
    default:
      return nullptr;
  }
}

std::shared_ptr<BaseResp> AppCommunicateData::DataToResp() const {
  // Only the two send-answer commands make a response, and both carry the record's result as the
  // error code.
  if (command_ != kKaloCommandSendMessageAnswer && command_ != kKaloCommandSendAnswer) return nullptr;
  auto response = std::make_shared<SendMessageToKLResp>();
  response->setErrCode(result());
  return response;
}

// ---- Writing a record

void AppCommunicateData::initCommonField(uint32_t command) {
  command_ = command;
  // emplace starts a fresh empty dictionary each time and discards keys written earlier.
  // MakeMediaInternalMessage therefore calls this only when no list exists yet.
  propertList_.emplace();
  // Numbers go in as decimal strings, which the reading side turns back with ns::intValue.
  put("command", std::to_string(command));
  // returnFromApp, result and the account come from the record's fields, so those fields must be
  // set before this call.
  put("returnFromApp", returnFromApp() ? "1" : "0");
  put("result", std::to_string(result()));
  putText("account", conversationAccount());
  put("sdkver", kKaloSDKVersion);
}

bool AppCommunicateData::MakeCommand(uint32_t command) {
  // This is for commands with no payload; writing only the common keys cannot fail.
  initCommonField(command);
  return true;
}

void AppCommunicateData::put(const char* key, ns::Value value) {
  // Before initCommonField there is no dictionary, and the key is dropped.
  if (propertList_) propertList_->set(key, std::move(value));
}

void AppCommunicateData::putText(const char* key, const std::optional<std::string>& text) {
  // An absent value writes no key, so the reader sees it as absent rather than empty.
  if (text) put(key, *text);
}

void AppCommunicateData::putData(const char* key, const std::optional<ns::Data>& bytes) {
  if (bytes) put(key, *bytes);
}

void AppCommunicateData::putMediaBytes(const std::optional<ns::Data>& bytes) {
  // Below 7 the bytes go to the record's file data, which AppCommunicate writes to the shared file
  // slot. From 7 they ride inside the dictionary.
  if (KaloApiUtil::isiOS7plus()) {
    putData("fileData", bytes);
  } else {
    setFileData(bytes);
  }
}

bool AppCommunicateData::ReqToData(const std::shared_ptr<BaseReq>& request,
                                   const std::shared_ptr<KLMediaInternalMessage>& internalMessage) {
  if (auto send = std::dynamic_pointer_cast<SendMessageToKLReq>(request)) {
    const bool written = writeMessage(send->bText(), send->text(), send->message());
    // scene must be put after writeMessage, which starts the dictionary; put before it, the key
    // would be discarded. It is written even when the message failed, and the message's result is
    // returned.
    put("scene", std::to_string(send->scene()));
    return written;
  }
  if (std::dynamic_pointer_cast<GetMessageFromKLReq>(request)) return MakeCommand(kKaloCommandGetMessage);
  if (std::dynamic_pointer_cast<ShowMessageFromKLReq>(request)) {
    // The content comes from internalMessage, not from the request. The dictionary is started here
    // so that MakeMediaInternalMessage does not start it again.
    initCommonField(kKaloCommandMediaMessage);
    MakeMediaInternalMessage(internalMessage);
    return true;
  }
  if (std::dynamic_pointer_cast<LaunchFromKLReq>(request)) return MakeCommand(kKaloCommandLaunch);
  // A request of any other class writes nothing and gives false.
  return false;
}

bool AppCommunicateData::RespToData(const std::shared_ptr<BaseResp>& response) {
  if (auto get = std::dynamic_pointer_cast<GetMessageFromKLResp>(response)) {
    // A get-message response carries content as a send request does, but without a scene.
    return writeMessage(get->bText(), get->text(), get->message());
  }
  if (std::dynamic_pointer_cast<ShowMessageFromKLResp>(response)) return MakeCommand(kKaloCommandShowMessageAnswer);
  if (std::dynamic_pointer_cast<SendMessageToKLResp>(response)) return MakeCommand(kKaloCommandSendMessageAnswer);
  return false;
}

bool AppCommunicateData::writeMessage(bool bText, const std::optional<std::string>& text,
                                      const std::shared_ptr<KLMediaMessage>& message) {
  // The command is chosen by bText before the content is checked, so a failed message still leaves
  // the common keys.
  if (bText) {
    initCommonField(kKaloCommandTextMessage);
    return MakeTextMessage(text);
  }
  initCommonField(kKaloCommandMediaMessage);
  return MakeMediaMessage(message);
}

bool AppCommunicateData::MakeTextMessage(const std::optional<std::string>& text) {
  // Empty text is refused along with missing or too-long text. The text goes under "title", the
  // key textMessage reads.
  if (!text || text->empty() || !fits(text, kKaloTextLimit)) return false;
  put("title", *text);
  return true;
}

bool AppCommunicateData::MakeMediaMessage(const std::shared_ptr<KLMediaMessage>& message) {
  if (!message) return false;
  const MessageHead head{message->title(), message->descriptionText(), message->thumbData(), message->mediaTagName()};
  if (!headFits(head)) return false;
  // The thumbnail must be recognisable image data as well as fit its limit.
  if (head.thumbData && !gfx::Image::isImageData(*head.thumbData)) return false;
  // The head keys are written before the object is checked, so a failing object leaves them in the
  // dictionary with a false result.
  putText("title", head.title);
  putText("description", head.description);
  putData("thumbData", head.thumbData);
  putText("mediaTagName", head.mediaTagName);
  return MakeLinkObject(message->mediaObject());
}

bool AppCommunicateData::MakeLinkObject(const std::shared_ptr<ns::Object>& mediaObject) {
  if (!mediaObject) return false;
  const std::optional<MediaFields> fields = flatten(*mediaObject);
  // Example: a file object with an extension but no data has no mediaUrl, bytes or extInfo and is
  // refused, as is an object of a class outside the table.
  if (!fields || !hasContent(*fields) || !mediaFits(*fields)) return false;
  // The type goes in as a decimal string, which readMediaFields reads back.
  put("objectType", std::to_string(fields->objectType));
  for (const MediaTextKey& key : kMediaTextKeys) putText(key.key, (*fields).*key.field);
  putMediaBytes(fields->bytes);
  return true;
}

bool AppCommunicateData::MakeMediaInternalMessage(const std::shared_ptr<KLMediaInternalMessage>& message) {
  if (!message) return false;
  if (!propertList_) initCommonField(kKaloCommandMediaMessage);
  // The internal message is written as given, with no limit, thumbnail or content check, unlike
  // MakeMediaMessage.
  const MediaFields fields = fieldsOf(*message);
  putText("title", message->title());
  putText("description", message->descriptionText());
  putData("thumbData", message->thumbData());
  put("objectType", std::to_string(fields.objectType));
  putText("mediaTagName", message->mediaTagName());
  for (const MediaTextKey& key : kMediaTextKeys) putText(key.key, fields.*key.field);
  putMediaBytes(fields.bytes);
  return true;
}
