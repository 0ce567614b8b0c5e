// ns::Error: a failure with a domain, a code and a user-info dictionary, as the platform's errors.
// Errors are shared immutable objects; nil (no error) is an empty ErrorPtr.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/object.h"

namespace ns {

inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* kLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline constexpr const char* kUnderlyingErrorKey = "NSUnderlyingError";

class Error;
using ErrorPtr = std::shared_ptr<const Error>;

class Error : public Object {
  NS_DECLARE_CLASS(Error)
 public:
  Error() = default;
  Error(std::string domain, int64_t code, Dictionary userInfo = {})
      : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

  static ErrorPtr make(std::string domain, int64_t code, Dictionary userInfo = {}) {
    return std::make_shared<const Error>(std::move(domain), code, std::move(userInfo));
  }

  const std::string& domain() const { return domain_; }
  int64_t code() const { return code_; }
  const Dictionary& userInfo() const { return userInfo_; }
  // The user info's description, or "The operation couldn't be completed. (domain error code.)".
  std::string localizedDescription() const;

  bool isEqual(const Object& other) const override;
  size_t hash() const override;
  std::string description() const override;

 private:
  std::string domain_;
  int64_t code_ = 0;
  Dictionary userInfo_;
};

}  // namespace ns
