#include "src/sdk/pemo/share/pemo_api_datastore.h"

NS_DEFINE_CLASS(PemoApiDatastore, ns::Object)

namespace {
std::shared_ptr<PemoApiDatastore>& shared() {
  static std::shared_ptr<PemoApiDatastore> instance;
  return instance;
}
}  // namespace

std::shared_ptr<PemoApiDatastore> PemoApiDatastore::instance() {
  if (!shared()) shared() = std::make_shared<PemoApiDatastore>();
  return shared();
}

void PemoApiDatastore::resetForTesting() { shared().reset(); }
