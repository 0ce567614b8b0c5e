// RezidarJSRunEnv: the delegate of the kit's hidden web view and the native half of the call
// protocol. Native objects registered here become script objects (through the page's
// SendCmd.createClass); a script call arrives as a frame load of
// "vuvezavarozaviv://<object>/<function>?p0=..&p1=..&", which this class answers synchronously:
// it finds the object and method, makes each argument from its percent-decoded text by the
// method's type codes (an argument the call did not carry is nil, 0 or false by its code), calls
// the method and writes the reply into the page with SendCmd.setReturnValue, before the frame
// load returns to the script.
//
// Loads of any other scheme are the outer delegate's to allow (allowed without one); page load
// events are passed on to it. An unknown object, an unknown function or a receiver without the
// method refuses the load and writes no reply, so the script's call returns null.
//
// Ownership: the run environment holds the web view; the web view and the run environment hold
// their delegates weakly, and registered receivers are not owned. Threads: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/ui/web_view.h"
#include "src/sdk/pemo/bridge/rezidar_js_object.h"

inline constexpr const char* kRezidarCallScheme = "vuvezavarozaviv";

// The empty document loaded first on a device whose system major version is 4.
inline constexpr const char* kRezidarEmptyDocument =
    "<!DOCTYPE html><html><head><meta content='text/html' charset='utf-8'/></head><body></body></html>";

class RezidarJSRunEnv : public ns::Object, public ui::WebViewDelegate {
  NS_DECLARE_CLASS(RezidarJSRunEnv)
 public:
  // initWithWebView:requestURL:delegate: nullptr without a web view. The URL is not used.
  static std::shared_ptr<RezidarJSRunEnv> initWithWebView(const std::shared_ptr<ui::WebView>& webView,
                                                          const std::optional<ns::URL>& requestURL,
                                                          std::weak_ptr<ui::WebViewDelegate> delegate);
  // The integer value of the device's system version text (its major version).
  static int systemMajorVersion();

  // false when the object has no receiver or no name. Replaces an object of the same name.
  bool registNativeObj(const std::shared_ptr<RezidarJSObject>& object);
  bool removeRegistObjForKey(const std::string& key);

  const std::shared_ptr<ui::WebView>& webview() const { return webview_; }
  std::weak_ptr<ui::WebViewDelegate> theDelegate() const { return theDelegate_; }
  const std::map<std::string, std::shared_ptr<RezidarJSObject>>& nativeObjPool() const { return nativeObjPool_; }

  // The steps of the protocol.
  // The first and second "="-separated parts of every "&" piece that has two, in order; no
  // decoding.
  static std::vector<std::pair<std::string, std::string>> queryPairs(std::string_view query);
  // The second part of every "&" piece that has one, in order; no decoding.
  static std::vector<std::string> parseQueryParams(const std::optional<std::string>& query);
  static std::shared_ptr<RezidarMethodDescription> findMethodIn(const RezidarJSObject& object, const std::string& key);

  bool webViewShouldStartLoadWithRequest(ui::WebView& webView, const ns::URLRequest& request,
                                         ui::WebViewNavigationType navigationType) override;
  void webViewDidStartLoad(ui::WebView& webView) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void webViewDidFailLoadWithError(ui::WebView& webView, const ns::ErrorPtr& error) override;

 private:
  bool call(ui::WebView& webView, const ns::URL& url);
  ns::Value argument(int code, const std::optional<std::string>& text) const;
  static std::string reply(int code, const ns::Value& result);

  std::shared_ptr<ui::WebView> webview_;
  std::weak_ptr<ui::WebViewDelegate> theDelegate_;
  std::map<std::string, std::shared_ptr<RezidarJSObject>> nativeObjPool_;
};
