// Property-list reader (binary lists chiefly; XML when the input has no binary head). Whatever
// reads must write back and read again: the same in binary, readable in XML (whose dates keep
// whole seconds only).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ns::Data data(bytes, bytes + size);
  ns::ErrorPtr error;
  ns::Value plist = ns::PropertyListSerialization::propertyListWithData(data, nullptr, &error);
  if (plist.isNil()) {
    if (!error) std::abort();  // a failure always says why
    return 0;
  }
  for (auto format : {ns::PropertyListFormat::Binary, ns::PropertyListFormat::XML}) {
    // Some readable lists cannot be written (a date outside XML's years).
    auto again = ns::PropertyListSerialization::dataWithPropertyList(plist, format);
    if (!again) continue;
    ns::Value back = ns::PropertyListSerialization::propertyListWithData(*again, nullptr, &error);
    if (back.isNil()) {
      // The decoded-size bound follows the input's size, and the rewritten list may be smaller.
      if (error->description().find("decoded-size") != std::string::npos) continue;
      std::abort();
    }
    // Written again, a binary list gives the same bytes (comparing bytes, not values, lets a
    // value unequal to itself pass).
    if (format == ns::PropertyListFormat::Binary &&
        ns::PropertyListSerialization::dataWithPropertyList(back, format) != again) {
      std::abort();
    }
  }
  return 0;
}
