// Stand-ins for the pieces of the kit's share interface that the facade calls but that are built
// elsewhere: PemoApi (identity registration) and JSPemoApi (the script's "nativeApi").
// Each records what it was asked and answers what a test told it to, so the facade's side of each
// conversation can be checked now and the real classes can take their place without changing it.
//
// Process-wide records; resetForTesting() empties them. Threads: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/kit/rezidar_delegates.h"

// One recorded call: the selector and its arguments.
struct PemoStandInCall {
  std::string selector;
  ns::Array arguments;
};

class PemoApi {
 public:
  // Whether PemoApi answers the named registration selector (all three by default).
  static bool respondsTo(const std::string& selector);
  static void setResponds(const std::string& selector, bool responds);

  static void registerVOVedurorAppId(const std::string& appId);
  static void registerPluginWithId(const std::string& pluginId);
  static void registerVOVedurorOpenId(const std::string& openId);

  static const std::vector<PemoStandInCall>& calls();
  static void resetForTesting();
};

// The receiver of the script object "nativeApi": its class object carries the js_ methods.
class JSPemoApi : public ns::Object {
  NS_DECLARE_CLASS(JSPemoApi)
 public:
  static std::shared_ptr<JSPemoApi> classObject();
  // Every selector the script may call, in the order of the natives table.
  static const std::vector<std::string>& selectors();
  // What a selector answers (nil until set).
  static void setAnswer(const std::string& selector, ns::Value answer);
  static const std::vector<PemoStandInCall>& calls();
  static void resetForTesting();
};
