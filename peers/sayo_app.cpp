/*
 * Simulates the Sayo side of an exchange that moves archived dictionaries over pasteboards and
 * announces them by URL. writeObject() lays an object out as three pasteboard items on the board
 * that pasteboardName() and pasteboard() pick. A request or response URL opened on this
 * application makes read() collect those items back into a Received. When the object is a request
 * and an answer status is set, the callback writes a matching response object and opens the
 * requester's "sy<appKey>://response" URL. sendRequest() runs the same path in the other
 * direction. The answer status and the received list are shared with the callback in State under
 * its mutex.
 */
#include "peers/sayo_app.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

#include "peers/url_query.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/url.h"
#include "platform/foundation/uuid.h"
#include "platform/security/digest.h"
#include "platform/ui/device.h"

namespace qmpeers {
namespace {

// Sent both in every URL's "sdkversion" and as the "sdkVersion" pasteboard item.
constexpr const char* kVersion = "2.4";

// A failed archive gives empty data.
ns::Data archived(const ns::Dictionary& dictionary) {
  return ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(dictionary)).value_or(ns::Data());
}

// nullopt unless the item holds data that unarchives to a dictionary.
std::optional<ns::Dictionary> unarchived(const ns::Value& value) {
  if (!value.isData()) return std::nullopt;
  ns::Value root = ns::KeyedUnarchiver::unarchiveObjectWithData(*value.asData());
  if (!root.isDictionary()) return std::nullopt;
  return *root.asDictionary();
}

}  // namespace

struct SayoApp::State {
  mutable std::mutex mutex;
  // 0 by default, so requests are answered with status 0 until setAnswerStatus changes it.
  std::optional<int> answerStatus = 0;
  std::vector<Received> received;
};

std::string SayoApp::pasteboardName(const std::string& type, const std::string& id) {
  // e.g. type "request" gives "sayosdk_request_" followed by the 32 upper-case hex digits of the
  // id's MD5.
  std::string hex = ns::hexString(sec::md5(id));
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "sayosdk_" + type + "_" + hex;
}

std::shared_ptr<ui::Pasteboard> SayoApp::pasteboard(const std::string& name, bool create) {
  // atoi reads the leading major number, e.g. "6.1" gives 6 (a named board) and "7.0" gives 7 (the
  // general board). From 7 on every object shares one board, so each write replaces the one
  // before.
  if (std::atoi(ui::Device::currentDevice()->systemVersion().c_str()) >= 7) return ui::Pasteboard::generalPasteboard();
  return ui::Pasteboard::pasteboardWithName(name, create);
}

namespace {

// Writes an object's items as the exchange lays them out.
void writeObject(const std::string& type, const std::string& id, const ns::Dictionary& object) {
  auto board = SayoApp::pasteboard(SayoApp::pasteboardName(type, id), true);
  // Marked persistent so a named board outlives its writer.
  board->setPersistent(true);
  const ns::Dictionary app{{"name", "赛约"}, {"appKey", "sayo"}, {"bundleID", SayoApp::kBundleID}};
  // Three separate items; read() scans them all for the keys it knows.
  board->setItems({ns::Dictionary{{"transferObject", archived(object)}}, ns::Dictionary{{"app", archived(app)}},
                   ns::Dictionary{{"sdkVersion", kVersion}}});
}

// Every URL is recorded, even one that does not parse; the fields it could not reach stay empty.
SayoApp::Received read(const std::string& url) {
  SayoApp::Received got;
  got.url = url;
  auto parsed = ns::URL::URLWithString(url);
  if (!parsed) return got;
  got.type = parsed->host().value_or("");
  got.id = queryValue(*parsed, "id");
  auto board = SayoApp::pasteboard(SayoApp::pasteboardName(got.type, got.id), false);
  if (!board) return got;
  for (const auto& item : board->items()) {
    // When several items carry the same key, the last one wins.
    if (const ns::Value* v = item.find("transferObject")) got.object = unarchived(*v);
    if (const ns::Value* v = item.find("app")) got.app = unarchived(*v);
    if (const ns::Value* v = item.find("userInfo")) got.userInfo = unarchived(*v);
    // The version is taken only when the item holds data, read as a string.
    if (const ns::Value* v = item.find("sdkVersion"); v && v->isData()) got.sdkVersion = ns::stringFromData(*v->asData());
  }
  return got;
}

}  // namespace

SayoApp::SayoApp(Kind kind) : state_(std::make_shared<State>()) {
  std::vector<std::string> schemes{"sayoapp"};
  // Current applications declare "sayosdk" ahead of "sayoapp".
  if (kind == Kind::Current) schemes.insert(schemes.begin(), "sayosdk");
  std::weak_ptr<State> weakState = state_;
  peer_ = std::make_shared<ui::PeerApplication>(
      kBundleID, schemes, [weakState](ui::PeerApplication& self, const std::string& url, const std::string&) {
        auto state = weakState.lock();
        if (!state) return false;
        Received got = read(url);
        // Copied under the lock and used after it, so a concurrent setAnswerStatus affects only
        // later requests.
        std::optional<int> status;
        {
          std::lock_guard lock(state->mutex);
          state->received.push_back(got);
          status = state->answerStatus;
        }
        // Responses, unreadable objects and a nullopt status are recorded but not answered.
        if (got.type != "request" || !got.object || !status) return true;
        // The answer: the response class that goes with the request's class.
        std::string cls = got.object->get("__class").stringValue();
        // The last "Request" (7 characters) becomes "Response", e.g. "ShareRequest" gives
        // "ShareResponse"; a name without it is kept.
        if (auto at = cls.rfind("Request"); at != std::string::npos) cls.replace(at, 7, "Response");
        const std::string responseID = ns::UUID().UUIDString();
        writeObject("response", responseID,
                    ns::Dictionary{{"__class", cls}, {"responseID", responseID}, {"requestID", got.id}, {"statusCode", *status}});
        const std::string appKey = got.app ? got.app->get("appKey").stringValue() : std::string();
        self.openURL("sy" + appKey + "://response?id=" + responseID + "&sdkversion=" + kVersion);
        return true;
      });
  ui::ApplicationRegistry::shared().install(peer_);
}

SayoApp::~SayoApp() { ui::ApplicationRegistry::shared().uninstall(kBundleID); }

void SayoApp::setAnswerStatus(std::optional<int> status) {
  std::lock_guard lock(state_->mutex);
  state_->answerStatus = status;
}

std::vector<SayoApp::Received> SayoApp::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::string SayoApp::sendRequest(const std::string& appKey, const std::string& className, const ns::Dictionary& extra) {
  const std::string id = ns::UUID().UUIDString();
  ns::Dictionary object{{"__class", className}, {"requestID", id}};
  // Extra keys are set after the fixed ones, so they may overwrite "__class" or "requestID".
  for (const auto& [key, value] : extra) object.set(key, value);
  writeObject("request", id, object);
  peer_->openURL("sy" + appKey + "://request?id=" + id + "&sdkversion=" + kVersion);
  return id;
}

}  // namespace qmpeers
