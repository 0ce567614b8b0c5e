/*
 * Gives Error its text, equality and hash; two errors are equal only with the same domain, code
 * and user info.
 */
#include "platform/foundation/error.h"

namespace ns {

NS_DEFINE_CLASS_NAMED(Error, Object, "NSError")

std::string Error::localizedDescription() const {
  const Value* d = userInfo_.find(kLocalizedDescriptionKey);
  if (d && d->isString()) return *d->asString();
  // Used when the user info has no description or holds a non-string one.
  return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

bool Error::isEqual(const Object& other) const {
  auto* e = dynamic_cast<const Error*>(&other);
  return e && e->domain_ == domain_ && e->code_ == code_ && e->userInfo_ == userInfo_;
}

// User info stays out of the hash; equal errors still hash alike, since isEqual demands the same
// domain and code.
size_t Error::hash() const { return std::hash<std::string>()(domain_) ^ static_cast<size_t>(code_); }

std::string Error::description() const {
  return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " UserInfo=" +
         Value(userInfo_).description();
}

}  // namespace ns
