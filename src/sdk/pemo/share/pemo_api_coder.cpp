/*
 * Implements the keyed-archive form of the share records. PemoApiObjectCoderImpl wraps one content
 * object. Encoding finds the object's kind in kKinds, writes the kind name under "objectType" and
 * version 1 under "ApiVersion", then title, description and the kind's own keys. Decoding reads
 * the name back, makes a fresh object of that kind and fills it only when the version is at least
 * 1. The pemo_coding helpers write no key for absent fields, and on reading they turn values of
 * the wrong type, or text that is not valid UTF-8, into absent fields; PemoApiAdItem and
 * PemoPluginMetadata use them with their own version keys.
 */
#include "src/sdk/pemo/share/pemo_api_coder.h"

#include <cstdio>

#include "platform/foundation/utf16.h"

NS_DEFINE_CODABLE_CLASS(PemoApiObjectCoderImpl, ns::Object)
NS_DEFINE_CODABLE_CLASS(PemoApiAdItem, ns::Object)
NS_DEFINE_CODABLE_CLASS(PemoPluginMetadata, ns::Object)

namespace pemo_coding {

std::optional<std::string> text(ns::KeyedUnarchiver& coder, std::string_view key) {
  const ns::Value value = coder.decodeObjectForKey(key);
  const std::string* string = value.asString();
  // A string that is not valid UTF-8 reads as absent rather than being kept.
  if (!string || !ns::utf16::isValidUtf8(*string)) return std::nullopt;
  return *string;
}

std::optional<ns::Data> data(ns::KeyedUnarchiver& coder, std::string_view key) {
  const ns::Value value = coder.decodeObjectForKey(key);
  if (const ns::Data* bytes = value.asData()) return *bytes;
  return std::nullopt;
}

std::optional<ns::URL> url(ns::KeyedUnarchiver& coder, std::string_view key) {
  const auto address = text(coder, key);
  // An absent or rejected text gives no URL, and so does any text URLWithString does not accept.
  return address ? ns::URL::URLWithString(*address) : std::nullopt;
}

// Absent values write no key, so the reader finds the key missing and reads the field back as
// absent.
void encode(ns::KeyedArchiver& coder, const std::optional<std::string>& text, std::string_view key) {
  if (text) coder.encodeObject(*text, key);
}

void encode(ns::KeyedArchiver& coder, const std::optional<ns::Data>& data, std::string_view key) {
  if (data) coder.encodeObject(*data, key);
}

void encode(ns::KeyedArchiver& coder, const std::optional<ns::URL>& url, std::string_view key) {
  // URLs are written as their absolute string, which url() parses back.
  if (url) coder.encodeObject(url->absoluteString(), key);
}

}  // namespace pemo_coding

namespace {

using namespace pemo_coding;

constexpr const char* kObjectType = "objectType";
constexpr const char* kApiVersion = "ApiVersion";
constexpr int32_t kCurrentVersion = 1;

enum class Kind { Text, Image, Extend, Audio, Video, News, URL, Result, Plain };

struct KindName {
  Kind kind;
  const char* name;
  const ns::Class& (*cls)();
};

// In the order objects are tested: a class matches its subclasses too, the first match decides.
const KindName kKinds[] = {
    {Kind::Text, "PemoApiTextObject", &PemoApiTextObject::staticClass},
    {Kind::Image, "PemoApiImageObject", &PemoApiImageObject::staticClass},
    {Kind::Extend, "PemoApiExtendObject", &PemoApiExtendObject::staticClass},
    {Kind::Audio, "PemoApiAudioObject", &PemoApiAudioObject::staticClass},
    {Kind::Video, "PemoApiVideoObject", &PemoApiVideoObject::staticClass},
    {Kind::News, "PemoApiNewsObject", &PemoApiNewsObject::staticClass},
    {Kind::URL, "PemoApiURLObject", &PemoApiURLObject::staticClass},
    {Kind::Result, "PemoApiResultObject", &PemoApiResultObject::staticClass},
    {Kind::Plain, "PemoApiObject", &PemoApiObject::staticClass},
};

// Plain, and any value the switch does not name, gives a base PemoApiObject.
std::shared_ptr<PemoApiObject> make(Kind kind) {
  switch (kind) {
    case Kind::Text: return std::make_shared<PemoApiTextObject>();
    case Kind::Image: return std::make_shared<PemoApiImageObject>();
    case Kind::Extend: return std::make_shared<PemoApiExtendObject>();
    case Kind::Audio: return std::make_shared<PemoApiAudioObject>();
    case Kind::Video: return std::make_shared<PemoApiVideoObject>();
    case Kind::News: return std::make_shared<PemoApiNewsObject>();
    case Kind::URL: return std::make_shared<PemoApiURLObject>();
    case Kind::Result: return std::make_shared<PemoApiResultObject>();
    case Kind::Plain: break;
  }
  return std::make_shared<PemoApiObject>();
}

}  // namespace

