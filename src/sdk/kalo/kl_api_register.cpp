/*
 * Builds this application's registration record and stores it on a named persistent pasteboard.
 * registerApp opens that pasteboard and reads its whole id-to-record dictionary through
 * getRegisterDictionary. It then has buildAppDictionary make a fresh record for the id, which uses
 * getIconString for the icon and keeps the old first launch time. It adds an optional description
 * and writes the whole dictionary back under the one "content" type. Entries under other ids pass
 * through the read and the write unchanged.
 */
#include "src/sdk/kalo/kl_api_register.h"

#include <cstdint>

#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/data.h"
#include "platform/foundation/utf16.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/kalo/kalo_api_util.h"

namespace {

// Pasteboard type under which the whole id-to-record dictionary is both read and written; changing
// it hides every earlier registration.
constexpr const char* kRegisterContentType = "content";

// A name counts as the 2x icon when "@2x" appears anywhere in it, not only just before the
// extension.
bool contains2x(const ns::Value& name) { return name.stringValue().find("@2x") != std::string::npos; }

// The icon's file name from the information dictionary, nullopt when it names none.
std::optional<std::string> iconName(const ns::Dictionary& info, bool twice) {
  const ns::Value& files = info.get("CFBundleIconFiles");
  // When CFBundleIconFiles is an array, the single CFBundleIconFile key is never consulted, even
  // if no array entry turns out usable.
  if (const ns::Array* names = files.asArray()) {
    // An empty list gives nullopt, so the caller uses its default name rather than the single-file
    // key.
    if (names->empty()) return std::nullopt;
    for (const ns::Value& name : *names)
      if (name.isString() && contains2x(name) == twice) return name.stringValue();
    // No string matched the wanted scale, so the last entry is used: ["Icon.png"] with twice true
    // gives "Icon.png", because contains2x is false there and nothing matches.
    if (names->back().isString()) return names->back().stringValue();
    return std::nullopt;
  }
  if (const ns::Value& file = info.get("CFBundleIconFile"); file.isString()) return file.stringValue();
  return std::nullopt;
}

// "%ld" of the seconds since 1970, cut to 32 bits as the record has always held them.
std::string launchTime() {
  // The cast through int64_t drops the fraction, and the cast to uint32_t keeps only the low 32
  // bits of the whole seconds.
  const auto seconds = static_cast<uint32_t>(static_cast<int64_t>(ns::Clock::nowSeconds()));
  return std::to_string(seconds);
}

// Only string values are copied, so a missing or non-text information key leaves that field out of
// the record instead of storing nil.
void setText(ns::Dictionary& record, const char* key, const ns::Value& value) {
  if (value.isString()) record.set(key, value);
}

}  // namespace

std::optional<ns::Dictionary> KLApiRegister::getRegisterDictionary(const std::shared_ptr<ui::Pasteboard>& pasteboard) {
  // A null pasteboard reads as no dictionary, which registerApp then turns into an empty one.
  if (!pasteboard) return std::nullopt;
  ns::Value list = KaloApiUtil::propertyListFromData(pasteboard->dataForPasteboardType(kRegisterContentType));
  // Any payload that is not a property-list dictionary (no data, unreadable data, an array) gives
  // nullopt, so registerApp starts a fresh dictionary and overwrites that content.
  if (const ns::Dictionary* dictionary = list.asDictionary()) return *dictionary;
  return std::nullopt;
}

std::optional<std::string> KLApiRegister::getIconString() {
  auto bundle = ns::Bundle::mainBundle();
  const ns::Dictionary& info = bundle->infoDictionary();
  // Without an information dictionary there is no path, so buildAppDictionary stores no icon.
  if (info.empty()) return std::nullopt;
  const bool twice = KaloApiUtil::is2xScreen();
  const std::string name = iconName(info, twice).value_or(twice ? "Icon@2x.png" : "Icon.png");
  return bundle->bundlePath() + "/" + name;
}

ns::Dictionary KLApiRegister::buildAppDictionary(const std::string& appID, const ns::Value& oldAppDictionary) {
  auto bundle = ns::Bundle::mainBundle();
  const ns::Dictionary& info = bundle->infoDictionary();
  ns::Dictionary record;
  if (auto path = getIconString()) {
    std::optional<ns::Data> icon = ns::dataWithContentsOfFile(*path);
    // If the chosen file cannot be read, the plain Icon.png in the bundle is tried; when both
    // fail, the record has no appIcon.
    if (!icon) icon = ns::dataWithContentsOfFile(bundle->bundlePath() + "/Icon.png");
    if (icon) record.set("appIcon", *icon);
  }
  setText(record, "appIdentifier", info.get(ns::kCFBundleIdentifierKey));
  const ns::Value& displayName = info.get(ns::kCFBundleDisplayNameKey);
  // An empty display name counts as missing, so the bundle name is used; if that is not text
  // either, appName is left out.
  const bool hasDisplayName = displayName.isString() && !displayName.stringValue().empty();
  setText(record, "appName", hasDisplayName ? displayName : info.get(ns::kCFBundleNameKey));
  const std::string now = launchTime();
  const ns::Value& first = oldAppDictionary["firstLaunchTime"];
  // Without a previous firstLaunchTime, this launch becomes the first; otherwise the stored value
  // is copied as it is, whatever its type.
  record.set("firstLaunchTime", first.isNil() ? ns::Value(now) : first);
  // Both times come from the one launchTime call, so on a first registration the first and last
  // times are equal.
  record.set("laststLaunchTime", now);
  record.set("appID", appID);
  return record;
}

bool KLApiRegister::registerApp(const std::optional<std::string>& appID, const std::optional<std::string>& description) {
  // A missing id fails before any pasteboard is opened.
  if (!appID) return false;
  // The true argument asks for the named pasteboard to be created when it does not exist yet.
  auto board = ui::Pasteboard::pasteboardWithName(getRegisterPasteboardName(), true);
  if (!board) return false;
  // Set on every registration so the pasteboard and its record are kept after this application
  // stops using it.
  board->setPersistent(true);
  ns::Dictionary all = getRegisterDictionary(board).value_or(ns::Dictionary());
  // The previous record, or nil, is passed only so its firstLaunchTime survives. Everything else
  // is rebuilt, so an earlier description is dropped when none is given now.
  ns::Dictionary record = buildAppDictionary(*appID, all.get(*appID));
  if (description) {
    // Length is counted in UTF-16 units: a character outside the basic plane counts as 2, and an
    // empty description (0) is left out.
    const size_t length = ns::utf16::length(*description);
    if (length >= 1 && length <= kDescriptionLimit) record.set("appDescriptionSDK", *description);
  }
  // Replaces only this id's record; the entries for other ids read above are written back as they
  // were.
  all.set(*appID, record);
  auto data = KaloApiUtil::dataFromPropertyList(all);
  // If the dictionary cannot be serialised, nothing is written and the pasteboard keeps its
  // previous content.
  if (!data) return false;
  board->setData(*data, kRegisterContentType);
  return true;
}
