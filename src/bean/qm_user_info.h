// The client's identity texts.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/object.h"

// QMUserInfo: class methods only. getAppsUA is the user-agent text that the caller identity of
// every server call carries. instane is one shared instance, made once per process on first use
// (thread-safe); nothing in the application uses it.
class QMUserInfo : public ns::Object {
  NS_DECLARE_CLASS(QMUserInfo)
 public:
  // The client version the user-agent text names.
  static constexpr int kClientVersion = 110;

  // "ios&110&store".
  static std::string getAppsUA();
  static std::shared_ptr<QMUserInfo> instane();
  // Forgets the shared instance, for tests; the next instane() makes a new one.
  static void resetInstanceForTesting();
};
