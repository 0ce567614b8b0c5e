// PemoApiDatastore: what the Pemo share API keeps for the whole process; the script bridge reads
// the application name from it. One shared instance, made on first use. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"

class PemoApiDatastore : public ns::Object {
  NS_DECLARE_CLASS(PemoApiDatastore)
 public:
  static std::shared_ptr<PemoApiDatastore> instance();
  static void resetForTesting();

  // nil until set.
  const std::optional<std::string>& appName() const { return appName_; }
  void setAppName(std::optional<std::string> appName) { appName_ = std::move(appName); }

 private:
  std::optional<std::string> appName_;
};
