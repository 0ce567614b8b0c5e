#include "platform/ui/web_view.h"

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_error.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(WebView, View, "UIWebView")

// Collects one load's reply and hands it to the view, unless the view started another since.
class WebView::Loader : public ns::URLConnectionDelegate {
 public:
  Loader(std::weak_ptr<ns::Object> view, uint64_t generation) : view_(std::move(view)), generation_(generation) {}

  void connectionDidReceiveResponse(ns::URLConnection&, const ns::HTTPURLResponse& response) override {
    status_ = response.statusCode();
    body_.clear();
  }
  void connectionDidReceiveData(ns::URLConnection&, const ns::Data& data) override {
    body_.append(data.begin(), data.end());
  }
  void connectionDidFinishLoading(ns::URLConnection&) override { deliver(nullptr); }
  void connectionDidFailWithError(ns::URLConnection&, const ns::ErrorPtr& error) override { deliver(error); }

 private:
  void deliver(const ns::ErrorPtr& error) {
    auto view = std::static_pointer_cast<WebView>(view_.lock());
    if (!view || view->generation_ != generation_) return;
    view->finished(status_, std::move(body_), error);
  }

  std::weak_ptr<ns::Object> view_;
  uint64_t generation_;
  int status_ = 0;
  std::string body_;
};

WebView::WebView() = default;
WebView::WebView(const gfx::Rect& frame) : View(frame) {}

WebView::~WebView() {
  if (connection_) connection_->cancel();
}

bool WebView::begin(const ns::URLRequest& request, WebViewNavigationType type) {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, request, type)) return false;
  stopLoading();
  ++generation_;
  request_ = request;
  loaded_.push_back(request);
  loading_ = true;
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  return true;
}

void WebView::loadRequest(const ns::URLRequest& request) {
  if (!begin(request, WebViewNavigationType::Other)) return;
  loader_ = std::make_shared<Loader>(weak_from_this(), generation_);
  connection_ = ns::URLConnection::create(request, loader_, false);
  connection_->scheduleInRunLoop(ns::RunLoop::main());
  connection_->start();
}

void WebView::clickLink(const ns::URL& url) {
  if (!begin(ns::URLRequest(url), WebViewNavigationType::LinkClicked)) return;
  loader_ = std::make_shared<Loader>(weak_from_this(), generation_);
  connection_ = ns::URLConnection::create(*request_, loader_, false);
  connection_->scheduleInRunLoop(ns::RunLoop::main());
  connection_->start();
}

void WebView::loadHTMLString(const std::string& html, const std::optional<ns::URL>& baseURL) {
  auto url = baseURL ? baseURL : ns::URL::URLWithString("about:blank");
  if (!url || !begin(ns::URLRequest(*url), WebViewNavigationType::Other)) return;
  // Like any load, it finishes on a later pass of the main loop.
  std::weak_ptr<ns::Object> weak = weak_from_this();
  const uint64_t generation = generation_;
  ns::RunLoop::main().perform([weak, generation, html] {
    auto self = std::static_pointer_cast<WebView>(weak.lock());
    if (!self || self->generation_ != generation) return;
    self->finished(200, html, nullptr);
  });
}

void WebView::reload() {
  if (request_) loadRequest(*request_);
}

void WebView::stopLoading() {
  ++generation_;
  loading_ = false;
  if (connection_) connection_->cancel();
  connection_.reset();
  loader_.reset();
}

void WebView::finished(int status, std::string body, const ns::ErrorPtr& error) {
  auto keep = shared_from_this();
  // The connection and its collector stay until the next load: this runs inside their callback.
  loading_ = false;
  ns::ErrorPtr failure = error;
  if (!failure && (status < 200 || status >= 400)) {
    ns::Dictionary info;
    info.set(ns::kLocalizedDescriptionKey, "HTTP " + std::to_string(status));
    info.set(kWebViewHTTPStatusKey, int64_t{status});
    if (request_) info.set(ns::kURLErrorFailingURLStringErrorKey, request_->url().absoluteString());
    failure = ns::Error::make(ns::kURLErrorDomain, ns::kURLErrorBadServerResponse, std::move(info));
  }
  if (failure) {
    if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, failure);
    return;
  }
  pageSource_ = std::move(body);
  setNeedsDisplay();
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  scripts_.push_back(script);
  return {};
}

std::string WebView::outlineText() const { return request_ ? request_->url().absoluteString() : std::string(); }

}  // namespace ui
