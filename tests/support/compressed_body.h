// Compressed reply bodies for tests of what a client does with them.
#pragma once

#include <cstddef>
#include <string>

namespace qmtest {

// A gzip member that inflates to inflatedSize zero bytes (about a thousandth of that on the wire).
std::string gzipOfZeros(size_t inflatedSize);

}  // namespace qmtest
