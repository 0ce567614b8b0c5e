/*
 * Implements the PemoApi class operations over the shared PemoApiDatastore and PemoOpenApiUtility.
 * Registration builds a PemoPluginMetadata from the main bundle's information (version, display
 * name, and up to two icon files with their bytes) and hands it to the datastore, which also keeps
 * the app name, scheme and registered identities. Link-message checking runs urlMessageFault,
 * which returns the first broken limit as a log text. The installation probes only ask
 * PemoOpenApiUtility whether each declared scheme can be opened. The install link's host is the
 * one value here set at run time, and hostMutex guards it.
 */
#include "src/sdk/pemo/share/pemo_api.h"

#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/data.h"
#include "platform/foundation/utf16.h"
#include "src/sdk/pemo/share/pemo_api_coder.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "src/sdk/pemo/share/pemo_api_log.h"
#include "src/sdk/pemo/share/pemo_api_message_converter.h"
#include "src/sdk/pemo/share/pemo_online_status_task.h"
#include "src/sdk/pemo/share/pemo_open_api_utility.h"

namespace {

constexpr const char* kDefaultInstallHost = "https://apps.pemo.invalid";
constexpr const char* kInstallPath = "/cn/app/id900000066";
// Loading stops once two icons are in the dictionary; names whose bytes fail to load do not count
// toward this.
constexpr size_t kMaxIcons = 2;

// Both getPemoInstallURL and setInstallHost lock this; when installHost is empty the default host
// is used.
std::mutex hostMutex;
std::optional<std::string> installHost;

// A text entry of the bundle's localised information, else of its plain one.
std::optional<std::string> infoText(const ns::Bundle& bundle, const std::string& key) {
  // A present but non-text entry counts as missing, so the lookup moves on to the plain dictionary
  // rather than failing.
  for (const ns::Dictionary* info : {&bundle.localizedInfoDictionary(), &bundle.infoDictionary()}) {
    const ns::Value value = info->get(key);
    if (const std::string* text = value.asString()) return *text;
  }
  return std::nullopt;
}

// The bundle's icon names: the first entry that names any, the localised information first.
std::vector<std::string> iconNames(const ns::Bundle& bundle) {
  for (const ns::Dictionary* info : {&bundle.localizedInfoDictionary(), &bundle.infoDictionary()}) {
    // Within each dictionary the list keys come before the single-name keys, so a localised single
    // icon beats a plain icon list.
    for (const char* key : {"CFBundleIconFiles", "Icon files"}) {
      std::vector<std::string> names;
      const ns::Value value = info->get(key);
      if (const ns::Array* list = value.asArray()) {
        for (const ns::Value& name : *list) {
          // Non-text entries are skipped, and a list holding only such entries counts as no list.
          if (const std::string* text = name.asString()) names.push_back(*text);
        }
      }
      if (!names.empty()) return names;
    }
    for (const char* key : {"CFBundleIconFile", "Icon file"}) {
      const ns::Value value = info->get(key);
      const std::string* name = value.asString();
      // An empty single name is treated as absent.
      if (name && !name->empty()) return {*name};
    }
  }
  return {};
}

// Returns nullopt when the resource is not found, cannot be read or is empty, so an empty file
// never becomes an icon.
std::optional<ns::Data> resourceBytes(const ns::Bundle& bundle, const std::string& name, const std::string& type) {
  const auto path = bundle.pathForResource(name, type);
  if (!path) return std::nullopt;
  auto bytes = ns::dataWithContentsOfFile(*path);
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

ns::Dictionary iconFiles(const ns::Bundle& bundle) {
  ns::Dictionary icons;
  for (const std::string& name : iconNames(bundle)) {
    if (icons.size() >= kMaxIcons) break;
    const size_t dot = name.find('.');
    if (name.empty() || dot == std::string::npos) continue;
    const size_t next = name.find('.', dot + 1);
    const std::string type = name.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
    if (auto bytes = resourceBytes(bundle, name.substr(0, dot), type)) icons.set(name, std::move(*bytes));
  }
  // The bundled icon.png is tried only when no listed icon loaded, and it is stored under
  // "icon.png".
  if (icons.size() == 0) {
    if (auto bytes = resourceBytes(bundle, "icon", "png")) icons.set("icon.png", std::move(*bytes));
  }
  return icons;
}

bool canOpen(const char* url) { return PemoOpenApiUtility::canOpenURL(ns::URL::URLWithString(url)); }

// Counts UTF-16 units, the unit of the limits, and absent text has length 0; for example "é" is
// two UTF-8 bytes but counts as 1.
size_t length(const std::optional<std::string>& text) { return text ? ns::utf16::length(*text) : 0; }

// The first limit a link message breaks, or none.
const char* urlMessageFault(const PemoApiObject* object) {
  if (!object) return "param error: object is nil";
  // Another kind of object is checked as a link without preview or URL.
  const auto* link = object->isKindOf(PemoApiURLObject::staticClass()) ? static_cast<const PemoApiURLObject*>(object)
                                                                        : nullptr;
  // The checks run in a fixed order (title length, description length, preview size, then title
  // presence, URL presence and URL length), so only the first broken limit is reported; a too-long
  // description with no URL reports the description.
  if (length(object->title()) > PemoApi::kMaxTitleLength) return "param error: title is too long";
  if (length(object->descriptionValue()) > PemoApi::kMaxDescriptionLength) return "param error: description is too long";
  if (link && link->previewImageData() && link->previewImageData()->size() > PemoApi::kMaxPreviewImageBytes) {
    return "param error: preview image data is too big";
  }
  if (length(object->title()) == 0) return "param error: title is nil";
  // The URL is measured by its absolute string; a link without a URL, or a non-link object that
  // has a title, gets the "url is nil" fault.
  const std::optional<std::string> url = link && link->url() ? std::optional(link->url()->absoluteString()) : std::nullopt;
  if (length(url) == 0) return "param error: url is nil";
  if (length(url) > PemoApi::kMaxURLLength) return "param error: url is too long";
  return nullptr;
}

}  // namespace

// The metadata is complete, icons included, before registerWithMetadata receives it. The display
// name is also stored as the datastore's app name, and the plugin id serves as the scheme both in
// the metadata and in the datastore.
void PemoApi::registerPluginWithId(const std::string& pluginId) {
  const auto bundle = ns::Bundle::mainBundle();
  auto metadata = std::make_shared<PemoPluginMetadata>();
  metadata->setApiVersion(1);
  metadata->setScheme(pluginId);
  metadata->setBundleIdentifier(bundle->bundleIdentifier());
  metadata->setVersion(infoText(*bundle, "CFBundleVersion"));
  metadata->setDisplayName(infoText(*bundle, "CFBundleDisplayName"));
  auto datastore = PemoApiDatastore::instance();
  datastore->setAppName(metadata->displayName());
  metadata->setIconFiles(iconFiles(*bundle));
  datastore->registerWithMetadata(metadata);
  datastore->setScheme(pluginId);
}

void PemoApi::registerVOVedurorAppId(const std::string& appId) { PemoApiDatastore::instance()->setAppId(appId); }

void PemoApi::registerVOVedurorOpenId(const std::string& openId) { PemoApiDatastore::instance()->setOpenId(openId); }

// A message whose object is null gets past this first check, then fails in urlMessageFault with
// "object is nil" and is logged, unlike a missing message.
bool PemoApi::checkPemoApiURLMessage(const std::shared_ptr<PemoApiMessage>& message) {
  if (!message) return false;
  if (const char* fault = urlMessageFault(message->object().get())) {
    PEMO_API_LOG("%s", fault);
    return false;
  }
  return true;
}

int32_t PemoApi::sendMessage(const std::shared_ptr<PemoApiMessage>&) { return 0; }

std::shared_ptr<PemoApiMessage> PemoApi::handleOpenURL(const std::optional<ns::URL>& url) {
  // Passes no source application and an empty annotation; the longer form ignores both, so the
  // result depends only on url.
  return handleOpenURL(url, std::nullopt, ns::Value());
}

std::shared_ptr<PemoApiMessage> PemoApi::handleOpenURL(const std::optional<ns::URL>& url,
                                                       const std::optional<std::string>&, const ns::Value&) {
  return PemoApiMessageUtil::messageWithURL(url);
}

std::optional<ns::Array> PemoApi::getAdItemArray() { return PemoApiDatastore::instance()->getAdItemArray(); }

// Each probe only asks whether its scheme can be opened.
bool PemoApi::isPemoInstalled() { return canOpen(kPemoScheme); }
bool PemoApi::isPemoSupportApi() { return canOpen(kPemoApiScheme); }
bool PemoApi::isPemoSupportApiForWallet() { return canOpen(kPemoApiWalletScheme); }
bool PemoApi::isPemoSupportApiForWPA() { return canOpen(kPemoApiWPAScheme); }

std::string PemoApi::getPemoInstallURL() {
  // The lock is held for the read, so a concurrent setInstallHost cannot change the host mid-read;
  // kInstallPath is appended to the configured or default host.
  std::lock_guard lock(hostMutex);
  return installHost.value_or(kDefaultInstallHost) + kInstallPath;
}

// Passing nullopt restores the default host.
void PemoApi::setInstallHost(std::optional<std::string> host) {
  std::lock_guard lock(hostMutex);
  installHost = std::move(host);
}

bool PemoApi::openPemoApp() {
  // Without a stored scheme the source scheme is empty; only a result of 0 from openURL counts as
  // success.
  const std::string scheme = PemoApiDatastore::instance()->scheme().value_or("");
  return PemoOpenApiUtility::openURL(ns::URL::URLWithString("mpemo://sourceScheme=" + scheme)) == 0;
}

bool PemoApi::appCanOpenURL(const ns::Value& dictionary) {
  // Anything other than a dictionary with a text "url" gives false without asking the utility.
  const ns::Dictionary* d = dictionary.asDictionary();
  const ns::Value url = d ? d->get("url") : ns::Value();
  const std::string* text = url.asString();
  return text && PemoOpenApiUtility::canOpenURL(ns::URL::URLWithString(*text));
}

void PemoApi::getPemoUinOnlineStatues(std::vector<std::string> uins,
                                      const std::weak_ptr<PemoApiInterfaceDelegate>& delegate) {
  // The task is built with the uins and the weak delegate and then posted on the main thread; this
  // method itself returns no result.
  PemoApiTaskGetPemoUinOnlineStatues::initWithPemoUins(std::move(uins), delegate)->postOnMainThread();
}
