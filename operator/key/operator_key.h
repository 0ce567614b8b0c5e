// The operator's side of the built-in key pair: the private key matching the certificate compiled
// into the system, and raw RSA decryption with it. The demonstration operator (in the application
// host) and the tests use it to read what the client encrypts; the system itself never links it.
// Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"

namespace qmop {

// The private key in PEM form.
std::string_view builtInPrivateKeyPem();

// Raw RSA decryption of one block (no padding removed): the whole block, leading zero bytes
// included. Empty when cipher is not exactly one block or does not decrypt.
std::optional<ns::Data> rsaDecryptRaw(std::span<const uint8_t> cipher);

// rsaDecryptRaw with the leading zero bytes dropped: the plain text as the client encrypted it,
// as long as that did not itself start with zero bytes.
std::optional<ns::Data> rsaDecryptText(std::span<const uint8_t> cipher);

// rsaDecryptText of lower-case hex cipher text, as a string; empty for hex that is malformed or
// does not decrypt.
std::optional<std::string> rsaDecryptHex(std::string_view hex);

}  // namespace qmop
