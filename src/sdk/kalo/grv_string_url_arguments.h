// GRVNSStringURLArgumentsAdditions: escaping of texts for URL arguments, carried by the Kalo kit
// for its callers. Texts are UTF-8. Unescaping that meets a malformed escape, or bytes that are
// not UTF-8, gives nullopt, never a broken text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace GRVNSStringURLArgumentsAdditions {

// Every character a URL may not hold is escaped, and so are "!*'();:@&=+$,/?%#[]".
std::string grv_stringByEscapingForURLArgument(std::string_view text);
// Only characters a URL may not hold are escaped; ";/?:@=&$-_.+!*'(),%" stay as they are.
std::string grv_stringByEscapingForURLArgumentOnly(std::string_view text);
// "+" reads as a blank, then escapes are replaced.
std::optional<std::string> grv_stringByUnescapingFromURLArgument(std::string_view text);
// "+" reads as a blank and "\x" or "\X" (a byte escaped as "\x41") as "%", then escapes are
// replaced.
std::optional<std::string> grv_stringByEncodeByJsonAndUrlEncode(std::string_view text);

}  // namespace GRVNSStringURLArgumentsAdditions
