// GRVString: small text helpers with fixed output formats: digests as lower-case hex (the
// key-value store names its entries by the MD5 of the key), trimming, Base64, URL encoding and
// two tests. Texts are UTF-8. Stateless and thread-safe; nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace GRVString {

// 32 lower-case hex digits of the MD5 of the text's bytes up to its first zero byte.
std::string stringByMD5Hash(std::string_view text);
// 40 lower-case hex digits of the SHA-1 of the same bytes.
std::string stringBySha1Hash(std::string_view text);
// Without leading and trailing white space and line breaks (Unicode space separators, tab,
// vertical tab, form feed, CR, LF, NEL, line and paragraph separators).
std::string stringByTrim(std::string_view text);
// Base64 of the text's bytes in lines of 64 characters joined by CR LF; "" for "".
std::string stringByBase64Encode(std::string_view text);
// The Base64 text decoded, skipping characters outside the alphabet, and read as UTF-8; "" for a
// text with nothing to decode; empty when it does not decode or the bytes are not UTF-8.
std::optional<std::string> stringByBase64Decode(std::string_view text);
// Percent-encoding of the UTF-8 bytes (upper-case hex); only ASCII letters, digits and "-._~" are
// kept as they are.
std::string stringByURLEncode(std::string_view text);
// Whether stringByTrim gives "".
bool isBlank(std::string_view text);
// Whether part occurs in text; never for an empty part.
bool contains(std::string_view text, std::string_view part);

}  // namespace GRVString
