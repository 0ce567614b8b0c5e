// Pieces shared by the property-list formats and the keyed archive; not part of the public API.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/foundation/property_list.h"

namespace ns::plist_detail {

// Cost of one decoded value besides its bytes, for the decoded-size budget.
inline constexpr size_t kValueCost = 32;

// What is left of the decoded-size budget of one read.
class Budget {
 public:
  explicit Budget(size_t bytes) : left_(bytes) {}
  // false (and the budget exhausted) when bytes exceed what is left.
  bool take(size_t bytes) {
    if (bytes > left_) {
      left_ = 0;
      return false;
    }
    left_ -= bytes;
    return true;
  }

 private:
  size_t left_;
};

// Errors of kCocoaErrorDomain carrying the reason under "NSDebugDescription".
ErrorPtr readError(const std::string& reason);
ErrorPtr writeError(const std::string& reason);

// The shortest text that reads back as the same double; "nan", "inf" and "-inf" for the others.
std::string formatReal(double d);

Value readBinary(const Data& data, const PropertyListLimits& limits, std::string& failure);
std::optional<Data> writeBinary(const Value& plist, const PropertyListLimits& limits, std::string& failure);

Value readXml(const Data& data, const PropertyListLimits& limits, std::string& failure);
std::optional<Data> writeXml(const Value& plist, const PropertyListLimits& limits, std::string& failure);

}  // namespace ns::plist_detail
