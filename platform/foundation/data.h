// ns::Data: an immutable-by-convention run of bytes, with conversions to and from text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ns {

using Data = std::vector<uint8_t>;

inline Data dataFromString(std::string_view text) { return Data(text.begin(), text.end()); }
inline std::string stringFromData(const Data& data) { return std::string(data.begin(), data.end()); }
// Lower-case hexadecimal, two digits a byte.
std::string hexString(const Data& data);
// The whole regular file at path; nullopt when it is missing, not a regular file or unreadable.
std::optional<Data> dataWithContentsOfFile(const std::string& path);

}  // namespace ns
