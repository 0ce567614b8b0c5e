// ui::WebView: the page view that screens load URLs into (help pages, the service terms, the
// login pages of partners). There is no page engine yet: a load asks the delegate whether to
// start, is recorded (loadedRequests()), fetches the URL through the platform's URL loading and
// reports the finish, or the failure: a transport error, or a reply whose status is not a
// success (the error then names the status). The page's text is kept (pageSource()); scripts
// run on it are recorded and answer "".
//
// Every delegate call comes on the main thread; a load started while another runs stops that
// one first (its delegate hears nothing more of it). Ownership: held by shared_ptr; the delegate
// is held weakly; a load under way keeps nothing alive. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/view.h"

namespace ns {
class URLConnection;
}

namespace ui {

class WebView;

// The platform's navigation types.
enum class WebViewNavigationType { LinkClicked = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4, Other = 5 };

// The key of a failed load's HTTP status in its error's user info.
inline constexpr const char* kWebViewHTTPStatusKey = "WebViewHTTPStatus";

// Every method is optional; loads start unless the delegate says no.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool webViewShouldStartLoadWithRequest(WebView& /*webView*/, const ns::URLRequest& /*request*/,
                                                 WebViewNavigationType /*type*/) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView& /*webView*/) {}
  virtual void webViewDidFinishLoad(WebView& /*webView*/) {}
  virtual void webViewDidFailLoadWithError(WebView& /*webView*/, const ns::ErrorPtr& /*error*/) {}
};

class WebView : public View {
  NS_DECLARE_CLASS(WebView)
 public:
  WebView();
  explicit WebView(const gfx::Rect& frame);
  ~WebView() override;

  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<WebViewDelegate>& d) { delegate_ = d; }

  void loadRequest(const ns::URLRequest& request);
  // A page given as text; baseURL (or "about:blank") is what the delegate is asked about.
  void loadHTMLString(const std::string& html, const std::optional<ns::URL>& baseURL);
  // A link in the page tapped: asked about as a link, then loaded.
  void clickLink(const ns::URL& url);
  void stopLoading();
  void reload();

  bool isLoading() const { return loading_; }
  // The request of the page shown or loading (nullopt before any).
  const std::optional<ns::URLRequest>& request() const { return request_; }
  // Every load started, in order (refused ones are not).
  const std::vector<ns::URLRequest>& loadedRequests() const { return loaded_; }
  // The text of the last page that finished loading.
  const std::string& pageSource() const { return pageSource_; }
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }

  // No page engine: the script is recorded and answers "".
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  const std::vector<std::string>& evaluatedScripts() const { return scripts_; }

  std::string outlineText() const override;

 private:
  class Loader;
  friend class Loader;
  bool begin(const ns::URLRequest& request, WebViewNavigationType type);
  void finished(int status, std::string body, const ns::ErrorPtr& error);

  std::weak_ptr<WebViewDelegate> delegate_;
  std::optional<ns::URLRequest> request_;
  std::vector<ns::URLRequest> loaded_;
  std::string pageSource_;
  std::vector<std::string> scripts_;
  bool scalesPageToFit_ = false;
  std::shared_ptr<ns::URLConnection> connection_;
  std::shared_ptr<Loader> loader_;
  bool loading_ = false;
  uint64_t generation_ = 0;
};

}  // namespace ui
