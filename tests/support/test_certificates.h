// Certificates made at run time for loopback TLS servers: an authority, the server identities it
// signs, and a scope in which URL loading trusts only that authority.
#pragma once

#include <string>

namespace qmtest {

// A certificate and its private key, both PEM text.
struct TlsIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
};

class TestCertificateAuthority {
 public:
  // A new authority with a key of its own; common name as given.
  explicit TestCertificateAuthority(const std::string& commonName = "QM Test Authority");

  const std::string& certificatePem() const { return self_.certificatePem; }
  // A server certificate for 127.0.0.1 and localhost, valid from an hour ago for a day.
  TlsIdentity issueServerIdentity() const;

 private:
  TlsIdentity self_;
};

// While alive, URL loading trusts the given authorities (PEM) and no other.
class ScopedTrustAnchor {
 public:
  explicit ScopedTrustAnchor(const std::string& pem);
  ~ScopedTrustAnchor();
  ScopedTrustAnchor(const ScopedTrustAnchor&) = delete;
  ScopedTrustAnchor& operator=(const ScopedTrustAnchor&) = delete;
};

}  // namespace qmtest
