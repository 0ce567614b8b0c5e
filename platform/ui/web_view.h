// ui::WebView: a web view whose page is a script engine (duktape) with a small document: enough
// for the kits that keep their logic in script and talk to native code through frame loads.
//
// The page offers `window` (the global object), `document` (`title`, `body`, `head`,
// `documentElement`, `createElement`), elements with `appendChild`, `removeChild`,
// `setAttribute`, `getAttribute`, `style` and `childNodes`, frames (`iframe`) whose `src` and
// `onload` work as a browser's do, `console.log` and `alert`. Nothing is drawn or laid out and no
// network is touched.
//
// Loads. loadHTMLString asks the delegate whether to start, reports the start, commits the new
// page at once (a fresh script world whose document title is the markup's <title>), and reports
// the finish on the next turn of the run loop. A load replaced before its finish reports a
// cancelled failure instead. Frame loads are not reported as page loads.
//
// Frames. A frame that is in the document and gets a `src` (set while attached, or attached with
// one) asks the delegate synchronously, inside the script call that caused it, with navigation
// type Other; the delegate may evaluate script in the page during that question. A load the
// delegate allows runs the frame's `onload` on the next turn of the run loop (when the frame is
// still in the document); a refused one does nothing more.
//
// Evaluation answers text: a string as it is, a number or boolean as the script engine prints
// it, and the empty text for undefined, null, objects, a script error, exhausted memory or
// nesting deeper than kMaximumEvaluationDepth. Nothing that a script does crashes the process;
// a script that never ends is not interrupted.
//
// Ownership: held by shared_ptr like every view; the delegate is not owned. Threads: main thread
// only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/view.h"

namespace ui {

class WebView;

// The platform's navigation types, by value.
enum class WebViewNavigationType {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Whether the page or frame may load the request; true when not overridden.
  virtual bool webViewShouldStartLoadWithRequest(WebView& /*webView*/, const ns::URLRequest& /*request*/,
                                                 WebViewNavigationType /*navigationType*/) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView& /*webView*/) {}
  virtual void webViewDidFinishLoad(WebView& /*webView*/) {}
  virtual void webViewDidFailLoadWithError(WebView& /*webView*/, const ns::ErrorPtr& /*error*/) {}
};

class WebView : public View {
  NS_DECLARE_CLASS(WebView)
 public:
  // Nested evaluations (script that makes native code evaluate script) deeper than this answer "".
  static constexpr int kMaximumEvaluationDepth = 32;
  // Bytes a page's script engine may hold; allocations beyond fail as script errors.
  static constexpr size_t kDefaultMemoryLimit = size_t{64} << 20;

  WebView();
  explicit WebView(const gfx::Rect& frame);
  ~WebView() override;

  std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  // baseURL nullopt: the page's address is "about:blank".
  void loadHTMLString(const std::string& html, const std::optional<ns::URL>& baseURL);
  bool isLoading() const { return loading_; }
  // The address of the page now shown.
  const ns::URL& pageURL() const;

  // Texts the page passed to alert and console.log, oldest first; only the latest
  // kMaximumRecordedMessages of each are kept.
  static constexpr size_t kMaximumRecordedMessages = 1024;
  const std::vector<std::string>& alerts() const { return alerts_; }
  const std::vector<std::string>& consoleMessages() const { return consoleMessages_; }

  // Applies to pages committed afterwards (and to the first page when set before it exists).
  size_t memoryLimit() const { return memoryLimit_; }
  void setMemoryLimit(size_t bytes) { memoryLimit_ = bytes; }

  struct Page;

 private:
  friend struct WebViewNatives;
  std::shared_ptr<Page> currentPage();
  std::shared_ptr<Page> makePage(const std::string& title, ns::URL url);
  // A frame of page asks to load url (the natives' entry); whether the load goes on.
  bool frameWillLoad(Page& page, const std::string& url, int frameId) noexcept;
  void fireFrameLoad(const std::weak_ptr<Page>& page, int frameId);

  std::weak_ptr<WebViewDelegate> delegate_;
  std::shared_ptr<Page> page_;
  bool loading_ = false;
  uint64_t loadSerial_ = 0;
  size_t memoryLimit_ = kDefaultMemoryLimit;
  std::vector<std::string> alerts_;
  std::vector<std::string> consoleMessages_;
};

}  // namespace ui
