// PemoWebViewKit: Pemo's H5 share page as a fallback of a share. When the kit's script shares
// through that page instead of the Pemo application, the page ends by opening a URL of the
// application's "rezidar<appId>" scheme that names the page's host and carries its answer after
// "?#" ("action=share&result=cancel"); this class recognises such URLs and turns them into the
// same answer (message type 6) the Pemo application gives, and closes a kit web window showing
// the page when the page answers in it.
//
// Every URL is outside input: what does not match is simply not an answer, never a crash. The
// page's host is configuration (the host of RezidarService::MobileOAuth, which serves Pemo's
// authorisation and H5 share pages).
//
// One instance per process (instance()), living to the end; it owns its web view kit and timer.
// Main thread; the waits for the main thread run inline when already on it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/share/pemo_api_object.h"
#include "src/sdk/pemo/window/rz_web_view_kit.h"

class PemoWebViewKit : public ns::Object, public RZWebViewKitDelegate {
  NS_DECLARE_CLASS(PemoWebViewKit)
 public:
  static constexpr const char* kParameterSeparator = "?#";
  static constexpr const char* kCancelDescription = "the user give up the current operation";
  static constexpr const char* kUnknownDescription = "unknown error";

  // Whether url is an answer of the H5 share page: its text holds "rezidar<appId>" (so never
  // without a registered appId) and the page's host name.
  static bool canHanleOpenUrlFromSafari(const std::optional<ns::URL>& url);
  // The page's answer as a message of type 6, or none. "cancel" gives "-4"; "complete" gives the
  // "ret" and "msg" of its JSON "response" ("-5" and no description when there is no "ret");
  // any other result "-5" and "unknown error".
  static std::shared_ptr<PemoApiMessage> messageWithSafariUrl(const std::optional<ns::URL>& url);
  // The "k=v&k2=v2" pieces after the first separator, percent-decoded as UTF-8. A piece counts
  // when it splits at "=" into exactly two parts with a non-empty key and both decode; a later
  // key replaces an earlier one. Empty when the separator does not occur.
  static ns::Dictionary dictionaryByParseUrlFromSeparator(const std::string& text, const std::string& separator);
  // The parsed JSON value; nil for no text or text that is not JSON.
  static ns::Value JSONValue(const std::optional<std::string>& text);

  static std::shared_ptr<PemoWebViewKit> instance();

  // Stops and drops the timer; when a web view kit is set, opens it on the main thread and waits.
  void openWebKit();
  // Does nothing; 1.
  int shareToFriend(const ns::Value& object);

  // RZWebViewKitDelegate: the errors are ignored; a load always goes ahead, and an answer of the
  // H5 share page ("action" "shareToPemo") closes the window first.
  void webViewKitDidFinishedWithError(RZWebViewKit& kit, const ns::ErrorPtr& error) override;
  void webViewKitDidLoadWithContentError(RZWebViewKit& kit, const ns::ErrorPtr& error) override;
  void webViewKitDidLoadWithNetworkError(RZWebViewKit& kit, const ns::ErrorPtr& error) override;
  bool webViewKitShouldStartLoadWithRequest(RZWebViewKit& kit, const ns::URLRequest& request,
                                            ui::WebViewNavigationType type) override;

  // Whether the Pemo browser can be opened ("mpemobrowser://", or the old "mpbrowser://").
  static bool isNewPemoBrowserInstall();
  static bool isOldPemoBrowserInstall();

  const std::shared_ptr<ns::Timer>& timer() const { return timer_; }
  void setTimer(std::shared_ptr<ns::Timer> timer) { timer_ = std::move(timer); }
  const std::shared_ptr<RZWebViewKit>& webViewKit() const { return webViewKit_; }
  void setWebViewKit(std::shared_ptr<RZWebViewKit> kit) { webViewKit_ = std::move(kit); }

  // The host name the page's return URLs hold.
  static std::string h5PageHost();
  // Drops the instance's kit and timer.
  static void resetForTesting();

 private:
  std::shared_ptr<ns::Timer> timer_;
  std::shared_ptr<RZWebViewKit> webViewKit_;
};
