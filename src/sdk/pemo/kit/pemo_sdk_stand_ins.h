// Stand-ins for the pieces of the kit's share interface and login window that the facade calls
// but that are built elsewhere: PemoApi (identity registration), JSPemoApi (the script's
// "nativeApi"), RZLoginViewKit (the web login window, with its delegate protocol) and
// RZWebViewLoadJs (the REdov page loader).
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

class RZLoginViewKit;

// What the web login window tells the facade; each login carries the serial the facade gave it.
class RZLoginViewDelegate {
 public:
  virtual ~RZLoginViewDelegate() = default;
  virtual void loginViewKitDidSucceedLogin(RZLoginViewKit& /*kit*/, const std::optional<std::string>& /*serial*/) {}
  virtual void loginViewKitDidFailuredWithError(RZLoginViewKit& /*kit*/, const ns::ErrorPtr& /*error*/,
                                                const std::optional<std::string>& /*serial*/) {}
};

// The web login window, as far as the facade asks it. It opens when it has an app id (and the
// test has not made opening fail); a test then ends the login as the page would: with a token,
// with an error, or closed by the user.
class RZLoginViewKit : public ns::Object {
  NS_DECLARE_CLASS(RZLoginViewKit)
 public:
  static std::shared_ptr<RZLoginViewKit> initWithAppId(const std::optional<std::string>& appId,
                                                       const std::optional<std::string>& redirectURI,
                                                       const std::vector<std::string>& permissions,
                                                       const std::weak_ptr<RZLoginViewDelegate>& loginDelegate);
  void clearData();
  void setAuthorData(const std::optional<std::string>& appId, const std::optional<std::string>& redirectURI,
                     const std::vector<std::string>& permissions);
  void setSerial(std::optional<std::string> serial) { serial_ = std::move(serial); }
  const std::optional<std::string>& serial() const { return serial_; }
  void setNewloginDelegate(std::weak_ptr<RezidarLoginDelegate> delegate) { newLoginDelegate_ = std::move(delegate); }
  std::shared_ptr<RezidarLoginDelegate> newloginDelegate() const { return newLoginDelegate_.lock(); }
  void setExtraParams(std::optional<ns::Dictionary> params) { extraParams_ = std::move(params); }
  const std::optional<ns::Dictionary>& extraParams() const { return extraParams_; }
  bool openWithExtraParams(const std::optional<ns::Dictionary>& params);

  const std::optional<std::string>& accessToken() const { return accessToken_; }
  const std::optional<ns::Date>& expirationDate() const { return expirationDate_; }
  const std::optional<std::string>& openId() const { return openId_; }
  const std::optional<std::string>& appId() const { return appId_; }
  const std::optional<std::string>& redirectURI() const { return redirectURI_; }
  const std::vector<std::string>& permissions() const { return permissions_; }
  int openCount() const { return openCount_; }
  int clearCount() const { return clearCount_; }

  // Claims URLs whose text starts with one of these prefixes.
  void setClaimedPrefixes(std::vector<std::string> prefixes) { claimed_ = std::move(prefixes); }
  bool canHandleOpenURL(const std::string& url) const;
  // Takes a claimed URL while a login is pending.
  bool handleOpenURL(const std::string& url);
  void setLoginPending(bool pending) { pending_ = pending; }
  const std::vector<std::string>& handled() const { return handled_; }

  // Test side: whether windows open (true until told otherwise), for every kit of the process.
  static void setOpens(bool opens);
  static void resetForTesting() { setOpens(true); }
  // The page's outcomes, told to the delegate with the serial.
  void finishWithToken(std::optional<std::string> token, std::optional<std::string> openId, ns::Date expiry);
  void finishWithError(const ns::ErrorPtr& error);
  void finishClosed() { finishWithError(nullptr); }

 private:
  std::optional<std::string> appId_;
  std::optional<std::string> redirectURI_;
  std::vector<std::string> permissions_;
  std::weak_ptr<RZLoginViewDelegate> delegate_;
  std::weak_ptr<RezidarLoginDelegate> newLoginDelegate_;
  std::optional<std::string> serial_;
  std::optional<ns::Dictionary> extraParams_;
  std::optional<std::string> accessToken_;
  std::optional<ns::Date> expirationDate_;
  std::optional<std::string> openId_;
  int openCount_ = 0;
  int clearCount_ = 0;
  std::vector<std::string> claimed_;
  std::vector<std::string> handled_;
  bool pending_ = false;
};

// The REdov page loader: records the keys it was given for the page.
class RZWebViewLoadJs {
 public:
  struct Load {
    std::optional<std::string> appId;
    std::optional<std::string> openId;
    std::optional<std::string> key;
  };
  static std::shared_ptr<RZWebViewLoadJs> getInstance();
  // Drops the shared loader.
  static void clear();
  void loadJS(const std::optional<std::string>& appId, const std::optional<std::string>& openId,
              const std::optional<std::string>& key);

  // How many times the shared loader was dropped; every load of the process.
  static int clearCount();
  static const std::vector<Load>& loads();
  static void resetForTesting();
};
