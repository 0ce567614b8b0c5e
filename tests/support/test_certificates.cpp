#include "tests/support/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "platform/foundation/url_connection.h"

namespace qmtest {
namespace {

// Wraps an OpenSSL free function as a unique_ptr deleter, so objects are released on every path,
// including when require throws.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// All failures throw with one common prefix and a short label naming the step.
void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

KeyPtr newKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  return key;
}

std::string pemOf(X509* cert) {
  std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>> bio(BIO_new(BIO_s_mem()));
  require(PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
  char* data = nullptr;
  // The returned pointer aims into the BIO's own buffer, so its bytes are copied into a string
  // before the BIO is freed.
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string pemOf(EVP_PKEY* key) {
  std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>> bio(BIO_new(BIO_s_mem()));
  // The null cipher and passphrase arguments write the private key unencrypted.
  require(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Both certificates are given to the context because extension values such as identifiers can be
  // derived from the subject or the issuer.
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  require(extension != nullptr, "extension");
  // The -1 appends the extension at the end. The certificate stores its own copy, so the local
  // extension is freed right after.
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for key, signed by issuerKey under issuer's name (itself when issuer is null).
CertPtr makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                        long serial, bool authority) {
  CertPtr cert(X509_new());
  require(cert != nullptr, "certificate");
  // Versions count from zero, so 2 is X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Validity starts an hour in the past and ends a day ahead of the current time.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  // With no issuer, the issuer name is the certificate's own subject, which makes it self-signed.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* issuerCert = issuer ? issuer : cert.get();
  if (authority) {
    addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), issuerCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth");
  }
  addExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
  // For the authority, issuerKey is its own key, so the signature checks against the certificate's
  // own public key.
  require(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signing");
  return cert;
}

CertPtr readCertificate(const std::string& pem) {
  std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  CertPtr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  require(cert != nullptr, "reading certificate");
  return cert;
}

KeyPtr readKey(const std::string& pem) {
  std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  require(key != nullptr, "reading key");
  return key;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) {
  KeyPtr key = newKey();
  CertPtr cert = makeCertificate(key.get(), commonName, nullptr, key.get(), 1, true);
  self_ = {pemOf(cert.get()), pemOf(key.get())};
}

TlsIdentity TestCertificateAuthority::issueServerIdentity() const {
  // The counter is static and atomic, so serials are shared by every authority in the process. The
  // pre-increment gives the first leaf serial 101, while each authority uses 1.
  static std::atomic<long> serial{100};
  // Only the PEM text is stored, so the certificate and key are parsed again on each call.
  CertPtr authority = readCertificate(self_.certificatePem);
  KeyPtr authorityKey = readKey(self_.privateKeyPem);
  KeyPtr key = newKey();
  CertPtr cert = makeCertificate(key.get(), "127.0.0.1", authority.get(), authorityKey.get(), ++serial, false);
  return {pemOf(cert.get()), pemOf(key.get())};
}

ScopedTrustAnchor::ScopedTrustAnchor(const std::string& pem) { ns::URLConnection::setTrustAnchorCertificates(pem); }

ScopedTrustAnchor::~ScopedTrustAnchor() { ns::URLConnection::setTrustAnchorCertificates(""); }

}  // namespace qmtest
