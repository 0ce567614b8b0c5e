/*
 * Reads a whole regular file into a byte vector, giving nullopt on a non-regular path, a failed
 * open or a failed read.
 */
#include "platform/foundation/data.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace ns {

std::optional<Data> dataWithContentsOfFile(const std::string& path) {
  std::error_code ec;
  // With the error_code overload, a failed status check returns false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace ns
