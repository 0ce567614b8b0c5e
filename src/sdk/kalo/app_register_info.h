// The Kalo kit's keyed-archivable registration models: AppSettingItem, one application's
// setting, and AppRegisterInfo, an application's registration information (names and
// descriptions in three languages, install, icon and watermark addresses, update times, flags).
//
// Nothing in the kit creates or reads them today; they are kept because their archive form is
// fixed: each property under its own key, in the order the classes declare them, some keys
// spelled differently from the property ("added", "description", "appurl",
// "needUpdateWaterMark", lower-case "appiconurl"...). A key missing from an archive reads as nil,
// 0 or false. Plain holders; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "src/bean/qm_property.h"

class AppSettingItem : public ns::Object {
  NS_DECLARE_CLASS(AppSettingItem)
  QM_PROPERTY(std::optional<std::string>, appID, setAppID)
  QM_PROPERTY(std::optional<std::string>, openID, setOpenID)
  QM_PROPERTY(uint32_t, flag, setFlag)
  QM_PROPERTY(bool, appAddedByUser, setAppAddedByUser)

 public:
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

 private:
  // Every property with its key and coded kind, in archive order; for writing and reading.
  template <typename Self, typename Coder>
  static void code(Self& self, Coder& coder);
};

class AppRegisterInfo : public ns::Object {
  NS_DECLARE_CLASS(AppRegisterInfo)
  QM_PROPERTY(bool, appAddedByUser, setAppAddedByUser)
  QM_PROPERTY(std::optional<std::string>, appID, setAppID)
  QM_PROPERTY(std::optional<std::string>, appIdentifier, setAppIdentifier)
  QM_PROPERTY(std::optional<std::string>, appName, setAppName)
  QM_PROPERTY(std::optional<std::string>, appName4ZhTw, setAppName4ZhTw)
  QM_PROPERTY(std::optional<std::string>, appName4EnUs, setAppName4EnUs)
  QM_PROPERTY(std::optional<std::string>, appDescription, setAppDescription)
  QM_PROPERTY(std::optional<std::string>, appDescription4EnUs, setAppDescription4EnUs)
  QM_PROPERTY(std::optional<std::string>, appDescription4ZhTw, setAppDescription4ZhTw)
  QM_PROPERTY(std::optional<std::string>, appInstallUrl, setAppInstallUrl)
  QM_PROPERTY(bool, needUpdateInfo, setNeedUpdateInfo)
  QM_PROPERTY(bool, needUpdateIcon, setNeedUpdateIcon)
  QM_PROPERTY(bool, needUpdateWatermark, setNeedUpdateWatermark)
  QM_PROPERTY(uint32_t, appInfoVer, setAppInfoVer)
  QM_PROPERTY(std::optional<std::string>, appIconUrl, setAppIconUrl)
  QM_PROPERTY(std::optional<std::string>, appWatermarkUrl, setAppWatermarkUrl)
  QM_PROPERTY(uint32_t, lastUpdateInfoTime, setLastUpdateInfoTime)
  QM_PROPERTY(uint32_t, lastUpdateWatermarkTime, setLastUpdateWatermarkTime)
  QM_PROPERTY(uint32_t, lastUpdateIconTime, setLastUpdateIconTime)
  QM_PROPERTY(std::optional<std::string>, appTypeList, setAppTypeList)
  QM_PROPERTY(std::optional<std::string>, appDevInfo, setAppDevInfo)
  QM_PROPERTY(uint32_t, appInfoFlag, setAppInfoFlag)
  QM_PROPERTY(uint32_t, appUpdateVersion, setAppUpdateVersion)
  QM_PROPERTY(bool, appCanShowNew, setAppCanShowNew)
  QM_PROPERTY(bool, isNewApp, setIsNewApp)

 public:
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;
  // "{ name:<appName> appid:<appID>}", "(null)" for a missing one.
  std::string description() const override;

 private:
  template <typename Self, typename Coder>
  static void code(Self& self, Coder& coder);
};
