// ns::Data: an immutable-by-convention run of bytes, with conversions to and from text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ns {

using Data = std::vector<uint8_t>;

inline Data dataFromString(std::string_view text) { return Data(text.begin(), text.end()); }
inline std::string stringFromData(const Data& data) { return std::string(data.begin(), data.end()); }
// Lower-case hexadecimal, two digits a byte.
std::string hexString(const Data& data);

}  // namespace ns
