/*
 * Verifies a downloaded package folder in two stages: the signature over "verify.json", then the
 * SHA-1 of each file it lists. isNativeResourceFileValid reads the manifest and its signature,
 * asks RZSDKRSACryptor::verify, then parses the manifest and runs verifyFile on every entry,
 * mapping keys to names with fileNameForKey. It stops at the first failure.
 */
#include "src/sdk/pemo/package/rz_sdk_update_verify.h"

#include <filesystem>

#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/package/package_files.h"
#include "src/sdk/pemo/package/rz_sdk_rsa_cryptor.h"

namespace {
// The kit's public key in Base64 (an X.509 SubjectPublicKeyInfo). The check only needs a key text
// to be present: packages are verified with the resource bundle's certificate.
constexpr const char* kBuiltInPublicKey =
    "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDhXyF5ovyScnQzHkcXk7TAvqi9KRqbNn0s2Jx57j7gwyflLm4kiKBPrhWV"
    "TEF2E2xLmRyCNtloyyEyZq5Jj6SRjnq67hpLhCa0nr1kpMzMkIbw6Em3u6QIBxDqrSzxG9JxxcgL0ILjMkMe0QWR0A/p0Eub"
    "XG788NZBsngxjpUnwwIDAQAB";
}  // namespace

std::string RZSDKUpdateVerify::fileNameForKey(const std::string& key) {
  std::string name = key;
  const size_t last = name.rfind('_');
  // Only the last underscore changes: "app_main_js" becomes "app_main.js"; a key without one is
  // used as it is.
  if (last != std::string::npos) name[last] = '.';
  return name;
}

bool RZSDKUpdateVerify::verifyFile(const std::optional<std::string>& path, const std::optional<std::string>& digest) {
  if (!path || !digest) return false;
  auto bytes = pemo_files::read(*path);
  if (!bytes) return false;
  // Comparing the optional with the string means an absent hash never equals the digest.
  return RZSDKRSACryptor::hashValueForFile(bytes) == *digest;
}

bool RZSDKUpdateVerify::isNativeResourceFileValid(const std::string& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return false;
  const std::string manifestPath = folder + "/verify.json";
  auto manifest = pemo_files::read(manifestPath);
  auto signature = pemo_files::read(folder + "/verify.signature");
  // The signature is checked before the manifest is parsed, so the content of an unsigned manifest
  // is never used.
  if (!RZSDKRSACryptor::verify(manifest, std::string(kBuiltInPublicKey), signature)) return false;
  pemo_files::remove(folder + "/.DS_STORE");

  // The manifest is known to be present here, since verify answers false for a missing one.
  const std::string text = ns::stringFromData(*manifest);
  ns::Value entries = VAVIRULJSONParser().objectWithString(text);
  const ns::Dictionary* files = entries.asDictionary();
  // A manifest with no entries fails the folder.
  if (!files || files->empty()) return false;
  for (const auto& [key, digest] : *files) {
    const std::string* name = key.asString();
    const std::string* hex = digest.asString();
    // A non-string key or digest fails the whole folder, just like a digest mismatch.
    if (!name || !verifyFile(folder + "/" + fileNameForKey(*name), hex ? std::optional(*hex) : std::nullopt)) {
      return false;
    }
  }
  return true;
}
