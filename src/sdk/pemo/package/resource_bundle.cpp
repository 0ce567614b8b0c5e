#include "src/sdk/pemo/package/resource_bundle.h"

std::shared_ptr<const ns::Bundle> RZResourceBundle() {
  auto path = ns::Bundle::mainBundle()->pathForResource(kRezidarResourceBundleName, "");
  return path ? ns::Bundle::bundleWithPath(*path) : nullptr;
}
