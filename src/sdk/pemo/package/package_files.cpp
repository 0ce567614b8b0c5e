/*
 * Wraps std::filesystem and iostreams so that callers get optional bytes or a bool instead of
 * exceptions. read rejects anything that is not a regular file before opening it. writeAtomically
 * writes path + ".partial" and renames it over the target, deleting the partial file on failure.
 * remove deletes recursively and ignores errors.
 */
#include "src/sdk/pemo/package/package_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace pemo_files {

std::optional<ns::Data> read(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  ns::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() reports a failed read mid-stream; reaching end of file is the normal way out of the
  // iterator copy.
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool writeAtomically(const std::string& path, const ns::Data& data) {
  const std::string temporary = path + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out.flush()) {
      remove(temporary);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) remove(temporary);
  return !error;
}

void remove(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

}  // namespace pemo_files
