/*
 * Simulates the Pemo peer application. It reads keyed archives from the share pasteboards as plain
 * property lists, records each share URL it receives, and can answer by opening the sender's
 * scheme. rootFields turns an archive into nested dictionaries by following UID references through
 * the $objects table, and registeredApps, largeData and message build on it. archiveOf and
 * messageArchive go the other way, building an object table with UID references and class entries,
 * and putMessage places the result on the message pasteboard.
 */
#include "peers/pemo_app.h"

#include <cstdlib>
#include <cstring>

#include "platform/foundation/property_list.h"
#include "platform/foundation/url.h"
#include "platform/security/base64.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/pasteboard.h"

namespace qmpeers {

namespace {

constexpr const char* kRegistry = "com.rezidar.mpemo.api.registerAppPlugin";
constexpr const char* kMessage = "com.rezidar.mpemo.api.apiMessage";
constexpr const char* kLargeData = "com.rezidar.mpemo.api.apiLargeData";

std::optional<ns::Data> stored(const char* name, bool general = false) {
  // The pasteboard's own name is also the data type read; no pasteboard gives none.
  auto pasteboard = general ? ui::Pasteboard::generalPasteboard() : ui::Pasteboard::pasteboardWithName(name, false);
  return pasteboard ? pasteboard->dataForPasteboardType(name) : std::nullopt;
}

ns::Value resolve(const ns::Array& objects, const ns::Value& value, int depth) {
  // The depth cap keeps a cyclic or deeply nested archive from recursing without end; past 32
  // levels the value is nil.
  if (depth > 32) return {};
  if (auto uid = ns::uidValue(value)) {
    // UID 0 is the "$null" entry, so it and out-of-range references resolve to nil.
    if (*uid == 0 || *uid >= objects.size()) return {};
    return resolve(objects, objects[*uid], depth + 1);
  }
  if (const ns::Dictionary* dictionary = value.asDictionary()) {
    ns::Dictionary out;
    for (const auto& [key, entry] : *dictionary) {
      if (key == ns::Value("$class")) continue;
      out.set(key, resolve(objects, entry, depth + 1));
    }
    // Arrays of the archive come as {"NS.objects": [...]}, dictionaries with "NS.keys" beside.
    const ns::Value list = out.get("NS.objects");
    const ns::Value keys = out.get("NS.keys");
    // Example: {NS.objects: [a, b]} without $class becomes [a, b]; with NS.keys [k1, k2] beside
    // it, {k1: a, k2: b}. Lists of unequal length leave the dictionary as is.
    if (out.size() == 1 && list.asArray()) return list;
    if (out.size() == 2 && list.asArray() && keys.asArray() && keys.asArray()->size() == list.asArray()->size()) {
      ns::Dictionary dictionary;
      for (size_t i = 0; i < list.asArray()->size(); ++i) dictionary.set(keys.asArray()->at(i), list.asArray()->at(i));
      return dictionary;
    }
    return out;
  }
  if (const ns::Array* array = value.asArray()) {
    ns::Array out;
    for (const ns::Value& element : *array) out.push_back(resolve(objects, element, depth + 1));
    return out;
  }
  return value;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t begin = 0;
  // Using <= keeps a trailing empty piece: "a&" gives "a" and "", and an empty text gives one
  // empty piece.
  while (begin <= text.size()) {
    size_t end = text.find(separator, begin);
    if (end == std::string::npos) end = text.size();
    pieces.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return pieces;
}

}  // namespace

PemoApp::PemoApp(Kind kind) : kind_(kind) {
  std::vector<std::string> schemes{"mpemo"};
  if (kind != Kind::Old) schemes.push_back("mpemoapi");
  if (kind == Kind::GeneralPasteboard) schemes.push_back("mpemoopensdkapiV2");
  peer_ = std::make_shared<ui::PeerApplication>(
      kBundleID, schemes, [this](ui::PeerApplication& self, const std::string& url, const std::string&) {
        return receive(self, url);
      });
  ui::ApplicationRegistry::shared().install(peer_);
}

bool PemoApp::receive(ui::PeerApplication& self, const std::string& url) {
  const auto parsed = ns::URL::URLWithString(url);
  if (!parsed || parsed->scheme() != "mpemo") return false;
  Share share{url, largeData(kind_ == Kind::GeneralPasteboard), message(), {}};
  // The sender's plug-in id is "Pemo" and its application id in eight hexadecimal digits.
  std::optional<std::string> sender;
  for (const std::string& item : split(parsed->query().value_or(""), '&')) {
    if (item.rfind("src_scheme=Pemo", 0) == 0) sender = item.substr(std::strlen("src_scheme=Pemo"));
    if (item.rfind("message_type=", 0) == 0) share.messageType = item.substr(std::strlen("message_type="));
  }
  shares_.push_back(std::move(share));
  // The share is recorded even with no answer: none chosen, no sender, or a sender id that is not
  // eight characters long.
  if (!answer_ || !sender || sender->size() != 8) return true;
  char* end = nullptr;
  const unsigned long appId = std::strtoul(sender->c_str(), &end, 16);
  if (*end != '\0') return true;
  self.openURL("rezidar" + std::to_string(appId) + "://response_from_pemo?" + *answer_);
  return true;
}

std::string PemoApp::answerQuery(const std::string& error, const std::optional<std::string>& description) {
  std::string query = "error=" + error;
  if (description) query += "&error_description=" + sec::base64::encode(*description);
  return query;
}

PemoApp::~PemoApp() {
  // A delivery still queued must not reach this object once it is gone.
  peer_->setHandler(nullptr);
  ui::ApplicationRegistry::shared().uninstall(kBundleID);
}

ns::Value PemoApp::rootFields(const ns::Data& archive) {
  const ns::Value plist = ns::PropertyListSerialization::propertyListWithData(archive);
  const ns::Dictionary* top = plist.asDictionary();
  if (!top) return {};
  const ns::Value objects = top->get("$objects");
  const ns::Value roots = top->get("$top");
  if (!objects.asArray() || !roots.asDictionary()) return {};
  return resolve(*objects.asArray(), roots.asDictionary()->get("root"), 0);
}

std::vector<ns::Dictionary> PemoApp::registeredApps() {
  std::vector<ns::Dictionary> apps;
  const auto data = stored(kRegistry);
  if (!data) return apps;
  const ns::Value array = rootFields(*data);
  // Each registry item is itself an archive in data; an item that fails to parse still adds an
  // empty dictionary, keeping positions aligned with the registry.
  const ns::Value list = array.asDictionary() ? array.asDictionary()->get("array") : ns::Value();
  if (!list.asArray()) return apps;
  for (const ns::Value& element : *list.asArray()) {
    const ns::Data* bytes = element.asData();
    const ns::Value fields = bytes ? rootFields(*bytes) : ns::Value();
    apps.push_back(fields.asDictionary() ? *fields.asDictionary() : ns::Dictionary());
  }
  return apps;
}

ns::Value PemoApp::largeData(bool general) {
  const auto data = stored(kLargeData, general);
  return data && !data->empty() ? rootFields(*data) : ns::Value();
}

ns::Dictionary PemoApp::message() {
  const auto data = stored(kMessage);
  const ns::Value fields = data ? rootFields(*data) : ns::Value();
  if (!fields.asDictionary()) return {};
  ns::Dictionary out = *fields.asDictionary();
  const ns::Value object = out.get("object");
  // The nested archive under "object" is replaced by its own fields.
  if (const ns::Data* nested = object.asData()) out.set("object", rootFields(*nested));
  return out;
}

ns::Data PemoApp::archiveOf(const std::string& className, const ns::Dictionary& fields) {
  // Index 0 is "$null", so every reference add returns is 1 or more, which resolve never treats as
  // null.
  ns::Array objects{"$null"};
  auto add = [&](ns::Value value) {
    objects.push_back(std::move(value));
    return ns::UID::make(objects.size() - 1);
  };
  ns::Dictionary root;
  for (const auto& [key, value] : fields) {
    // Numbers sit inline in the root; every other value becomes a table entry referenced by UID.
    if (value.isNumber()) {
      root.set(key, value);
    } else if (const ns::Array* list = value.asArray()) {
      ns::Array references;
      for (const ns::Value& element : *list) references.push_back(add(element));
      const ns::Value arrayClass =
          add(ns::Dictionary{{"$classname", "NSArray"}, {"$classes", ns::Array{"NSArray", "NSObject"}}});
      // An array becomes an NSArray object: its elements in the table, then a class entry, then
      // the object pointing to both.
      root.set(key, add(ns::Dictionary{{"NS.objects", references}, {"$class", arrayClass}}));
    } else {
      root.set(key, add(value));
    }
  }
  root.set("$class", add(ns::Dictionary{{"$classname", className}, {"$classes", ns::Array{className, "NSObject"}}}));
  const ns::Value rootReference = add(root);
  const ns::Dictionary archive{{"$archiver", "NSKeyedArchiver"},
                               {"$version", 100000},
                               {"$top", ns::Dictionary{{"root", rootReference}}},
                               {"$objects", objects}};
  // Example: archiveOf("C", {"t": "x"}) gives $objects ["$null", "x", C's class, root], with root
  // {t: UID 1, $class: UID 2} and $top root UID 3.
  return *ns::PropertyListSerialization::dataWithPropertyList(archive, ns::PropertyListFormat::Binary);
}

ns::Data PemoApp::messageArchive(int64_t apiVersion, int64_t type, const ns::Dictionary& objectFields) {
  ns::Dictionary fields{{"ApiVersion", apiVersion}, {"type", type}};
  // The coder object is archived on its own and nested as data under "object", the shape message()
  // unwraps.
  fields.set("object", archiveOf("PemoApiObjectCoderImpl", objectFields));
  return archiveOf("PemoApiMessage", fields);
}

void PemoApp::putMessage(const ns::Data& archive) {
  auto pasteboard = ui::Pasteboard::pasteboardWithName(kMessage, true);
  pasteboard->setPersistent(true);
  pasteboard->setData(archive, kMessage);
}

}  // namespace qmpeers
