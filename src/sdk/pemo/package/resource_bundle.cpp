#include "src/sdk/pemo/package/resource_bundle.h"

std::shared_ptr<const ns::Bundle> RZResourceBundle() {
  // A folder, which the bundle's resource lookup (of files) does not find.
  return ns::Bundle::bundleWithPath(ns::Bundle::mainBundle()->resourcePath() + "/" + kRezidarResourceBundleName);
}
