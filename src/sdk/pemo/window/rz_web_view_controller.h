// RZWebViewController: the screen of a kit web window: a page view filling the screen and a grey
// wait indicator over it. It loads its URL when its view loads: the kit's local page
// ("localhost/…/local.html") as data under the REdov static-page host, any other page as a
// request that skips the local cache and gives up after 30 s. It takes the page's title when it
// was given none, and tells its delegate (the window kit) of failures, of the pages it may load
// and of its closing.
//
// Ownership: held by shared_ptr like every controller; the delegate is held weakly. Threads: main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/error.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"

class RZWebViewController;

// Every method is optional; the answers default to YES.
class RZWebViewControllerDelegate {
 public:
  virtual ~RZWebViewControllerDelegate() = default;
  virtual void webViewControllerDidCloseWithLastError(RZWebViewController& /*controller*/,
                                                      const ns::ErrorPtr& /*error*/) {}
  virtual void webViewControllerDidFailLoadWithError(RZWebViewController& /*controller*/,
                                                     const ns::ErrorPtr& /*error*/) {}
  virtual bool webViewControllerShouldStartLoadWithRequest(RZWebViewController& /*controller*/,
                                                           const ns::URLRequest& /*request*/,
                                                           ui::WebViewNavigationType /*type*/) {
    return true;
  }
  virtual bool webViewControllerShouldAutorotateToInterfaceOrientation(RZWebViewController& /*controller*/,
                                                                       ui::InterfaceOrientation /*orientation*/) {
    return true;
  }
};

class RZWebViewController : public ui::ViewController, public ui::WebViewDelegate {
  NS_DECLARE_CLASS(RZWebViewController)
 public:
  // Seconds a page request may take.
  static constexpr double kRequestTimeout = 30;
  // All four interface orientations.
  static constexpr unsigned kAllOrientations = 30;

  // initWithNibName:bundle: without a nib.
  RZWebViewController();

  // The host of the REdov static pages that local pages are based on: set here, else the
  // QM_PEMO_REDOV_STATIC_HOST environment variable, else "static.redov.invalid".
  static std::string REdovStaticPageHost();
  static void setREdovStaticPageHost(std::optional<std::string> host);

  // Whether url is the kit's local page: host "localhost", last path component "local.html".
  static bool isLocalPage(const ns::URL& url);

  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;
  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override { return kAllOrientations; }
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation);

  // Loads requestURLStr() into the page view; nothing before the view is loaded.
  void loadURL();
  void stopLoad();
  // Ends the screen: the delegate hears of the last load error, then is let go.
  void doClose();

  // ui::WebViewDelegate.
  bool webViewShouldStartLoadWithRequest(ui::WebView& webView, const ns::URLRequest& request,
                                         ui::WebViewNavigationType type) override;
  void webViewDidStartLoad(ui::WebView& webView) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void webViewDidFailLoadWithError(ui::WebView& webView, const ns::ErrorPtr& error) override;

  int64_t nloadCount() const { return nloadCount_; }
  void setNloadCount(int64_t count) { nloadCount_ = count; }
  const std::shared_ptr<ui::WebView>& webview() const { return webview_; }
  void setWebview(std::shared_ptr<ui::WebView> webview) { webview_ = std::move(webview); }
  const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  void setActivityIndicatorView(std::shared_ptr<ui::ActivityIndicatorView> view) {
    activityIndicatorView_ = std::move(view);
  }
  const std::optional<std::string>& webTitle() const { return webTitle_; }
  void setWebTitle(std::optional<std::string> title) { webTitle_ = std::move(title); }
  const std::optional<std::string>& requestURLStr() const { return requestURLStr_; }
  void setRequestURLStr(std::optional<std::string> url) { requestURLStr_ = std::move(url); }
  const ns::ErrorPtr& error() const { return error_; }
  void setError(ns::ErrorPtr error) { error_ = std::move(error); }
  std::shared_ptr<RZWebViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<RZWebViewControllerDelegate>& delegate) { delegate_ = delegate; }
  bool finished() const { return finished_; }
  void setFinished(bool finished) { finished_ = finished; }
  const ns::Data& theData() const { return theData_; }
  // The platform's full-screen layout flag (under the status bar); kept, not acted on here.
  bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
  void setWantsFullScreenLayout(bool wants) { wantsFullScreenLayout_ = wants; }

 private:
  void tellClosed();

  int64_t nloadCount_ = 0;
  std::shared_ptr<ui::WebView> webview_;
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView_;
  std::optional<std::string> webTitle_;
  std::optional<std::string> requestURLStr_;
  ns::ErrorPtr error_;
  std::weak_ptr<RZWebViewControllerDelegate> delegate_;
  bool finished_ = false;
  ns::Data theData_;
  bool wantsFullScreenLayout_ = false;
};
