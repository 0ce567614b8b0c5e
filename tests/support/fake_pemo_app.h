// A Pemo application on the simulated device, written from the share exchange's pasteboard names
// and archive keys, not from the kit's classes: it reads the registry, the message and the large
// data the way the Pemo application does, parsing the keyed archives as plain property lists, and
// writes archives of its own into the share pasteboards. Installed from construction to
// destruction. Main thread only.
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

namespace qmtest {

class FakePemoApp {
 public:
  static constexpr const char* kBundleID = "com.rezidar.mpemo";

  // GeneralPasteboard also declares "mpemoopensdkapiV2", which sends large data to the general
  // pasteboard.
  enum class Kind { Plain, GeneralPasteboard };
  explicit FakePemoApp(Kind kind = Kind::Plain);
  ~FakePemoApp();

  // The fields of each registry entry (its root object's keys, references resolved), in order.
  static std::vector<ns::Dictionary> registeredApps();
  // The large-data dictionary on the named pasteboard or the general one; nil when none.
  static ns::Value largeData(bool general);
  // The message on its pasteboard: "ApiVersion", "type" and, from the nested archive, the
  // coder's fields ("objectType", "title"…) under "object".
  static ns::Dictionary message();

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
  std::shared_ptr<ui::PeerApplication> peer_;
};

}  // namespace qmtest
