// SayoSDK3rdApp: the identity of an application taking part in the Sayo exchange: its name, Sayo
// application key, bundle identifier and icon.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

// A plain value object with identity. Two are equal when they are the same object, or when the
// other is of this class (or a subclass) and both have the same appKey and bundleID (two absent
// values count as the same). Threads: any, as long as one is not changed while read elsewhere;
// currentApp() reads the main bundle, which is thread-safe.
class SayoSDK3rdApp : public ns::Object {
  NS_DECLARE_CLASS(SayoSDK3rdApp)
 public:
  SayoSDK3rdApp() = default;

  // This application as the kit presents it, built afresh on each call: the main bundle's display
  // name, identifier and icon (the second of its icon files, or its only one, or else the first of
  // "icon@2x.png", "Icon@2x.png", "icon.png", "Icon.png" that can be read), with the key
  // registered with SayoSDK.
  static std::shared_ptr<SayoSDK3rdApp> currentApp();

  // "name", "appKey", "bundleID", "iconData", each only when set.
  static ns::Dictionary dictionaryWithApp(const SayoSDK3rdApp& app);
  // The same four keys read back; entries of another kind (from another application) are ignored.
  static std::shared_ptr<SayoSDK3rdApp> appWithDictionary(const ns::Dictionary& dictionary);

  static std::string callbackSchemePrefix() { return "sy"; }
  // "sy" + key + "://".
  static std::string callbackSchemeWithAppKey(const std::string& appKey) { return callbackSchemePrefix() + appKey + "://"; }
  // The callback scheme of its own key; empty without one.
  std::string callbackScheme() const { return appKey_ ? callbackSchemeWithAppKey(*appKey_) : std::string(); }
  // Whether an installed application declares its callback scheme; false (and a debug log line)
  // without a key.
  bool isAppInstalled() const;

  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> name) { name_ = std::move(name); }
  const std::optional<std::string>& appKey() const { return appKey_; }
  void setAppKey(std::optional<std::string> appKey) { appKey_ = std::move(appKey); }
  const std::optional<std::string>& bundleID() const { return bundleID_; }
  void setBundleID(std::optional<std::string> bundleID) { bundleID_ = std::move(bundleID); }
  const std::optional<ns::Data>& iconData() const { return iconData_; }
  void setIconData(std::optional<ns::Data> iconData) { iconData_ = std::move(iconData); }

  bool isEqual(const ns::Object& other) const override;
  size_t hash() const override;

 private:
  std::optional<std::string> name_;
  std::optional<std::string> appKey_;
  std::optional<std::string> bundleID_;
  std::optional<ns::Data> iconData_;
};
