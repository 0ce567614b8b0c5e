// The Pemo script package's signing side, for the tool and the tests: a key pair with its
// self-signed certificate ("public_key.der" of the resource bundle), the signed manifest of a
// folder ("verify.json" and "verify.signature"), and the package zip ("config.json" and "js/").
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/data.h"

namespace pemo_tool {

struct KeyPair {
  std::string privateKeyPem;
  ns::Data certificateDer;      // X.509, self-signed
  std::string publicKeyBase64;  // the SubjectPublicKeyInfo, one line
};

// A fresh 1024-bit RSA pair; nullopt when OpenSSL fails.
std::optional<KeyPair> makeKeyPair();

// The PKCS #1 v1.5 signature of data's SHA-1 digest; nullopt for a bad key.
std::optional<ns::Data> sign(const std::string& privateKeyPem, const ns::Data& data);

// The manifest key of a file name (its last "." as "_"); nullopt when the key would not lead back
// to the name (a name without "." that holds "_", or with "_" after its last ".").
std::optional<std::string> manifestKey(const std::string& fileName);

// Writes "verify.json" (every other file of the folder, lower-case SHA-1 hex, keys sorted) and
// "verify.signature". False, with *error, when a file cannot be named or read or signing fails.
bool signFolder(const std::string& privateKeyPem, const std::string& folder, std::string* error);

// Packs packageFolder's "config.json" and its "js" folder, signed, into the zip at zipPath.
bool packPackage(const std::string& privateKeyPem, const std::string& packageFolder, const std::string& zipPath,
                 std::string* error);

}  // namespace pemo_tool
