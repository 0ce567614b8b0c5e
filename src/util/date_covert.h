// DateCovert: a server time stamp as a relative Chinese time text ("刚刚", "5分钟前", "3小时前",
// "2天前") for the secret detail screen.
//
// The stamp is read as "yyyy-MM-dd H:mm:ss" in the default time zone (ICU's, which the process
// takes from TZ; tests replace it) and measured against ns::Clock. Thread-safe. A text that does
// not parse counts as now ("刚刚"); nothing throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace DateCovert {

std::string covertDateWithString(std::string_view text);

// The stamp as seconds since 1970, or nullopt when the whole text is not a valid stamp.
std::optional<double> parseServerTime(std::string_view text);

}  // namespace DateCovert
