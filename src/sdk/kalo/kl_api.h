// KLApi: the facade of the Kalo kit, class functions only. A request or response becomes an
// exchange record (AppCommunicateData) on a pasteboard (AppCommunicate), and Kalo is opened with
// "kaloapp://app/<id>/sendreq/?" (or "sendresp/?"); Kalo answers by putting its record on the
// pasteboard and opening "<id>://", which the application hands to handleOpenURL.
//
// Process-wide state: the registered application id (nullopt until registerApp gets one; a
// later call replaces it) and the conversation account, the "account" of the last record that
// handleOpenURL read. It is copied into every record sent and forgotten once a record has been
// written (and by openKLApp), so an answer goes back into the conversation Kalo asked from.
//
// Threads: main thread only, unlocked. Failure: false or nullptr results, no messages; a record
// from Kalo that does not decode, or names no object the kit makes, is refused.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "src/sdk/kalo/kl_objects.h"

// What the application hears from Kalo. Both methods are optional: the kit calls one only when
// responds() says the delegate implements it.
class KLApiDelegate {
 public:
  enum class Selector { OnReq, OnResp };
  virtual ~KLApiDelegate() = default;
  virtual bool responds(Selector selector) const = 0;
  // A request Kalo sends to the application (show a message, give one, launch).
  virtual void onReq(const std::shared_ptr<BaseReq>& /*request*/) {}
  // Kalo's answer to a request the application sent.
  virtual void onResp(const std::shared_ptr<BaseResp>& /*response*/) {}
};

class KLApi {
 public:
  // The store page's base address, compiled under a .invalid name; the environment variable
  // QM_KALO_APPSTORE_BASE overrides it at first use, and tests set it directly.
  static const std::string& appStoreBase();
  static void setAppStoreBase(std::string base);

  // Keeps appID for the process and writes this application's registration record; false for a
  // nil id (the earlier id kept) or when the record cannot be written.
  static bool registerApp(const std::optional<std::string>& appID);
  static bool registerApp(const std::optional<std::string>& appID, const std::optional<std::string>& description);
  static const std::optional<std::string>& registeredAppID();

  // Whether Kalo is installed (false before registration), and whether it speaks the kit's
  // protocol.
  static bool isKLAppInstalled();
  static bool isKLAppSupportApi();
  static std::string getKLAppInstallUrl();
  static std::string getApiVersion();
  // Opens Kalo; forgets the conversation account.
  static bool openKLApp();

  // Writes the object as a record and opens Kalo; what opening answers. false for a nil object,
  // one the record cannot carry, content over its limits, or no registered id.
  static bool sendReq(const std::shared_ptr<BaseReq>& request);
  static bool sendResp(const std::shared_ptr<BaseResp>& response);

  // false for a nil delegate (nothing read), a URL not of this application's scheme, no record,
  // or a record whose object cannot be made; true otherwise, after calling the delegate when it
  // implements the method for the command. Commands without an object (1020, 2030, ...) are true
  // and call nothing.
  static bool handleOpenURL(const std::string& url, const std::shared_ptr<KLApiDelegate>& delegate);

  // The pairs of a query split at "&" and the first "=", not unescaped; later keys win; a piece
  // without "=" is skipped.
  static ns::Dictionary parseURLParams(const std::string& query);

  // Forgets the id, the conversation account, the store base and the kit's cached probes.
  static void resetForTesting();
};
