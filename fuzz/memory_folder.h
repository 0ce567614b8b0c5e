// A folder in memory for targets whose code persists files on every input (pasteboards, unpacked
// archives): on a disk, the renames and writes are most of each input's time.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/foundation/paths.h"

namespace qmfuzz {

// A fresh folder under /dev/shm when the system has one, else under the temporary folder; removed
// when the run ends, or by a later run when this one was killed.
inline std::string memoryFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory("/dev/shm", ec)) return ns::paths::makeTemporaryDirectory(prefix);
  // Folders are named <prefix>-<pid>-<random>: those of runs no longer alive are memory lost.
  for (fs::directory_iterator it("/dev/shm", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix + "-", 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size() + 1, nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
  std::string pattern = "/dev/shm/" + prefix + "-" + std::to_string(getpid()) + "-XXXXXX";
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
