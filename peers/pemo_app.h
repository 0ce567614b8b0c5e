// A Pemo application on the simulated device, written from the share exchange's pasteboard names
// and archive keys, not from the kit's classes: it reads the registry, the message and the large
// data the way the Pemo application does, parsing the keyed archives as plain property lists, and
// writes archives of its own into the share pasteboards. Installed from construction to
// destruction. Main thread only.
//
// A share reaches it as a URL of its "mpemo" scheme whose query names the sender's plug-in id
// ("src_scheme=Pemo%08X" of the sender's numeric application id). It reads the share's large data
// where the sender's kit puts it (the general pasteboard when this Pemo declares
// "mpemoopensdkapiV2", else the named one) and, when its owner has chosen an answer, opens
// "rezidar<application id>://response_from_pemo?<answer>" in the sender.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"

namespace ui {
class PeerApplication;
}

namespace qmpeers {

class PemoApp {
 public:
  static constexpr const char* kBundleID = "com.rezidar.mpemo";

  // Plain declares "mpemo" and "mpemoapi" (the share API); GeneralPasteboard also
  // "mpemoopensdkapiV2", which sends large data to the general pasteboard; Old only "mpemo".
  enum class Kind { Plain, GeneralPasteboard, Old };
  explicit PemoApp(Kind kind = Kind::Plain);
  ~PemoApp();
  PemoApp(const PemoApp&) = delete;
  PemoApp& operator=(const PemoApp&) = delete;

  // The fields of each registry entry (its root object's keys, references resolved), in order.
  static std::vector<ns::Dictionary> registeredApps();
  // The large-data dictionary on the named pasteboard or the general one; nil when none.
  static ns::Value largeData(bool general);
  // The message on its pasteboard: "ApiVersion", "type" and, from the nested archive, the
  // coder's fields ("objectType", "title"…) under "object".
  static ns::Dictionary message();

  // A share as it arrived: the URL, the large data found with it (nil when none), the message on
  // its pasteboard then (see message()) and the URL's "message_type".
  struct Share {
    std::string url;
    ns::Value largeData;
    ns::Dictionary message;
    std::string messageType;
  };
  std::vector<Share> shares() const { return shares_; }
  // The query of the answer to the shares that follow ("error=0"); none: no answer.
  void setAnswer(std::optional<std::string> query) { answer_ = std::move(query); }
  // "error=<code>&error_description=<Base64 of description>".
  static std::string answerQuery(const std::string& error, const std::optional<std::string>& description);

  // A message archive as the Pemo application writes one.
  static ns::Data messageArchive(int64_t apiVersion, int64_t type, const ns::Dictionary& objectFields);
  static void putMessage(const ns::Data& archive);

  // A keyed archive's root object as a dictionary of its keys, each reference resolved (nested
  // objects as dictionaries of theirs, "$class" dropped); nil when the bytes are no archive.
  static ns::Value rootFields(const ns::Data& archive);
  // A keyed archive whose root is an object of className with these fields (texts, numbers, data,
  // arrays of data).
  static ns::Data archiveOf(const std::string& className, const ns::Dictionary& fields);

 private:
  bool receive(ui::PeerApplication& self, const std::string& url);

  Kind kind_;
  std::shared_ptr<ui::PeerApplication> peer_;
  std::vector<Share> shares_;
  std::optional<std::string> answer_;
};

}  // namespace qmpeers
