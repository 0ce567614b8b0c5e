// File helpers of the script package code: whole-file reads and atomic writes.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/data.h"

namespace pemo_files {

// The file's bytes; nullopt when it cannot be read (a folder cannot).
std::optional<ns::Data> read(const std::string& path);
// Writes through a temporary file beside path, renamed over it; false on any failure.
bool writeAtomically(const std::string& path, const ns::Data& data);
// Removes the file or folder tree when it exists; errors are ignored.
void remove(const std::string& path);

}  // namespace pemo_files
