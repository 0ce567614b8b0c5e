// The Kalo kit's registration models in keyed archives.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/property_list.h"
#include "src/sdk/kalo/app_register_info.h"

namespace {

// Tests that AppRegisterInfo and AppSettingItem keep every field through a keyed archive under the
// exact keys stored, and that missing keys read as nothing, false or zero. filledInfo sets every
// field, including unsigned values past the signed 32-bit range (4000000000 and 0xFFFFFFFF), and
// expectSameInfo compares all of them, so a narrowed or dropped field shows up. The archive's root
// dictionary is found through "$top"/"root", read directly, or edited and re-serialised to see how
// decoding handles absent keys.
std::shared_ptr<AppRegisterInfo> filledInfo() {
  auto info = std::make_shared<AppRegisterInfo>();
  info->setAppAddedByUser(true);
  info->setAppID("kl3d9f0c2a71b84e56");
  info->setAppIdentifier("com.example.qmsecret");
  info->setAppName("秘密");
  info->setAppName4ZhTw("祕密");
  info->setAppName4EnUs("Secret");
  info->setAppDescription("匿名分享");
  info->setAppDescription4EnUs("Share anonymously");
  info->setAppDescription4ZhTw("匿名分享。");
  info->setAppInstallUrl("https://apps.example.invalid/app/1");
  info->setNeedUpdateInfo(true);
  info->setNeedUpdateIcon(false);
  info->setNeedUpdateWatermark(true);
  info->setAppInfoVer(4000000000u);
  info->setAppIconUrl("https://icons.example.invalid/1.png");
  info->setAppWatermarkUrl("https://icons.example.invalid/w.png");
  info->setLastUpdateInfoTime(1400000001);
  info->setLastUpdateWatermarkTime(1400000002);
  info->setLastUpdateIconTime(1400000003);
  info->setAppTypeList("1,2");
  info->setAppDevInfo("dev");
  info->setAppInfoFlag(0xFFFFFFFFu);
  info->setAppUpdateVersion(7);
  info->setAppCanShowNew(true);
  info->setIsNewApp(true);
  return info;
}

// Compares every getter, so one dropped field or wrong key fails the round trip.
void expectSameInfo(const AppRegisterInfo& a, const AppRegisterInfo& b) {
  EXPECT_EQ(a.appAddedByUser(), b.appAddedByUser());
  EXPECT_EQ(a.appID(), b.appID());
  EXPECT_EQ(a.appIdentifier(), b.appIdentifier());
  EXPECT_EQ(a.appName(), b.appName());
  EXPECT_EQ(a.appName4ZhTw(), b.appName4ZhTw());
  EXPECT_EQ(a.appName4EnUs(), b.appName4EnUs());
  EXPECT_EQ(a.appDescription(), b.appDescription());
  EXPECT_EQ(a.appDescription4EnUs(), b.appDescription4EnUs());
  EXPECT_EQ(a.appDescription4ZhTw(), b.appDescription4ZhTw());
  EXPECT_EQ(a.appInstallUrl(), b.appInstallUrl());
  EXPECT_EQ(a.needUpdateInfo(), b.needUpdateInfo());
  EXPECT_EQ(a.needUpdateIcon(), b.needUpdateIcon());
  EXPECT_EQ(a.needUpdateWatermark(), b.needUpdateWatermark());
  EXPECT_EQ(a.appInfoVer(), b.appInfoVer());
  EXPECT_EQ(a.appIconUrl(), b.appIconUrl());
  EXPECT_EQ(a.appWatermarkUrl(), b.appWatermarkUrl());
  EXPECT_EQ(a.lastUpdateInfoTime(), b.lastUpdateInfoTime());
  EXPECT_EQ(a.lastUpdateWatermarkTime(), b.lastUpdateWatermarkTime());
  EXPECT_EQ(a.lastUpdateIconTime(), b.lastUpdateIconTime());
  EXPECT_EQ(a.appTypeList(), b.appTypeList());
  EXPECT_EQ(a.appDevInfo(), b.appDevInfo());
  EXPECT_EQ(a.appInfoFlag(), b.appInfoFlag());
  EXPECT_EQ(a.appUpdateVersion(), b.appUpdateVersion());
  EXPECT_EQ(a.appCanShowNew(), b.appCanShowNew());
  EXPECT_EQ(a.isNewApp(), b.isNewApp());
}

// The archived object's own dictionary: the entry of $objects that names its class.
ns::Dictionary archivedFields(const ns::Data& archive) {
  // "root" under "$top" is a UID indexing "$objects", the array that holds the root object's own
  // dictionary.
  const ns::Value plist = ns::PropertyListSerialization::propertyListWithData(archive);
  const ns::Value& root = plist["$top"]["root"];
  // If the root is not a UID, index 0 is used, and a non-dictionary entry yields an empty
  // dictionary rather than a crash.
  const uint64_t index = ns::uidValue(root).value_or(0);
  const ns::Dictionary* fields = plist["$objects"].at(index).asDictionary();
  return fields ? *fields : ns::Dictionary{};
}

// Edits the root object's dictionary in place and writes the property list back as binary, so
// tests can remove keys from a real archive.
ns::Data rewritten(const ns::Data& archive, const std::function<void(ns::Dictionary&)>& edit) {
  ns::Value plist = ns::PropertyListSerialization::propertyListWithData(archive);
  const uint64_t index = ns::uidValue(plist["$top"]["root"]).value_or(0);
  ns::Array& objects = *plist.asDictionary()->find("$objects")->asArray();
  edit(*objects[index].asDictionary());
  return *ns::PropertyListSerialization::dataWithPropertyList(plist, ns::PropertyListFormat::Binary);
}

// The stored keys differ from the accessor names: "added", "description" and "appurl" are used,
// and several keys are lower case.
TEST(AppRegisterInfo, ArchiveKeepsEveryFieldUnderItsKey) {
  const auto info = filledInfo();
  const std::optional<ns::Data> archive = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(info));
  ASSERT_TRUE(archive);

