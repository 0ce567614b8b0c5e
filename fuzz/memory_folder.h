// A folder in memory for targets whose code persists files on every input (pasteboards, unpacked
// archives): on a disk, the renames and writes are most of each input's time.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/foundation/paths.h"

namespace qmfuzz {

// A fresh folder under /dev/shm when the system has one, else under the temporary folder; removed
// when the run ends.
inline std::string memoryFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory("/dev/shm", ec)) return ns::paths::makeTemporaryDirectory(prefix);
  std::string pattern = "/dev/shm/" + prefix + "XXXXXX";
  if (!mkdtemp(pattern.data())) return ns::paths::makeTemporaryDirectory(prefix);
  struct Removal {
    std::string path;
    ~Removal() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static Removal removal{pattern};
  return pattern;
}

}  // namespace qmfuzz
