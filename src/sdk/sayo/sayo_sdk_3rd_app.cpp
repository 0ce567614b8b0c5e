/*
 * Builds this application's identity from the main bundle, converts identities to and from the
 * dictionaries written to pasteboards, and compares them by key and bundle identifier. currentApp
 * takes the registered key last, so an identity built before registration has no key. For such an
 * identity isAppInstalled answers false and callbackScheme is empty.
 */
#include "src/sdk/sayo/sayo_sdk_3rd_app.h"

#include <functional>

#include "platform/foundation/bundle.h"
#include "platform/ui/application.h"
#include "src/sdk/sayo/sayo_internal.h"
#include "src/sdk/sayo/sayo_sdk.h"

NS_DEFINE_CLASS(SayoSDK3rdApp, ns::Object)

namespace {

constexpr const char* kFallbackIconNames[] = {"icon@2x.png", "Icon@2x.png", "icon.png", "Icon.png"};

// The bytes of the bundle resource fileName ("name.ext"), nullopt when it is missing or unreadable.
std::optional<ns::Data> resourceData(const ns::Bundle& bundle, const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot != 0;
  const std::string name = hasExtension ? fileName.substr(0, dot) : fileName;
  const std::string type = hasExtension ? fileName.substr(dot + 1) : std::string();
  auto path = bundle.pathForResource(name, type);
  return path ? ns::dataWithContentsOfFile(*path) : std::nullopt;
}

// The icon file list of the information dictionary, top level first, then the primary icon's.
ns::Array iconFiles(const ns::Bundle& bundle) {
  const ns::Dictionary& info = bundle.infoDictionary();
  ns::Value files = info.get("CFBundleIconFiles");
  // The nested primary-icon list is used only when the top-level entry is not an array.
  if (!files.isArray()) files = info.get("CFBundleIcons")["CFBundlePrimaryIcon"]["CFBundleIconFiles"];
  return files.isArray() ? *files.asArray() : ns::Array();
}

}  // namespace

std::shared_ptr<SayoSDK3rdApp> SayoSDK3rdApp::currentApp() {
  auto bundle = ns::Bundle::mainBundle();
  auto app = std::make_shared<SayoSDK3rdApp>();
  app->setName(sayo_internal::stringFor(bundle->infoDictionary(), ns::kCFBundleDisplayNameKey));
  app->setBundleID(sayo_internal::stringFor(bundle->infoDictionary(), ns::kCFBundleIdentifierKey));

  if (const ns::Array files = iconFiles(*bundle); !files.empty()) {
    const ns::Value& chosen = files.size() >= 2 ? files[1] : files[0];
    if (chosen.isString()) app->setIconData(resourceData(*bundle, chosen.stringValue()));
  }
  // Fallbacks are tried only while no icon data has been read, and the loop stops at the first
  // readable one.
  for (const char* fallback : kFallbackIconNames) {
    if (app->iconData()) break;
    app->setIconData(resourceData(*bundle, fallback));
  }
  app->setAppKey(SayoSDK::registeredAppKey());
  return app;
}

// Absent fields are left out of the dictionary, not stored as empty values; appWithDictionary
// reads them back as nullopt.
ns::Dictionary SayoSDK3rdApp::dictionaryWithApp(const SayoSDK3rdApp& app) {
  ns::Dictionary dictionary;
  sayo_internal::setIfPresent(dictionary, "name", app.name());
  sayo_internal::setIfPresent(dictionary, "appKey", app.appKey());
  sayo_internal::setIfPresent(dictionary, "bundleID", app.bundleID());
  sayo_internal::setIfPresent(dictionary, "iconData", app.iconData());
  return dictionary;
}

std::shared_ptr<SayoSDK3rdApp> SayoSDK3rdApp::appWithDictionary(const ns::Dictionary& dictionary) {
  auto app = std::make_shared<SayoSDK3rdApp>();
  app->setName(sayo_internal::stringFor(dictionary, "name"));
  app->setAppKey(sayo_internal::stringFor(dictionary, "appKey"));
  app->setBundleID(sayo_internal::stringFor(dictionary, "bundleID"));
  app->setIconData(sayo_internal::dataFor(dictionary, "iconData"));
  return app;
}

bool SayoSDK3rdApp::isAppInstalled() const {
  if (!appKey_) {
    sayo_internal::debugLog("SayoSDK3rdApp isAppInstalled appKey 为空，默认返回未安装！");
    return false;
  }
  return ui::Application::sharedApplication()->canOpenURL(callbackScheme());
}

bool SayoSDK3rdApp::isEqual(const ns::Object& other) const {
  if (this == &other) return true;
  if (!other.isKindOf(objectClass())) return false;
  const auto& app = static_cast<const SayoSDK3rdApp&>(other);
  // Optional comparison: two absent values are equal, while absent and present are not.
  return appKey_ == app.appKey_ && bundleID_ == app.bundleID_;
}

size_t SayoSDK3rdApp::hash() const {
  // Equal objects always hash alike; an absent key and an empty key hash the same, which only adds
  // collisions.
  return std::hash<std::string>()(appKey_.value_or("")) * 31 + std::hash<std::string>()(bundleID_.value_or(""));
}
