// RZWebViewLoadJs: writes the login key into the local storage of a REdov page, through a hidden
// web view on the REdov static-content host (RZWebViewController::REdovStaticPageHost()), under
// the item "<open id>_<application id>". The values reach the page's script as escaped string
// literals, so no value can change the script.
//
// One shared instance (getInstance) until clear(); each load replaces the hidden web view, which
// leaves the screen when its page has finished or failed. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/ui/web_view.h"

class RZWebViewLoadJs : public ns::Object, public ui::WebViewDelegate {
  NS_DECLARE_CLASS(RZWebViewLoadJs)
 public:
  static std::shared_ptr<RZWebViewLoadJs> getInstance();
  // Drops the shared instance.
  static void clear();

  // Nothing unless all three are given.
  void loadJS(const std::optional<std::string>& appId, const std::optional<std::string>& openId,
              const std::optional<std::string>& key);

  // ui::WebViewDelegate.
  bool webViewShouldStartLoadWithRequest(ui::WebView& webView, const ns::URLRequest& request,
                                         ui::WebViewNavigationType type) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void webViewDidFailLoadWithError(ui::WebView& webView, const ns::ErrorPtr& error) override;

  const std::optional<std::string>& key() const { return key_; }
  const std::optional<std::string>& openId() const { return openId_; }
  const std::optional<std::string>& appId() const { return appId_; }
  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }

 private:
  // The host part of the configured static host (without a port), as the page sees it.
  static std::string pageHost();
  void storeKey(ui::WebView& webView);
  void dismiss(ui::WebView& webView);

  std::optional<std::string> key_;
  std::optional<std::string> openId_;
  std::optional<std::string> appId_;
  std::shared_ptr<ui::WebView> webView_;
};