void PemoApiObjectCoderImpl::encodeWithCoder(ns::KeyedArchiver& coder) const {
  // A coder without an object writes nothing, not even objectType, so decoding its archive leaves
  // obj_ empty.
  if (!obj_) return;
  // Starts from the last entry, the base PemoApiObject, so an object that matches no earlier class
  // is written as Plain with only title and description.
  const KindName* kind = &kKinds[std::size(kKinds) - 1];
  for (const KindName& k : kKinds) {
    if (obj_->isKindOf(k.cls())) {
      kind = &k;
      break;
    }
  }
  // The reader matches this name exactly against the kKinds names.
  coder.encodeObject(kind->name, kObjectType);
  coder.encodeInt32(kCurrentVersion, kApiVersion);
  encode(coder, obj_->title(), "title");
  encode(coder, obj_->descriptionValue(), "description");
  switch (kind->kind) {
    case Kind::Text:
      encode(coder, static_cast<const PemoApiTextObject&>(*obj_).text(), "text");
      break;
    case Kind::Image:
    // Image is read through PemoApiExtendObject, so it writes the same keys as Extend.
    case Kind::Extend: {
      const auto& extend = static_cast<const PemoApiExtendObject&>(*obj_);
      encode(coder, extend.data(), "data");
      encode(coder, extend.previewImageData(), "previewImageData");
      break;
    }
    case Kind::Audio:
    case Kind::Video:
    case Kind::News:
    // Audio, Video and News are read through PemoApiURLObject and written as links: content type,
    // URL and preview bytes.
    case Kind::URL: {
      const auto& link = static_cast<const PemoApiURLObject&>(*obj_);
      coder.encodeInt32(link.targetContentType(), "targetContentType");
      encode(coder, link.url(), "url");
      encode(coder, link.previewImageData(), "previewImageData");
      break;
    }
    case Kind::Result: {
      const auto& result = static_cast<const PemoApiResultObject&>(*obj_);
      encode(coder, result.error(), "error");
      encode(coder, result.errorDescription(), "errorDescription");
      break;
    }
    case Kind::Plain:
      break;
  }
}

bool PemoApiObjectCoderImpl::initWithCoder(ns::KeyedUnarchiver& coder) {
  const auto type = text(coder, kObjectType);
  const int32_t version = coder.decodeInt32ForKey(kApiVersion);
  // A missing or unknown type leaves obj_ empty but still returns true, so the decode succeeds and
  // unarchive returns a null object.
  if (!type) return true;
  const KindName* kind = nullptr;
  for (const KindName& k : kKinds) {
    // There is no break, but the names are distinct, so at most one entry matches and the result
    // is the same as a first match.
    if (*type == k.name) kind = &k;
  }
  if (!kind) return true;
  obj_ = make(kind->kind);
  // Below version 1 the object exists with its kind but stays blank, with every field unset.
  if (version < 1) return true;
  obj_->setTitle(text(coder, "title"));
  obj_->setDescription(text(coder, "description"));
  switch (kind->kind) {
    case Kind::Text:
      static_cast<PemoApiTextObject&>(*obj_).setText(text(coder, "text"));
      break;
    case Kind::Image:
    case Kind::Extend: {
      auto& extend = static_cast<PemoApiExtendObject&>(*obj_);
      extend.setData(data(coder, "data"));
      extend.setPreviewImageData(data(coder, "previewImageData"));
      break;
    }
    case Kind::Audio:
    case Kind::Video:
    case Kind::News:
    case Kind::URL: {
      auto& link = static_cast<PemoApiURLObject&>(*obj_);
      link.setTargetContentType(coder.decodeInt32ForKey("targetContentType"));
      link.setUrl(url(coder, "url"));
      link.setPreviewImageData(data(coder, "previewImageData"));
      break;
    }
    case Kind::Result: {
      auto& result = static_cast<PemoApiResultObject&>(*obj_);
      result.setError(text(coder, "error"));
      result.setErrorDescription(text(coder, "errorDescription"));
      break;
    }
    case Kind::Plain:
      break;
  }
  return true;
}

