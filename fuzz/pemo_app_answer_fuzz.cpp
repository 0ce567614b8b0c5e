// What the Pemo or REdov application leaves on the pasteboards as its answer, read by the Pemo
// kit's app return: the bytes as the private and the general answer item of a login and of a
// command, and as the answer URL's query. Nothing may crash.
#include <cstdint>
#include <string>

#include "fuzz/memory_folder.h"
#include "platform/foundation/paths.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/kit/open_api.h"

namespace {

bool setUp() {
  ui::Pasteboard::resetForTesting(qmfuzz::memoryFolder("pemo-app-answer-fuzz"));
  OpenApi::registerApp("100");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  const ns::Data data(bytes, bytes + size);
  const std::string text(bytes, bytes + size);
  (void)OpenApi::dictionaryByParseUrlFromSeparator(text, "?");
  for (const char* command : {"0", "1", "AddTopic"}) {
    const std::string name = OpenApi::saveDictionary({}, nullptr);
    ui::Pasteboard::pasteboardWithName(name, false)->setData(data, "rdappDataType");
    OpenApi::processMessage(std::string("rezidar100://rdapp/x/") + command + "?generalpastboard=0");
    const std::string type = OpenApi::saveDictionaryByGeneralPastboard({});
    ui::Pasteboard::generalPasteboard()->setData(data, type);
    OpenApi::processMessage(std::string("rezidar100://rdapp/x/") + command + "?generalpastboard=1");
    ui::Pasteboard::removePasteboardWithName(name);
  }
  return 0;
}
