// Compressed reply bodies for tests of what a client does with them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qmtest {

// A gzip member that inflates to inflatedSize zero bytes (about a thousandth of that on the wire).
std::string gzipOfZeros(size_t inflatedSize);

// What a complete gzip stream (one member or more) inflates to; nullopt when it is not one.
std::optional<std::string> gunzip(std::string_view stream);

}  // namespace qmtest
