/*
 * Archives and restores AppSettingItem and AppRegisterInfo with a keyed archiver. Each class has
 * one template, code(), that lists every property with its key and coded kind. encodeWithCoder
 * runs it with an Encoder that writes, and initWithCoder runs it with a Decoder that reads into
 * the same members, so a key or kind changed in code() changes both directions at once. Both
 * directions code the ns::Object part first.
 */
#include "src/sdk/kalo/app_register_info.h"

#include "platform/foundation/keyed_archiver.h"
#include "src/bean/qm_archive_text.h"

NS_DEFINE_CODABLE_CLASS(AppSettingItem, ns::Object)
NS_DEFINE_CODABLE_CLASS(AppRegisterInfo, ns::Object)

namespace {

// The coded kinds of the archive: object, BOOL, 32-bit integer and the platform's integer.
struct Encoder {
  ns::KeyedArchiver& coder;
  void object(const std::optional<std::string>& text, const char* key) { qm_archive::encodeText(coder, text, key); }
  void boolean(bool value, const char* key) { coder.encodeBool(value, key); }
  // Stores the unsigned value as its signed 32-bit form, so a value above 2147483647 goes into the
  // archive as negative. The reverse cast in Decoder::int32 gives the unsigned value back, for
  // example 4294967295 written as -1 reads as 4294967295.
  void int32(uint32_t value, const char* key) { coder.encodeInt32(static_cast<int32_t>(value), key); }
  void integer(uint32_t value, const char* key) { coder.encodeInteger(value, key); }
};

// The mirror of Encoder, with the same four kinds. Each method assigns whatever the unarchiver
// returns for the key, so a member always takes the decoded value even when the key is absent.
struct Decoder {
  ns::KeyedUnarchiver& coder;
  void object(std::optional<std::string>& text, const char* key) { text = qm_archive::decodeText(coder, key); }
  void boolean(bool& value, const char* key) { value = coder.decodeBoolForKey(key); }
  void int32(uint32_t& value, const char* key) { value = static_cast<uint32_t>(coder.decodeInt32ForKey(key)); }
  void integer(uint32_t& value, const char* key) { value = static_cast<uint32_t>(coder.decodeIntegerForKey(key)); }
};

}  // namespace

// Self is const when encodeWithCoder passes *this and mutable when initWithCoder does, so one key
// list serves both directions.
template <typename Self, typename Coder>
void AppSettingItem::code(Self& self, Coder& coder) {
  coder.object(self.appID_, "appID");
  coder.object(self.openID_, "openID");
  coder.int32(self.flag_, "flag");
  coder.boolean(self.appAddedByUser_, "appAddedByUser");
}

void AppSettingItem::encodeWithCoder(ns::KeyedArchiver& coder) const {
  ns::Object::encodeWithCoder(coder);
  Encoder encoder{coder};
  code(*this, encoder);
}

bool AppSettingItem::initWithCoder(ns::KeyedUnarchiver& coder) {
  if (!ns::Object::initWithCoder(coder)) return false;
  Decoder decoder{coder};
  code(*this, decoder);
  // Failure is checked once, after all keys are read, so a partly read object is still reported as
  // false.
  return !coder.failed();
}

template <typename Self, typename Coder>
void AppRegisterInfo::code(Self& self, Coder& coder) {
  // Several keys differ from their property names ("added", "description", "appurl"). Renaming a
  // key means that archives written with the old key read it as false, nil or 0.
  coder.boolean(self.appAddedByUser_, "added");
  coder.object(self.appID_, "appID");
  coder.object(self.appIdentifier_, "appIdentifier");
  coder.object(self.appName_, "appName");
  coder.object(self.appName4ZhTw_, "appName4ZhTw");
  coder.object(self.appName4EnUs_, "appName4EnUs");
  coder.object(self.appDescription_, "description");
  coder.object(self.appDescription4EnUs_, "description4EnUs");
  coder.object(self.appDescription4ZhTw_, "description4ZhTw");
  coder.object(self.appInstallUrl_, "appurl");
  coder.boolean(self.needUpdateInfo_, "needUpdateInfo");
  coder.boolean(self.needUpdateIcon_, "needUpdateIcon");
  coder.boolean(self.needUpdateWatermark_, "needUpdateWaterMark");
  // The version and the three times use the platform integer kind, while the flags use int32.
  // Changing a member's kind changes its archive form.
  coder.integer(self.appInfoVer_, "appInfoVer");
  coder.object(self.appIconUrl_, "appiconurl");
  coder.object(self.appWatermarkUrl_, "appwatermarkurl");
  coder.integer(self.lastUpdateInfoTime_, "lastUpdateInfoTime");
  coder.integer(self.lastUpdateWatermarkTime_, "lastUpdateWatermarkTime");
  coder.integer(self.lastUpdateIconTime_, "lastUpdateIconTime");
  coder.object(self.appTypeList_, "apptypelist");
  coder.object(self.appDevInfo_, "appdevinfo");
  coder.int32(self.appInfoFlag_, "appinfoflag");
  coder.int32(self.appUpdateVersion_, "appupdateversion");
  coder.boolean(self.appCanShowNew_, "appcanshownew");
  coder.boolean(self.isNewApp_, "isnewapp");
}

void AppRegisterInfo::encodeWithCoder(ns::KeyedArchiver& coder) const {
  ns::Object::encodeWithCoder(coder);
  Encoder encoder{coder};
  code(*this, encoder);
}

bool AppRegisterInfo::initWithCoder(ns::KeyedUnarchiver& coder) {
  if (!ns::Object::initWithCoder(coder)) return false;
  Decoder decoder{coder};
  code(*this, decoder);
  return !coder.failed();
}

std::string AppRegisterInfo::description() const {
  // A missing name or id prints as "(null)".
  return "{ name:" + appName().value_or("(null)") + " appid:" + appID().value_or("(null)") + "}";
}
