/*
 * Keeps one shared hidden web view that loads the root page of the static host and writes the
 * stored key into that page's local storage under "<openId>_<appId>". loadJS records the three
 * values, detaches any earlier view, makes a zero-sized view with the shared instance as its
 * delegate, and adds it to the key window's root view. The delegate callbacks call storeKey
 * whenever the requested or loaded page is on that host. A finished or failed load then removes
 * the view.
 */
#include "src/sdk/pemo/kit/rz_web_view_load_js.h"

#include "platform/foundation/url.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/sdk/pemo/bridge/script_text.h"
#include "src/sdk/pemo/window/rz_web_view_controller.h"

NS_DEFINE_CLASS(RZWebViewLoadJs, ns::Object)

namespace {

// A function-local static, so the holder exists on first use. clear() resets it, and the next
// getInstance builds a fresh instance.
std::shared_ptr<RZWebViewLoadJs>& shared() {
  static std::shared_ptr<RZWebViewLoadJs> instance;
  return instance;
}

std::optional<ns::URL> rootPage() {
  return ns::URL::URLWithString("http://" + RZWebViewController::REdovStaticPageHost() + "/");
}

}  // namespace

std::shared_ptr<RZWebViewLoadJs> RZWebViewLoadJs::getInstance() {
  if (!shared()) shared() = std::make_shared<RZWebViewLoadJs>();
  return shared();
}

void RZWebViewLoadJs::clear() { shared().reset(); }

std::string RZWebViewLoadJs::pageHost() {
  const auto page = rootPage();
  // The host comes from the parsed URL, so a configured "a.example:8080" yields "a.example". When
  // parsing gives no host, the raw configured text is used.
  return page && page->host() ? *page->host() : RZWebViewController::REdovStaticPageHost();
}

void RZWebViewLoadJs::loadJS(const std::optional<std::string>& appId, const std::optional<std::string>& openId,
                             const std::optional<std::string>& key) {
  // A missing value returns before anything is stored, so the values of an earlier call stay.
  if (!appId || !openId || !key) return;
  appId_ = appId;
  openId_ = openId;
  key_ = key;
  // The old view is detached before it is replaced, so its late callbacks no longer reach this
  // object.
  if (webView_) {
    webView_->setDelegate(nullptr);
    webView_->removeFromSuperview();
  }
  const auto page = rootPage();
  // When the root URL does not parse, the new values are kept but no view is created.
  if (!page) return;
  webView_ = std::make_shared<ui::WebView>(gfx::Rect(0, 0, 0, 0));
  webView_->setDelegate(
      std::shared_ptr<ui::WebViewDelegate>(shared_from_this(), static_cast<ui::WebViewDelegate*>(this)));
  webView_->loadRequest(ns::URLRequest(*page));
  const auto window = ui::Application::sharedApplication()->keyWindow();
  if (window && window->rootViewController()) window->rootViewController()->view()->addSubview(webView_);
}

void RZWebViewLoadJs::storeKey(ui::WebView& webView) {
  // Each value goes through pemo_script::literal before it is placed between single quotes.
  // document.domain is set before setItem, and the try swallows any script error.
  const std::string host = pemo_script::literal(pageHost());
  const std::string item = pemo_script::literal(*openId_ + "_" + *appId_);
  webView.stringByEvaluatingJavaScriptFromString(
      "if (window.localStorage) { try { document.domain = '" + host + "'; window.localStorage.setItem('" + item +
      "', encodeURIComponent('" + pemo_script::literal(*key_) + "')); } catch (e) {} }");
}

bool RZWebViewLoadJs::webViewShouldStartLoadWithRequest(ui::WebView& webView, const ns::URLRequest& request,
                                                        ui::WebViewNavigationType) {
  // key_ is set only after all three values were checked, so storeKey can dereference openId_ and
  // appId_. Returning true lets every load proceed.
  if (request.url().host() == std::optional<std::string>(pageHost()) && key_) storeKey(webView);
  return true;
}

void RZWebViewLoadJs::webViewDidFinishLoad(ui::WebView& webView) {
  // Asked before a load, the page is still the one before it: the key is written again once the
  // host's own page is there.
  if (webView.pageURL().host() == std::optional<std::string>(pageHost()) && key_) storeKey(webView);
  // Runs after any finished load, on the host or not, so the view leaves after its first completed
  // page.
  dismiss(webView);
}

void RZWebViewLoadJs::webViewDidFailLoadWithError(ui::WebView& webView, const ns::ErrorPtr&) { dismiss(webView); }

void RZWebViewLoadJs::dismiss(ui::WebView& webView) {
  webView.removeFromSuperview();
  webView.setDelegate(nullptr);
}
