/*
 * Creates an RSA key pair with a self-signed certificate, signs bytes with a PEM private key, and
 * builds the signed manifest and zip of a script package. signFolder hashes each plain file of a
 * folder under a key from manifestKey, writes the manifest as sorted JSON, signs those exact bytes
 * through sign, and stores both beside the files. packPackage copies config.json and js/ into a
 * temporary directory, runs signFolder on the js copy, and zips the whole directory. OpenSSL
 * objects live in Owned pointers, whose Freer overloads call the matching free function for each
 * type.
 */
#include "tools/pemo_package/package_signer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/foundation/paths.h"
#include "platform/security/base64.h"
#include "platform/security/digest.h"
#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/package/package_files.h"
#include "src/sdk/pemo/package/zip_archiver.h"

namespace fs = std::filesystem;

namespace pemo_tool {

namespace {

struct Freer {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Freer>;

// BIO_get_mem_data points data at the BIO's own buffer and returns its length, so the string
// copies the bytes before the BIO is freed.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(size));
}

// Always returns false, so callers can write "return fail(...)" or "ok || fail(...)"; a null error
// just drops the text.
bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

std::optional<KeyPair> makeKeyPair() {
  Owned<EVP_PKEY> key(EVP_RSA_gen(1024));
  Owned<X509> certificate(X509_new());
  if (!key || !certificate) return std::nullopt;
  // Version numbers are zero-based, so 2 means an X.509 v3 certificate.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
  // 60 * 60 * 24 * 36500 seconds is 36500 days, about a hundred years from now.
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 60L * 60 * 24 * 36500);
  X509_set_pubkey(certificate.get(), key.get());
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Velmor"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Pemo script package"),
                             -1, -1, 0);
  // Issuer equals subject, and the next line signs with the certificate's own key, which makes it
  // self-signed.
  X509_set_issuer_name(certificate.get(), name);
  if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0) return std::nullopt;

  KeyPair pair;
  unsigned char* der = nullptr;
  // With a null output pointer, i2d_X509 allocates the buffer, so it is copied and then released
  // with OPENSSL_free.
  const int derLength = i2d_X509(certificate.get(), &der);
  if (derLength <= 0) return std::nullopt;
  pair.certificateDer.assign(der, der + derLength);
  OPENSSL_free(der);

  unsigned char* spki = nullptr;
  // i2d_PUBKEY encodes the SubjectPublicKeyInfo, not the bare RSA key.
  const int spkiLength = i2d_PUBKEY(key.get(), &spki);
  if (spkiLength <= 0) return std::nullopt;
  pair.publicKeyBase64 = sec::base64::encode(std::span<const uint8_t>(spki, static_cast<size_t>(spkiLength)));
  OPENSSL_free(spki);

  Owned<BIO> bio(BIO_new(BIO_s_mem()));
  // The null cipher and passphrase arguments write the private key unencrypted.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return std::nullopt;
  }
  pair.privateKeyPem = bioText(bio.get());
  return pair;
}

std::optional<ns::Data> sign(const std::string& privateKeyPem, const ns::Data& data) {
  Owned<BIO> bio(BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())));
  Owned<EVP_PKEY> key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
  if (!key || !context) return std::nullopt;
  size_t length = 0;
  // The first EVP_DigestSign call has a null output and only reports the largest signature size;
  // the second writes it, and the resize trims it to the real length.
  if (EVP_DigestSignInit(context.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length, data.data(), data.size()) != 1) {
    return std::nullopt;
  }
  ns::Data signature(length);
  if (EVP_DigestSign(context.get(), signature.data(), &length, data.data(), data.size()) != 1) return std::nullopt;
  signature.resize(length);
  return signature;
}

// The key's last "_" must be the replaced dot so it maps back: "a_b.js" becomes "a_b_js", "main"
// stays "main", but "a_b" and "x.y_z" give nullopt.
std::optional<std::string> manifestKey(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  const size_t underscore = fileName.rfind('_');
  if (underscore != std::string::npos && (dot == std::string::npos || underscore > dot)) return std::nullopt;
  std::string key = fileName;
  if (dot != std::string::npos) key[dot] = '_';
  return key;
}

bool signFolder(const std::string& privateKeyPem, const std::string& folder, std::string* error) {
  std::vector<std::string> names;
  std::error_code fsError;
  // The error_code overload does not throw; on failure the loop runs zero times and fsError is
  // reported below.
  for (const auto& entry : fs::directory_iterator(folder, fsError)) {
    const std::string name = entry.path().filename().string();
    // Earlier outputs are skipped so signing again does not hash the old manifest or signature.
    if (name == "verify.json" || name == "verify.signature") continue;
    if (!entry.is_regular_file()) return fail(error, "not a plain file: " + name);
    names.push_back(name);
  }
  if (fsError) return fail(error, "cannot list " + folder);
  std::sort(names.begin(), names.end());
  ns::Dictionary manifest;
  for (const auto& name : names) {
    auto key = manifestKey(name);
    if (!key) return fail(error, "a manifest key cannot name " + name);
    auto bytes = pemo_files::read(folder + "/" + name);
    if (!bytes) return fail(error, "cannot read " + name);
    manifest.set(*key, ns::hexString(sec::sha1(*bytes)));
  }
  VAVIRULJSONWriter writer;
  // Sorted keys make the manifest bytes repeatable for the same files, and the signature covers
  // exactly the bytes written to verify.json.
  writer.setSortKeys(true);
  auto text = writer.stringWithObject(manifest);
  if (!text) return fail(error, "cannot write the manifest");
  const ns::Data manifestBytes = ns::dataFromString(*text);
  auto signature = sign(privateKeyPem, manifestBytes);
  if (!signature) return fail(error, "cannot sign with that key");
  if (!pemo_files::writeAtomically(folder + "/verify.json", manifestBytes) ||
      !pemo_files::writeAtomically(folder + "/verify.signature", *signature)) {
    return fail(error, "cannot write into " + folder);
  }
  return true;
}

bool packPackage(const std::string& privateKeyPem, const std::string& packageFolder, const std::string& zipPath,
                 std::string* error) {
  // Staging keeps the zip to config.json and js/ and keeps signFolder's writes out of the source
  // folder.
  const std::string staging = ns::paths::makeTemporaryDirectory("pemo-package");
  std::error_code fsError;
  fs::copy(packageFolder + "/config.json", staging + "/config.json", fsError);
  // js/ is copied only when config.json was, so one error check covers both copies.
  if (!fsError) fs::copy(packageFolder + "/js", staging + "/js", fs::copy_options::recursive, fsError);
  bool ok = !fsError || fail(error, "the package folder needs config.json and js/");
  ok = ok && signFolder(privateKeyPem, staging + "/js", error);
  if (ok) {
    // Any existing zip is removed first, and the staging directory is removed on every path,
    // success or failure.
    pemo_files::remove(zipPath);
    ok = ZipArchiver::createZipFileAtPath(zipPath, staging) || fail(error, "cannot write " + zipPath);
  }
  pemo_files::remove(staging);
  return ok;
}

}  // namespace pemo_tool
