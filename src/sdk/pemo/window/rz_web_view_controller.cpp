/*
 * Shows one URL in a web view with a spinner and forwards load decisions, failures and closing to
 * its delegate. viewDidLoad builds both views and calls loadURL. loadURL either requests the URL
 * ignoring the local cache or loads a localhost local.html page's bytes under a base URL on the
 * static-page host. The last load error is kept and handed to the delegate on close.
 */
#include "src/sdk/pemo/window/rz_web_view_controller.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/url_request.h"

NS_DEFINE_CLASS(RZWebViewController, ui::ViewController)

namespace {

constexpr const char* kLocalHost = "localhost";
constexpr const char* kLocalPageName = "local.html";
constexpr const char* kStaticHostVariable = "QM_PEMO_REDOV_STATIC_HOST";
constexpr const char* kDefaultStaticHost = "static.redov.invalid";
constexpr unsigned kFlexibleAll = 63;

// Guards configuredHost, the process-wide override that setREdovStaticPageHost sets; nullopt means
// fall back further.
std::mutex hostMutex;
std::optional<std::string> configuredHost;

}  // namespace

RZWebViewController::RZWebViewController() = default;

// Lookup order is the override, then a non-empty QM_PEMO_REDOV_STATIC_HOST, then the default; an
// empty variable counts as unset.
std::string RZWebViewController::REdovStaticPageHost() {
  std::lock_guard lock(hostMutex);
  if (configuredHost) return *configuredHost;
  const char* fromEnvironment = std::getenv(kStaticHostVariable);
  return fromEnvironment && *fromEnvironment ? fromEnvironment : kDefaultStaticHost;
}

void RZWebViewController::setREdovStaticPageHost(std::optional<std::string> host) {
  std::lock_guard lock(hostMutex);
  configuredHost = std::move(host);
}

bool RZWebViewController::isLocalPage(const ns::URL& url) {
  return url.host() == std::optional<std::string>(kLocalHost) && url.lastPathComponent() == kLocalPageName;
}

void RZWebViewController::viewDidLoad() {
  nloadCount_ = 0;
  auto root = view();
  webview_ = std::make_shared<ui::WebView>(root->bounds());
  webview_->setAutoresizingMask(kFlexibleAll);
  // This aliasing shared_ptr shares the controller's own ownership instead of owning a separate
  // object.
  webview_->setDelegate(std::shared_ptr<ui::WebViewDelegate>(shared_from_this(), this));
  root->addSubview(webview_);

  activityIndicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  activityIndicatorView_->setAutoresizingMask(kFlexibleAll);
  activityIndicatorView_->setCenter(webview_->center());
  activityIndicatorView_->setHidesWhenStopped(true);
  root->addSubview(activityIndicatorView_);
  loadURL();
}

void RZWebViewController::loadURL() {
  // Does nothing before viewDidLoad has made the web view, without a URL text, or when the text
  // does not parse.
  if (!webview_ || !requestURLStr_) return;
  const auto url = ns::URL::URLWithString(*requestURLStr_);
  if (!url) return;
  if (isLocalPage(*url)) {
    // The local page is shown as if it came from the static-page host, so its relative links and
    // its scripts' origin are the REdov pages'. A file that cannot be read shows an empty page.
    const auto contents = url->isFileURL() ? ns::dataWithContentsOfFile(url->path()) : std::nullopt;
    const auto base =
        ns::URL::URLWithString("http://" + REdovStaticPageHost() + "/?" + url->query().value_or(std::string()));
    webview_->loadData(contents.value_or(ns::Data()), "text/html", "utf-8", base);
    return;
  }
  webview_->loadRequest(
      ns::URLRequest(*url, ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, kRequestTimeout));
}

void RZWebViewController::stopLoad() {
  if (webview_) webview_->stopLoading();
}

void RZWebViewController::tellClosed() {
  // keep holds this controller alive while the delegate runs, even if the delegate drops its last
  // reference; delegate_ is cleared only afterwards.
  auto keep = shared_from_this();
  if (auto d = delegate()) d->webViewControllerDidCloseWithLastError(*this, error_);
  delegate_.reset();
}

void RZWebViewController::doClose() {
  // The counter is reset and finished_ set before the delegate hears of the close.
  nloadCount_ = 0;
  finished_ = true;
  tellClosed();
}

void RZWebViewController::viewDidDisappear(bool animated) {
  tellClosed();
  ui::ViewController::viewDidDisappear(animated);
}

bool RZWebViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
  // Without a delegate every orientation is allowed; otherwise the delegate decides. The load
  // decision at webViewShouldStartLoadWithRequest follows the same rule.
  auto d = delegate();
  return !d || d->webViewControllerShouldAutorotateToInterfaceOrientation(*this, orientation);
}

bool RZWebViewController::webViewShouldStartLoadWithRequest(ui::WebView&, const ns::URLRequest& request,
                                                            ui::WebViewNavigationType type) {
  auto d = delegate();
  return !d || d->webViewControllerShouldStartLoadWithRequest(*this, request, type);
}

void RZWebViewController::webViewDidStartLoad(ui::WebView&) {
  if (activityIndicatorView_) activityIndicatorView_->startAnimating();
}

void RZWebViewController::webViewDidFinishLoad(ui::WebView& webView) {
  if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
  // A title already given is kept; otherwise the first finished load fills it from the page's
  // document.title.
  if (!webTitle_) webTitle_ = webView.stringByEvaluatingJavaScriptFromString("document.title");
}

void RZWebViewController::webViewDidFailLoadWithError(ui::WebView&, const ns::ErrorPtr& error) {
  auto keep = shared_from_this();
  if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
  // The error is stored before the delegate call, so it is the one reported as the last error when
  // the controller closes.
  error_ = error;
  if (auto d = delegate()) d->webViewControllerDidFailLoadWithError(*this, error);
}
