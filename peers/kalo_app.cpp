/*
 * Simulates the Kalo peer application: it registers its URL schemes, records every URL it is
 * opened with, and answers a 1010 or 1020 send by writing a 2020 record and opening the sender's
 * scheme. Records travel as binary property lists on pasteboards. On systems above 6.9 they sit
 * under the appID key on the general pasteboard, with the bytes inside the record. Otherwise they
 * are merged into the persistent "kalo_data" dictionary, with the bytes on "kalo_file". Reading
 * blanks what was read, so each record is taken once. The URL handler reaches the owner's settings
 * through a weak pointer to State, guarded by its mutex.
 */
#include "peers/kalo_app.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/property_list.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"

namespace qmpeers {
namespace {

constexpr const char* kContent = "content";

// Only the leading number of the version counts, so "10.3" gives true and "6.1" false.
bool generalCarries() { return std::strtod(ui::Device::currentDevice()->systemVersion().c_str(), nullptr) > 6.9; }

std::shared_ptr<ui::Pasteboard> named(const char* name) {
  auto board = ui::Pasteboard::pasteboardWithName(name, true);
  board->setPersistent(true);
  return board;
}

ns::Value readList(const std::shared_ptr<ui::Pasteboard>& board) {
  auto data = board->dataForPasteboardType(kContent);
  if (!data) return {};
  ns::Value list = ns::PropertyListSerialization::propertyListWithData(*data);
  // The board is blanked only when its bytes parsed; with no bytes at all the result is nil.
  if (!list.isNil()) board->setData(ns::Data(), kContent);
  return list;
}

void writeList(const std::shared_ptr<ui::Pasteboard>& board, const ns::Dictionary& list) {
  board->setData(*ns::PropertyListSerialization::dataWithPropertyList(list, ns::PropertyListFormat::Binary), kContent);
}

// A record for appID where the system carries it, as an application's own.
void writeRecord(const std::string& appID, ns::Dictionary record, const std::optional<ns::Data>& fileData) {
  if (generalCarries()) {
    if (fileData) record.set("fileData", *fileData);
    // The general pasteboard is given just this one record, replacing whatever was there.
    writeList(ui::Pasteboard::generalPasteboard(), ns::Dictionary{{appID, record}});
    return;
  }
  auto data = named("kalo_data");
  ns::Dictionary all;
  // Other applications' entries on "kalo_data" are kept and only appID's is replaced.
  const ns::Value old = readList(data);
  if (const ns::Dictionary* entries = old.asDictionary()) all = *entries;
  all.set(appID, record);
  writeList(data, all);
  // With no bytes the file board is blanked, so a reader never picks up an earlier record's file.
  named("kalo_file")->setData(fileData.value_or(ns::Data()), kContent);
}

// "kaloapp://app/<id>/sendreq/?" gives <id>.
std::string appIDIn(const std::string& url) {
  const std::string head = "kaloapp://app/";
  if (url.rfind(head, 0) != 0) return {};
  const size_t end = url.find('/', head.size());
  return url.substr(head.size(), end == std::string::npos ? std::string::npos : end - head.size());
}

}  // namespace

struct KaloApp::State {
  mutable std::mutex mutex;
  std::optional<int> answerResult = 0;
  std::optional<std::string> account;
  std::vector<Received> received;
};

KaloApp::Received KaloApp::readRecord(const std::string& appID) {
  Received got;
  got.appID = appID;
  if (generalCarries()) {
    // The whole general board is blanked by this read, whichever id the entry was for.
    const ns::Value entry = readList(ui::Pasteboard::generalPasteboard())[appID];
    if (const ns::Dictionary* record = entry.asDictionary()) got.record = *record;
    if (const ns::Data* bytes = entry["fileData"].asData()) got.fileData = *bytes;
    return got;
  }
  // Kalo takes its own record and puts the other applications' back.
  auto data = named("kalo_data");
  ns::Value list = readList(data);
  if (const ns::Dictionary* all = list.asDictionary()) {
    ns::Dictionary rest = *all;
    const ns::Value entry = all->get(appID);
    if (const ns::Dictionary* record = entry.asDictionary()) got.record = *record;
    rest.remove(appID);
    writeList(data, rest);
  }
  auto file = named("kalo_file");
  // The file board is read and blanked whether or not a record was found.
  got.fileData = file->dataForPasteboardType(kContent);
  file->setData(ns::Data(), kContent);
  return got;
}

KaloApp::KaloApp(bool speaksApi) : state_(std::make_shared<State>()) {
  std::vector<std::string> schemes{"kaloapp"};
  if (speaksApi) schemes.push_back("kalo");
  // The handler holds only a weak reference, so once the KaloApp is gone a late delivery returns
  // false without touching its state.
  std::weak_ptr<State> weakState = state_;
  peer_ = std::make_shared<ui::PeerApplication>(
      kBundleID, schemes, [weakState](ui::PeerApplication& self, const std::string& url, const std::string&) {
        auto state = weakState.lock();
        if (!state) return false;
        Received got;
        const std::string appID = appIDIn(url);
        if (url.find("/sendreq/") != std::string::npos || url.find("/sendresp/") != std::string::npos) {
          got = readRecord(appID);
        }
        got.url = url;
        got.appID = appID;
        std::optional<int> result;
        std::optional<std::string> account;
        {
          std::lock_guard lock(state->mutex);
          state->received.push_back(got);
          result = state->answerResult;
          account = state->account;
        }
        const std::string command = got.record ? got.record->get("command").stringValue() : std::string();
        // There is no answer when the owner set no result or the command is not 1010 or 1020; the
        // URL still counts as handled.
        if (!result || (command != "1010" && command != "1020")) return true;
        ns::Dictionary answer{{"command", "2020"}, {"returnFromApp", "0"}, {"result", std::to_string(*result)},
                              {"sdkver", "1.4.2.1"}};
        if (account) answer.set("account", *account);
        writeRecord(appID, answer, std::nullopt);
        self.openURL(appID + "://platformId=kalo");
        return true;
      });
  ui::ApplicationRegistry::shared().install(peer_);
}

KaloApp::~KaloApp() { ui::ApplicationRegistry::shared().uninstall(kBundleID); }

void KaloApp::setAnswerResult(std::optional<int> result) {
  std::lock_guard lock(state_->mutex);
  state_->answerResult = result;
}

void KaloApp::setAccount(std::optional<std::string> account) {
  std::lock_guard lock(state_->mutex);
  state_->account = std::move(account);
}

std::vector<KaloApp::Received> KaloApp::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

void KaloApp::send(const std::string& appID, uint32_t command, const ns::Dictionary& extra,
                       const std::optional<ns::Data>& fileData) {
  ns::Dictionary record{{"command", std::to_string(command)}, {"returnFromApp", "0"}, {"result", "0"},
                        {"sdkver", "1.4.2.1"}};
  {
    std::lock_guard lock(state_->mutex);
    // extra is applied after this, so its keys can override command, result or account.
    if (state_->account) record.set("account", *state_->account);
  }
  for (const auto& [key, value] : extra) record.set(key, value);
  writeRecord(appID, std::move(record), fileData);
  peer_->openURL(appID + "://platformId=kalo");
}

}  // namespace qmpeers
