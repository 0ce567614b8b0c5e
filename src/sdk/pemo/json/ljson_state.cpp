#include "src/sdk/pemo/json/ljson.h"

namespace ljson {

void State::addErrorWithCode(unsigned code, std::string description) {
  ns::Dictionary userInfo{{ns::kLocalizedDescriptionKey, std::move(description)}};
  // Each error leads back to the one before it, so the last error explains the whole failure.
  if (!trace_.empty()) userInfo.set(ns::kUnderlyingErrorKey, std::const_pointer_cast<ns::Error>(trace_.back()));
  trace_.push_back(ns::Error::make(kErrorDomain, code, std::move(userInfo)));
}

bool State::enterContainer() {
  ++depth;
  if ((maxDepth != 0 && depth > maxDepth) || depth > kDepthCeiling) {
    addErrorWithCode(7, "Nested too deep");
    return false;
  }
  return true;
}

const ns::Class& defineClass(const char* name, const ns::Class& superclass, ns::Class::Factory factory) {
  return ns::Class::define(name, &superclass, std::move(factory));
}

}  // namespace ljson
