// The demonstration's Kalo application on the simulated device (tests and the host share it),
// written from the exchange's wire format (records, pasteboards and URLs), not from the kit's
// classes. It declares "kaloapp" (and "kalo" unless it plays an application too old for the kit's
// protocol), reads what an application sends, answers a send with a 2020 record whose "result"
// its owner chooses, and sends requests of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"
#include "platform/ui/application_registry.h"

namespace qmpeers {

// Installed in the application registry from construction to destruction. Where a record
// travels follows the device's system version, as on the phone: the general pasteboard from 7
// on, "kalo_data" and "kalo_file" below. Main thread only.
class KaloApp {
 public:
  static constexpr const char* kBundleID = "com.kalo.client";

  // A record as it arrived.
  struct Received {
    std::string url;
    std::string appID;  // the id in "kaloapp://app/<id>/..."
    std::optional<ns::Dictionary> record;
    // The bytes: "kalo_file" below 7, the record's "fileData" from 7 on.
    std::optional<ns::Data> fileData;
  };

  explicit KaloApp(bool speaksApi = true);
  ~KaloApp();
  KaloApp(const KaloApp&) = delete;
  KaloApp& operator=(const KaloApp&) = delete;

  // The "result" a send (1010, 1020) is answered with; nullopt answers nothing. 0 at first.
  void setAnswerResult(std::optional<int> result);
  // The "account" Kalo's records carry; none at first.
  void setAccount(std::optional<std::string> account);
  std::vector<Received> received() const;

  // Writes a record {command, the account, "returnFromApp" "0", "result" "0", "sdkver"} with
  // extra keys (and bytes, which go where the system carries them) for appID and opens
  // "<appID>://platformId=kalo".
  void send(const std::string& appID, uint32_t command, const ns::Dictionary& extra = {},
            const std::optional<ns::Data>& fileData = std::nullopt);

  // The record a pasteboard carries for appID, read and blanked as Kalo reads it.
  static Received readRecord(const std::string& appID);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<ui::PeerApplication> peer_;
};

}  // namespace qmpeers
