// URLs the Pemo application (or its H5 share page) opens this one with: the converter must never
// crash, and the texts it reads out of them must be valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/memory_folder.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/utf16.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "src/sdk/pemo/share/pemo_api_message_converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // "/view" reads the large-data pasteboard: keep the device's pasteboards out of the run.
  // With an application id registered the H5 share page's answers are read too.
  static const bool isolated = (ui::Pasteboard::resetForTesting(qmfuzz::memoryFolder("qm-pemo-url-fuzz")),
                                PemoApiDatastore::instance()->setAppId("100735921"), true);
  (void)isolated;
  const auto url = ns::URL::URLWithString(std::string_view(reinterpret_cast<const char*>(data), size));
  auto message = PemoApiMessageAndUrlConverter::messageWithUrl(url);
  if (!message || !message->object()) return 0;
  const auto& object = *message->object();
  for (const auto& text : {object.title(), object.descriptionValue()}) {
    if (text && !ns::utf16::isValidUtf8(*text)) std::abort();
  }
  if (auto result = std::dynamic_pointer_cast<PemoApiResultObject>(message->object())) {
    for (const auto& text : {result->error(), result->errorDescription(), result->extendInfo()}) {
      if (text && !ns::utf16::isValidUtf8(*text)) std::abort();
    }
  }
  return 0;
}
