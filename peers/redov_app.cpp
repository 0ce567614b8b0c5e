#include "peers/redov_app.h"

#include <mutex>
#include <set>
#include <utility>

#include "peers/pemo_app.h"
#include "peers/url_query.h"
#include "platform/foundation/data.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/url.h"
#include "platform/security/digest.h"
#include "platform/ui/pasteboard.h"

namespace qmpeers {
namespace {

// The scheme responses arrive on; only Exchange and Sharing applications declare it.
constexpr const char* kResponseScheme = "zevadudeve.redov.reqContent";
// The scheme shares arrive on; only Sharing applications declare it.
constexpr const char* kShareScheme = "mredovopensdk";

// How the exchange writes its numbers: integers and floats stand in the archive as they are.
bool isIntegerKey(const std::string& key) {
  // Both encodeWithCoder and initWithCoder consult this set, so a value read back under one of
  // these keys comes back as an integer.
  static const std::set<std::string> keys{"nMessageType", "nPlatform", "nSdkVersion", "nSeq", "nRetCode",
                                          "nVersion",     "nType",     "detailRetCode", "retCode", "seq"};
  return keys.count(key) > 0;
}
bool isFloatKey(const std::string& key) { return key == "imageWidth" || key == "imageHeight"; }

// The objects of the fake: the values of their archive keys, written as the exchange writes them
// and read back by the keys each class knows.
class RedovObject : public ns::Object {
 public:
  // The keys initWithCoder looks for when reading.
  virtual std::vector<std::string> keys() const = 0;
  // Writes every entry of fields, whether or not keys() lists it, so a test can put keys in an
  // archive that the receiving class does not know.
  void encodeWithCoder(ns::KeyedArchiver& coder) const override {
    for (const auto& [k, value] : fields) {
      const std::string& key = k.stringValue();
      if (isIntegerKey(key)) {
        coder.encodeInteger(value.int64Value(), key);
      } else if (isFloatKey(key)) {
        coder.encodeFloat(static_cast<float>(value.doubleValue()), key);
      } else {
        coder.encodeObject(value, key);
      }
    }
  }
  // Reads only the keys() actually present; a missing key is left out of fields, not given a
  // default.
  bool initWithCoder(ns::KeyedUnarchiver& coder) override {
    for (const std::string& key : keys()) {
      if (!coder.containsValueForKey(key)) continue;
      if (isIntegerKey(key)) {
        fields.set(key, coder.decodeIntegerForKey(key));
      } else if (isFloatKey(key)) {
        fields.set(key, static_cast<double>(coder.decodeFloatForKey(key)));
      } else {
        fields.set(key, coder.decodeObjectForKey(key));
      }
    }
    // Missing keys never make decoding fail.
    return true;
  }
  // Archive key to value. It is filled by contentObject/archive when writing and by initWithCoder
  // when reading.
  ns::Dictionary fields;
};

// Declares a RedovObject subclass whose keys() answers the listed archive keys; its base class for
// archiving is set separately by NS_DEFINE_CODABLE_CLASS.
#define REDOV_CLASS(Name, ...)                                                          \
  class Name : public RedovObject {                                                     \
    NS_DECLARE_CLASS(Name)                                                              \
   public:                                                                              \
    std::vector<std::string> keys() const override { return {__VA_ARGS__}; }             \
  };

// The keys every message object shares, prepended to each message class's own keys.
#define REDOV_BASE_KEYS "nVersion", "sName", "dictExpandInfo"
REDOV_CLASS(RedovRequest, "nMessageType", "nPlatform", "nSdkVersion", "nSeq", "arrMessage", "sAppID", "description")
REDOV_CLASS(RedovResponse, "nRetCode", "sRetMsg", "objReq")
REDOV_CLASS(RedovBase, REDOV_BASE_KEYS)
REDOV_CLASS(RedovText, REDOV_BASE_KEYS, "sText")
REDOV_CLASS(RedovImage, REDOV_BASE_KEYS, "dataImage", "sUrl", "dataThumbImage", "description", "imageWidth",
            "imageHeight", "nType")
REDOV_CLASS(RedovNewerImage, REDOV_BASE_KEYS, "dataImage", "sUrl", "dataThumbImage", "description", "imageWidth",
            "imageHeight", "nType")
REDOV_CLASS(RedovAudio, REDOV_BASE_KEYS, "sUrl", "sImagePreviewUrl", "dataImagePreview", "description")
REDOV_CLASS(RedovVideo, REDOV_BASE_KEYS, "sUrl", "nType", "sImagePreviewUrl", "dataImagePreview", "description")
REDOV_CLASS(RedovImageAndVideo, REDOV_BASE_KEYS, "imageMessage", "videoMessage")
REDOV_CLASS(RedovSticker, REDOV_BASE_KEYS)
REDOV_CLASS(RedovForeign, "detailRetCode", "retCode", "seq")

NS_DEFINE_CODABLE_CLASS(RedovRequest, ns::Object)
NS_DEFINE_CODABLE_CLASS(RedovResponse, ns::Object)
NS_DEFINE_CODABLE_CLASS(RedovBase, ns::Object)
NS_DEFINE_CODABLE_CLASS(RedovText, RedovBase)
NS_DEFINE_CODABLE_CLASS(RedovImage, RedovBase)
NS_DEFINE_CODABLE_CLASS(RedovNewerImage, RedovImage)
NS_DEFINE_CODABLE_CLASS(RedovAudio, RedovBase)
NS_DEFINE_CODABLE_CLASS(RedovVideo, RedovBase)
NS_DEFINE_CODABLE_CLASS(RedovImageAndVideo, RedovBase)
NS_DEFINE_CODABLE_CLASS(RedovSticker, ns::Object)
NS_DEFINE_CODABLE_CLASS(RedovForeign, ns::Object)

// The fake's classes and the names the exchange knows them by.
const std::vector<std::pair<const ns::Class*, std::string>>& wireNames() {
  // One table serves both directions: archive() registers these as the names classes are written
  // under, and readResponse() registers them as the classes those names are read into.
  static const std::vector<std::pair<const ns::Class*, std::string>> names{
      {&RedovRequest::staticClass(), "RezidarApiReq"},
      {&RedovResponse::staticClass(), "RezidarApiResp"},
      {&RedovBase::staticClass(), "RezidarBaseMessageObj"},
      {&RedovText::staticClass(), "RezidarTextMessageObjV1"},
      {&RedovImage::staticClass(), "RezidarImageMessageObjV1"},
      {&RedovNewerImage::staticClass(), "RezidarImageMessageObjV2"},
      {&RedovAudio::staticClass(), "RezidarAudioMessageObjV1"},
      {&RedovVideo::staticClass(), "RezidarVideoMessageV1"},
      {&RedovImageAndVideo::staticClass(), "RezidarImageAndVideoMessageObjV1"},
      {&RedovSticker::staticClass(), "RezidarStickerMessageObjV1"},
      {&RedovForeign::staticClass(), "APIResponse"},
  };
  return names;
}

std::string wireName(const ns::Object& object) {
  for (const auto& [cls, name] : wireNames()) {
    // An exact class match: a RedovNewerImage matches its own entry, not its base RedovImage's.
    if (&object.objectClass() == cls) return name;
  }
  // A class outside the table keeps its own class name.
  return object.className();
}

// Builds the object for one listed content, carrying its fields unchanged.
std::shared_ptr<RedovObject> contentObject(const REdovApp::Content& content) {
  using Class = REdovApp::Content::Class;
  std::shared_ptr<RedovObject> object;
  switch (content.cls) {
    case Class::Base: object = std::make_shared<RedovBase>(); break;
    case Class::Text: object = std::make_shared<RedovText>(); break;
    case Class::Image: object = std::make_shared<RedovImage>(); break;
    case Class::NewerImage: object = std::make_shared<RedovNewerImage>(); break;
    case Class::Audio: object = std::make_shared<RedovAudio>(); break;
    case Class::Sticker: object = std::make_shared<RedovSticker>(); break;
    case Class::NotExchange: object = std::make_shared<RedovForeign>(); break;
  }
  // Each Class value in the switch creates an object before this dereference.
  object->fields = content.fields;
  return object;
}

// A fake object read back, as a dictionary of its keys with "class" its exchange name.
ns::Value described(const ns::Value& value) {
  // Any value that is not a RedovObject, strings and data included, is returned as it stands.
  const auto object = value.objectAs<RedovObject>();
  if (!object) return value;
  ns::Dictionary out{{"class", wireName(*object)}};
  for (const auto& [key, field] : object->fields) {
    // Arrays are rebuilt element by element, so contents nested in "arrMessage" become
    // dictionaries too.
    if (const ns::Array* array = field.asArray()) {
      ns::Array elements;
      for (const ns::Value& element : *array) elements.push_back(described(element));
      out.set(key, elements);
    } else {
      out.set(key, described(field));
    }
  }
  return out;
}

// Reads (and takes off the general pasteboard) the response a URL names.
REdovApp::Received readResponse(const std::string& text) {
  // Each early return hands back the URL and whatever was parsed so far, with decoded still false.
  REdovApp::Received got;
  got.url = text;
  const auto url = ns::URL::URLWithString(text);
  if (!url) return got;
  got.pasteboardName = queryValue(*url, "kPastboardName");
  got.pasteboardType = queryValue(*url, "kPastboardType");
  // false: an absent pasteboard is not created, and it leaves data empty.
  const auto board = ui::Pasteboard::pasteboardWithName(got.pasteboardName, false);
  const std::optional<ns::Data> data = board ? board->dataForPasteboardType(got.pasteboardType) : std::nullopt;
  if (!data) return got;
  // Emptied once read, so the same response is taken only once.
  board->setItems({});
  ns::KeyedUnarchiver reader(*data);
  // Without these mappings the exchange's class names would not resolve to the fake's classes.
  for (const auto& [cls, name] : wireNames()) reader.setClass(*cls, name);
  // "object" is the root key archive() writes under.
  const auto response = reader.decodeObjectOfClass<RedovResponse>("object");
  if (!response) return got;
  got.decoded = true;
  got.retCode = response->fields.get("nRetCode").int64Value();
  const ns::Value message = response->fields.get("sRetMsg");
  if (message.isString()) got.retMsg = message.stringValue();
  // The answered request, flattened. It is kept only when it decodes to a RedovObject, since only
  // then is it a dictionary.
  const ns::Value request = described(response->fields.get("objReq"));
  if (const ns::Dictionary* fields = request.asDictionary()) got.request = *fields;
  return got;
}

}  // namespace

// Held strongly by REdovApp and weakly by the URL callback, so the callback does nothing once the
// application is gone.
struct REdovApp::State {
  mutable std::mutex mutex;
  std::vector<Received> received;
  std::vector<Share> shares;
};

namespace {

// Reads a share and hands it to Pemo as "mpemo://share/to_fri?src_scheme=…&message_type=7", for
// the sender registered last on the Pemo registry (the one that has just shared).
REdovApp::Share takeShare(ui::PeerApplication& self, const std::string& url) {
  // handedOver stays empty unless a sender is found and Pemo accepts the URL.
  REdovApp::Share share{url, PemoApp::message(), {}};
  std::string sender;
  // Each registered app with a non-empty string scheme overwrites sender, so the last one in the
  // registry wins.
  for (const ns::Dictionary& app : PemoApp::registeredApps()) {
    const ns::Value scheme = app.get("scheme");
    if (scheme.isString() && !scheme.stringValue().empty()) sender = scheme.stringValue();
  }
  if (sender.empty()) return share;
  // The message's numeric "type" is used when there is one; e.g. a missing or string type gives
  // "7".
  const std::string type = share.message.get("type").isNumber() ? std::to_string(share.message.get("type").int64Value()) : "7";
  // Reserved characters are escaped so the scheme cannot break the query.
  share.handedOver = "mpemo://share/to_fri?src_scheme=" + ns::addingPercentEscapes(sender, "!*'();:@&=+$,/?%#[]") +
                     "&message_type=" + type;
  // A URL that no application opens is not reported as handed over.
  if (!self.openURL(share.handedOver)) share.handedOver.clear();
  return share;
}

}  // namespace

REdovApp::REdovApp(Kind kind) : state_(std::make_shared<State>()) {
  std::vector<std::string> schemes{"videre"};
  // Old applications declare only "videre" and so never receive responses.
  if (kind != Kind::Old) schemes.push_back(kResponseScheme);
  if (kind == Kind::Sharing) schemes.push_back(kShareScheme);
  // Weak, so the installed peer does not keep State alive after the destructor uninstalls it.
  std::weak_ptr<State> weakState = state_;
  peer_ = std::make_shared<ui::PeerApplication>(
      kBundleID, schemes, [weakState](ui::PeerApplication& self, const std::string& url, const std::string&) {
        auto state = weakState.lock();
        // A prefix test: rfind at position 0 matches only at the start of the URL.
        if (state && url.rfind(std::string(kShareScheme) + "://rdapp/share", 0) == 0) {
          Share share = takeShare(self, url);
          std::lock_guard lock(state->mutex);
          state->shares.push_back(std::move(share));
          return true;
        }
        // Any other URL, including "videre" ones, is accepted but ignored while the application
        // lives, and refused once State is gone.
        if (!state || url.rfind(std::string(kResponseScheme) + "://", 0) != 0) return state != nullptr;
        Received got = readResponse(url);
        std::lock_guard lock(state->mutex);
        state->received.push_back(std::move(got));
        return true;
      });
  // Installed now and uninstalled by bundle identifier in the destructor.
  ui::ApplicationRegistry::shared().install(peer_);
}

REdovApp::~REdovApp() { ui::ApplicationRegistry::shared().uninstall(kBundleID); }

ns::Data REdovApp::archive(const Request& request) {
  auto object = std::make_shared<RedovRequest>();
  ns::Array messages;
  for (const Content& content : request.messages) messages.push_back(contentObject(content));
  // The numeric header keys are among the integer keys, so they are written as archive integers.
  object->fields = ns::Dictionary{{"nMessageType", request.messageType},
                                  {"nPlatform", request.platform},
                                  {"nSdkVersion", request.sdkVersion},
                                  {"nSeq", request.seq},
                                  {"arrMessage", messages}};
  // The optional keys are written only when set, so an archive can lack them entirely.
  if (request.appId) object->fields.set("sAppID", *request.appId);
  if (request.description) object->fields.set("description", *request.description);
  ns::KeyedArchiver archiver;
  for (const auto& [cls, name] : wireNames()) archiver.setClassName(name, *cls);
  archiver.encodeObject(ns::Value(object), "object");
  // A failed encoding gives empty data rather than an error.
  return archiver.encodedData().value_or(ns::Data());
}

std::string REdovApp::placeRequest(const std::string& appScheme, const ns::Data& archive, const std::string& type) {
  const auto board = ui::Pasteboard::generalPasteboard();
  // The type doubles as the item's pasteboard type and the URL's kPastboardType, so the receiver
  // can find it.
  board->setData(archive, type);
  return appScheme + "://kDidoreReqContent/kRezidarReqContent?kPastboardName=" +
         ns::addingPercentEscapes(board->name(), "!*'();:@&=+$,/?%#[]") + "&kPastboardType=" + type;
}

std::string REdovApp::sendRequest(const std::string& appScheme, const std::string& appBundleIdentifier,
                                      const Request& request) {
  // The pasteboard type is the hex MD5 digest of the receiving application's bundle identifier.
  const std::string url = placeRequest(appScheme, archive(request), ns::hexString(sec::md5(appBundleIdentifier)));
  peer_->openURL(url);
  return url;
}

// Answers copies, taken under the mutex the URL callback appends under.
std::vector<REdovApp::Received> REdovApp::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::vector<REdovApp::Share> REdovApp::shares() const {
  std::lock_guard lock(state_->mutex);
  return state_->shares;
}

}  // namespace qmpeers