  const ns::Dictionary fields = archivedFields(*archive);
  for (const char* key : {"added", "appID", "appIdentifier", "appName", "appName4ZhTw", "appName4EnUs", "description",
                          "description4EnUs", "description4ZhTw", "appurl", "needUpdateInfo", "needUpdateIcon",
                          "needUpdateWaterMark", "appInfoVer", "appiconurl", "appwatermarkurl", "lastUpdateInfoTime",
                          "lastUpdateWatermarkTime", "lastUpdateIconTime", "apptypelist", "appdevinfo", "appinfoflag",
                          "appupdateversion", "appcanshownew", "isnewapp"}) {
    EXPECT_TRUE(fields.contains(key)) << key;
  }
  // The watermark flag is stored under "needUpdateWaterMark" with a capital M, and the install
  // address under "appurl", not under their accessor names.
  EXPECT_EQ(fields.get("needUpdateWaterMark"), ns::Value(true));
  EXPECT_FALSE(fields.contains("needUpdateWatermark"));
  EXPECT_FALSE(fields.contains("appInstallUrl"));

  auto back = ns::KeyedUnarchiver::unarchiveObjectWithData(*archive).objectAs<AppRegisterInfo>();
  ASSERT_NE(back, nullptr);
  expectSameInfo(*back, *info);
}

TEST(AppRegisterInfo, MissingKeysReadAsNothing) {
  const auto archive = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(filledInfo()));
  ASSERT_TRUE(archive);
  const ns::Data lacking = rewritten(*archive, [](ns::Dictionary& fields) {
    // A failing ASSERT only leaves the lambda, so a missing key is reported but the archive is
    // still written.
    for (const char* key : {"appurl", "needUpdateWaterMark", "appInfoVer", "appinfoflag", "appName"}) {
      ASSERT_TRUE(fields.remove(key)) << key;
    }
  });
  auto back = ns::KeyedUnarchiver::unarchiveObjectWithData(lacking).objectAs<AppRegisterInfo>();
  ASSERT_NE(back, nullptr);
  // Each removed key reads as unset, false or zero, while the untouched appID and needUpdateInfo
  // keep their values.
  EXPECT_FALSE(back->appInstallUrl());
  EXPECT_FALSE(back->needUpdateWatermark());
  EXPECT_EQ(back->appInfoVer(), 0u);
  EXPECT_EQ(back->appInfoFlag(), 0u);
  EXPECT_FALSE(back->appName());
  EXPECT_EQ(back->appID(), "kl3d9f0c2a71b84e56");
  EXPECT_TRUE(back->needUpdateInfo());

  // A default object archived and read back must equal a default object, so decoding adds no
  // values of its own.
  const AppRegisterInfo empty;
  auto emptyBack = ns::KeyedUnarchiver::unarchiveObjectWithData(
                       *ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::make_shared<AppRegisterInfo>())))
                       .objectAs<AppRegisterInfo>();
  ASSERT_NE(emptyBack, nullptr);
  expectSameInfo(*emptyBack, empty);
}

TEST(AppRegisterInfo, DescriptionNamesTheApplication) {
  // Unset name and appid print as "(null)".
  EXPECT_EQ(filledInfo()->description(), "{ name:秘密 appid:kl3d9f0c2a71b84e56}");
  EXPECT_EQ(AppRegisterInfo().description(), "{ name:(null) appid:(null)}");
}

TEST(AppSettingItem, ArchiveKeepsEveryField) {
  auto item = std::make_shared<AppSettingItem>();
  item->setAppID("kl3d9f0c2a71b84e56");
  item->setOpenID("open-1");
  // A flag with the top bit set must come back as the same unsigned value.
  item->setFlag(0x80000001u);
  item->setAppAddedByUser(true);
  const auto archive = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(item));
  ASSERT_TRUE(archive);
  const ns::Dictionary fields = archivedFields(*archive);
  for (const char* key : {"appID", "openID", "flag", "appAddedByUser"}) EXPECT_TRUE(fields.contains(key)) << key;

  auto back = ns::KeyedUnarchiver::unarchiveObjectWithData(*archive).objectAs<AppSettingItem>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->appID(), item->appID());
  EXPECT_EQ(back->openID(), item->openID());
  EXPECT_EQ(back->flag(), 0x80000001u);
  EXPECT_TRUE(back->appAddedByUser());
}

}  // namespace
