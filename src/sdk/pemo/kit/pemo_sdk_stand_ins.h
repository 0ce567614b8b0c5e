// Stand-ins for the pieces of the kit's share interface and login window that the facade calls
// but that are built elsewhere: PemoApi (identity registration), JSPemoApi (the script's
// "nativeApi"), RZLoginViewKit (the web login window) and RZWebViewLoadJs (the REdov page loader).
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

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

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

// The web login window, as far as the facade asks it.
class RZLoginViewKit : public ns::Object {
  NS_DECLARE_CLASS(RZLoginViewKit)
 public:
  // Claims URLs whose text starts with one of these prefixes.
  void setClaimedPrefixes(std::vector<std::string> prefixes) { claimed_ = std::move(prefixes); }
  bool canHandleOpenURL(const std::string& url) const;
  // Takes a claimed URL while a login is pending.
  bool handleOpenURL(const std::string& url);
  void setLoginPending(bool pending) { pending_ = pending; }
  const std::vector<std::string>& handled() const { return handled_; }

 private:
  std::vector<std::string> claimed_;
  std::vector<std::string> handled_;
  bool pending_ = false;
};

class RZWebViewLoadJs {
 public:
  // How many times the shared loader was dropped.
  static int clearCount();
  static void clear();
  static void resetForTesting();
};
