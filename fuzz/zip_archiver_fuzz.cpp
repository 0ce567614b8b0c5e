// Unpacks arbitrary bytes as a zip archive into a fresh folder. Whatever the archive says, nothing
// may appear beside the destination and no symbolic link inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz/memory_folder.h"
#include "platform/foundation/paths.h"
#include "src/sdk/pemo/package/zip_archiver.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path base = qmfuzz::memoryFolder("zip-fuzz");
  const fs::path root = base / "run";
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path archive = root / "in.zip";
  const fs::path destination = root / "dest" / "inner";
  fs::create_directories(destination);
  std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  ns::ErrorPtr error;
  ZipArchiver::unzipFileAtPath(archive.string(), destination.string(), true, "", &error);
  size_t besideRoot = 0, besideDestination = 0;
  for (const auto& entry : fs::directory_iterator(root)) besideRoot += entry.path() != archive ? 1 : 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root / "dest")) ++besideDestination;
  for (const auto& entry : fs::recursive_directory_iterator(destination)) {
    if (entry.is_symlink()) std::abort();
  }
  if (besideRoot != 1 || besideDestination != 1) std::abort();
  fs::remove_all(root);
  return 0;
}
