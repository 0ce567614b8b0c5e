// Whatever another application leaves on the pasteboards, read through the Kalo and Sayo kits'
// incoming-URL handling, below and from system version 7: the bytes as every item the kits read,
// and, when they decode, as the record or object the URL names. Nothing may crash.
#include <cstdint>
#include <memory>

#include "fuzz/memory_folder.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/kalo/kalo_api_util.h"
#include "src/sdk/kalo/kl_api.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sy_data_transfer_object.h"

namespace {

// The Kalo ID serves both as the URL scheme and as the key under which the wrapped record is
// stored; the Sayo key forms the "sy" scheme; the object ID names the Sayo pasteboard and appears
// in the URL's id parameter.
constexpr const char* kKaloID = "kl3d9f0c2a71b84e56";
constexpr const char* kSayoKey = "418305927";
constexpr const char* kObjectID = "5D1B7A4C-0E2F-4A61-9B3D-2C8E6F0A1B47";

// Claims every selector, so the kit can deliver any request or response it reads; each callback
// touches one field of what it got.
class KaloListener : public KLApiDelegate {
 public:
  bool responds(Selector) const override { return true; }
  void onReq(const std::shared_ptr<BaseReq>& request) override { (void)request->className(); }
  void onResp(const std::shared_ptr<BaseResp>& response) override { (void)response->errCode(); }
};

class SayoListener : public SayoSDKDelegate {
 public:
  void didReceiveSayoRequest(const std::shared_ptr<SYBaseRequest>& request) override { (void)request->userInfo(); }
  void didReceiveSayoResponse(const std::shared_ptr<SYBaseResponse>& response) override {
    (void)response->userInfo();
    (void)response->requestUserInfo();
  }
};

// Pasteboards are redirected to a memory folder before either kit registers, so their writes stay
// off disk.
bool setUp() {
  ui::Pasteboard::resetForTesting(qmfuzz::memoryFolder("kit-pasteboard-fuzz"));
  KLApi::registerApp(std::string(kKaloID));
  SayoSDK::registerApp(std::string(kSayoKey));
  return true;
}

// Raw bytes go first onto both named boards and the general board under "content". A second pass
// stores the decoded list wrapped under this application's ID, so readers that need that shape are
// reached too.
void offerKalo(const ns::Data& data, const ns::Value& list) {
  static const auto listener = std::make_shared<KaloListener>();
  const std::string url = std::string(kKaloID) + "://platformId=kalo";
  for (const char* name : {"kalo_data", "kalo_file"}) ui::Pasteboard::pasteboardWithName(name, true)->setData(data, "content");
  ui::Pasteboard::generalPasteboard()->setData(data, "content");
  KLApi::handleOpenURL(url, listener);
  // The decoded list as this application's record.
  if (auto wrapped = KaloApiUtil::dataFromPropertyList(ns::Dictionary{{kKaloID, list}})) {
    ui::Pasteboard::pasteboardWithName("kalo_data", true)->setData(*wrapped, "content");
    ui::Pasteboard::generalPasteboard()->setData(*wrapped, "content");
    KLApi::handleOpenURL(url, listener);
  }
}

void offerSayo(const ns::Data& data, const ns::Value& archived) {
  static const auto listener = std::make_shared<SayoListener>();
  for (const char* type : {"request", "response"}) {
    const std::string url = std::string("sy") + kSayoKey + "://" + type + "?id=" + kObjectID + "&sdkversion=2.4";
    auto board = SayoSDK::pasteboardWithName(SYDataTransferObject::pasteboardNameWithID(type, kObjectID), true);
    // Four items, each with the same raw bytes under a different field name.
    board->setItems({ns::Dictionary{{"transferObject", data}}, ns::Dictionary{{"userInfo", data}},
                     ns::Dictionary{{"app", data}}, ns::Dictionary{{"sdkVersion", data}}});
    SayoSDK::handleOpenURL(url, listener);
    // The decoded dictionary as the object the URL names.
    ns::Value object = archived;
    // Only a decoded dictionary is reused: it gains "requestID" or "responseID" set to the object
    // ID and is archived again as the transfer object.
    if (ns::Dictionary* fields = object.asDictionary()) {
      fields->set(std::string(type) + "ID", kObjectID);
      if (auto again = ns::KeyedArchiver::archivedDataWithRootObject(object)) {
        board->setItems({ns::Dictionary{{"transferObject", *again}}, ns::Dictionary{{"userInfo", data}}});
        SayoSDK::handleOpenURL(url, listener);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // A static local, so setUp runs once per process no matter how many inputs follow.
  static const bool ready = setUp();
  (void)ready;
  const ns::Data data(bytes, bytes + size);
  const ns::Value list = ns::PropertyListSerialization::propertyListWithData(data);
  const ns::Value archived = ns::KeyedUnarchiver::unarchiveObjectWithData(data);
  // Each input is replayed under system version 6.1 and then 7.0. KaloApiUtil state is reset at
  // the start of each pass so the first pass cannot shape the second.
  for (const char* version : {"6.1", "7.0"}) {
    ui::Device::currentDevice()->setSystemVersion(version);
    KaloApiUtil::resetForTesting();
    offerKalo(data, list);
    offerSayo(data, archived);
    // Answers the kits schedule for later are not this target's concern.
    ns::RunLoop::resetMainForTesting();
  }
  return 0;
}
