// Credentials, protection spaces and authentication challenges of URL loading.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/http_url_response.h"
#include "platform/foundation/object.h"

namespace ns {

inline constexpr const char* kURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";

// A user name and password to answer a challenge with. A value type.
class URLCredential {
 public:
  enum class Persistence { None, ForSession, Permanent };

  URLCredential(std::string user, std::string password, Persistence persistence = Persistence::ForSession)
      : user_(std::move(user)), password_(std::move(password)), persistence_(persistence) {}

  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  bool hasPassword() const { return true; }
  Persistence persistence() const { return persistence_; }

  friend bool operator==(const URLCredential&, const URLCredential&) = default;

 private:
  std::string user_;
  std::string password_;
  Persistence persistence_;
};

// Where a credential applies: host, port, scheme, realm and the authentication method.
struct URLProtectionSpace {
  std::string host;
  int port = 0;
  std::string protocol;  // "http" or "https"
  std::string realm;
  std::string authenticationMethod = kURLAuthenticationMethodHTTPBasic;
  bool isProxy() const { return false; }

  friend bool operator==(const URLProtectionSpace&, const URLProtectionSpace&) = default;
};

class URLAuthenticationChallenge;

// Who asked, and who takes the answer: the connection that met the challenge. Each challenge is
// answered once; answers to a challenge that was already answered, or whose connection has ended,
// are ignored. Every method may be called from any thread.
class URLAuthenticationChallengeSender {
 public:
  virtual ~URLAuthenticationChallengeSender() = default;
  // Sends the request again with credential.
  virtual void useCredential(const URLCredential& credential, const URLAuthenticationChallenge& challenge) = 0;
  // Gives up on authenticating: the challenging reply becomes the answer.
  virtual void continueWithoutCredentialForAuthenticationChallenge(const URLAuthenticationChallenge& challenge) = 0;
  // Fails the load with kURLErrorUserCancelledAuthentication.
  virtual void cancelAuthenticationChallenge(const URLAuthenticationChallenge& challenge) = 0;
};

// A server's demand for credentials (a 401 reply naming the Basic scheme), as handed to a
// connection's delegate. Immutable; holds its sender alive until dropped.
class URLAuthenticationChallenge : public Object {
  NS_DECLARE_CLASS(URLAuthenticationChallenge)
 public:
  URLAuthenticationChallenge(URLProtectionSpace space, std::optional<URLCredential> proposedCredential,
                             int previousFailureCount, std::optional<HTTPURLResponse> failureResponse,
                             std::shared_ptr<URLAuthenticationChallengeSender> sender, uint64_t identifier)
      : space_(std::move(space)),
        proposedCredential_(std::move(proposedCredential)),
        previousFailureCount_(previousFailureCount),
        failureResponse_(std::move(failureResponse)),
        sender_(std::move(sender)),
        identifier_(identifier) {}

  const URLProtectionSpace& protectionSpace() const { return space_; }
  // Credentials the URL itself carried ("http://user:password@host/"), if any.
  const std::optional<URLCredential>& proposedCredential() const { return proposedCredential_; }
  // How many times credentials for this protection space were already refused in this load.
  int previousFailureCount() const { return previousFailureCount_; }
  const std::optional<HTTPURLResponse>& failureResponse() const { return failureResponse_; }
  ErrorPtr error() const { return nullptr; }
  const std::shared_ptr<URLAuthenticationChallengeSender>& sender() const { return sender_; }
  // Which challenge of its sender this is.
  uint64_t identifier() const { return identifier_; }

 private:
  URLProtectionSpace space_;
  std::optional<URLCredential> proposedCredential_;
  int previousFailureCount_;
  std::optional<HTTPURLResponse> failureResponse_;
  std::shared_ptr<URLAuthenticationChallengeSender> sender_;
  uint64_t identifier_;
};

}  // namespace ns
