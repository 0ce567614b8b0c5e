/*
 * Keeps the process-wide QMUserInfo behind a mutex and builds the user-agent text from the client
 * version.
 */
#include "src/bean/qm_user_info.h"

#include <mutex>

NS_DEFINE_CLASS(QMUserInfo, ns::Object)

namespace {

struct Shared {
  std::mutex mutex;
  std::shared_ptr<QMUserInfo> instance;
};
Shared& shared() {
  static Shared* s = new Shared;  // never destroyed: callers may ask until the process ends
  return *s;
}

}  // namespace

std::string QMUserInfo::getAppsUA() { return "ios&" + std::to_string(kClientVersion) + "&store"; }

std::shared_ptr<QMUserInfo> QMUserInfo::instane() {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The instance is made lazily under the lock, so concurrent first callers all get the same one.
  if (!s.instance) s.instance = std::make_shared<QMUserInfo>();
  return s.instance;
}

void QMUserInfo::resetInstanceForTesting() {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Only the shared pointer is dropped; callers that already hold the earlier instance keep it.
  s.instance.reset();
}