// Wraps object in a fresh coder and archives that coder as the root; a null object gives an
// archive whose root writes no fields.
std::optional<ns::Data> PemoApiObjectCoderImpl::archive(const std::shared_ptr<PemoApiObject>& object) {
  return ns::KeyedArchiver::archivedDataWithRootObject(
      ns::Value(std::static_pointer_cast<ns::Object>(std::make_shared<PemoApiObjectCoderImpl>(object))));
}

std::shared_ptr<PemoApiObject> PemoApiObjectCoderImpl::unarchive(const ns::Data& data) {
  ns::KeyedUnarchiver unarchiver(data);
  // Decoding is limited to PemoApiObjectCoderImpl; any failure the unarchiver reports, or no root
  // coder, gives nullptr.
  unarchiver.setAllowedClasses({&PemoApiObjectCoderImpl::staticClass()});
  auto coder = unarchiver.decodeObjectOfClass<PemoApiObjectCoderImpl>("root");
  if (unarchiver.failed() || !coder) return nullptr;
  return coder->obj();
}

void PemoApiAdItem::encodeWithCoder(ns::KeyedArchiver& coder) const {
  coder.encodeInt32(1, "version");
  encode(coder, title_, "title");
  encode(coder, description_, "desc");
  encode(coder, imageData_, "imgdata");
  encode(coder, target_, "target");
}

bool PemoApiAdItem::initWithCoder(ns::KeyedUnarchiver& coder) {
  // Ad items are written at version 1 and filled only when read back at version 1; any other
  // version leaves every field unset.
  if (coder.decodeInt32ForKey("version") != 1) return true;
  title_ = text(coder, "title");
  description_ = text(coder, "desc");
  imageData_ = data(coder, "imgdata");
  target_ = url(coder, "target");
  return true;
}

std::string PemoPluginMetadata::description() const {
  // Absent texts show as "(null)", and each icon shows its name and byte count, 0 for a value that
  // is not data; one 2048-byte icon "a.png" adds "iconname: a.png" and "iconsize: 2048".
  auto shown = [](const std::optional<std::string>& text) { return text.value_or("(null)"); };
  std::string out = "ApiVersion: " + std::to_string(apiVersion_) + "\n";
  out += "scheme: " + shown(scheme_) + "\n";
  out += "displayName: " + shown(displayName_) + "\n";
  out += "bundleIdentifier: " + shown(bundleIdentifier_) + "\n";
  out += "version: " + shown(version_) + "\n";
  out += "iconFiles:\n{\n";
  for (const auto& [name, icon] : iconFiles_) {
    const ns::Data* bytes = icon.asData();
    // A key that is not text falls back to its own description.
    out += "iconname: " + (name.asString() ? *name.asString() : name.description()) + "\n";
    out += "iconsize: " + std::to_string(bytes ? static_cast<int>(bytes->size()) : 0) + "\n";
  }
  return out + "}";
}

void PemoPluginMetadata::encodeWithCoder(ns::KeyedArchiver& coder) const {
  coder.encodeInt32(apiVersion_, "ApiVersion");
  encode(coder, scheme_, "scheme");
  encode(coder, displayName_, "displayName");
  encode(coder, bundleIdentifier_, "bundleIdentifier");
  encode(coder, version_, "version");
  // The icon dictionary is written whole, even when it is empty.
  coder.encodeObject(iconFiles_, "iconFiles");
}

bool PemoPluginMetadata::initWithCoder(ns::KeyedUnarchiver& coder) {
  apiVersion_ = coder.decodeInt32ForKey("ApiVersion");
  // A version of 0 or below stops decoding: the other fields stay at their defaults, while
  // apiVersion_ keeps the value read.
  if (apiVersion_ <= 0) return true;
  scheme_ = text(coder, "scheme");
  displayName_ = text(coder, "displayName");
  bundleIdentifier_ = text(coder, "bundleIdentifier");
  version_ = text(coder, "version");
  const ns::Value icons = coder.decodeObjectForKey("iconFiles");
  // An iconFiles value that is not a dictionary leaves the icons unchanged.
  if (const ns::Dictionary* dictionary = icons.asDictionary()) iconFiles_ = *dictionary;
  return true;
}
