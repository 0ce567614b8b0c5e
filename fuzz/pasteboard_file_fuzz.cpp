// Pasteboard files written by other applications and URLs opened by them: reading either must
// never crash, whatever the bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/memory_folder.h"
#include "platform/foundation/paths.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/pasteboard.h"

namespace {

// One shared folder for the whole run, with one persistent pasteboard whose file each input
// replaces.
struct Fixture {
  Fixture() {
    folder = qmfuzz::memoryFolder("qm-pasteboard-fuzz");
    ui::Pasteboard::resetForTesting(folder);
    auto board = ui::Pasteboard::pasteboardWithName("fuzz", true);
    board->setPersistent(true);
    board->setString("seed");
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/pasteboards")) {
      if (entry.path().filename() != ".lock") file = entry.path().string();
    }
    if (file.empty()) std::abort();
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string folder;
  std::string file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ui::openableScheme(text);

  {
    std::ofstream out(fixture.file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // Forget what this process holds, so the file is read afresh.
  ui::Pasteboard::resetForTesting(fixture.folder);
  auto board = ui::Pasteboard::pasteboardWithName("fuzz", false);
  if (!board) return 0;
  for (const auto& item : board->items()) {
    for (const auto& [type, value] : item) (void)board->dataForPasteboardType(type.stringValue());
  }
  (void)board->string();
  (void)board->changeCount();
  (void)board->pasteboardTypes();
  return 0;
}
