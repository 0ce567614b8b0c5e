// ui::WebView: the page view that screens load URLs into (help pages, the service terms, the
// login pages of partners) and the hidden page in which the kits that keep their logic in script
// run it.
//
// Drawing. A snapshot shows the text of the page's markup as a reader would take it in: its
// headings (bold) and paragraphs, in order, from the top left within kPageMargin, one after the
// other and cut where the view ends. Nothing else is drawn (no pictures, no styles, nothing a
// script added) and nothing scrolls.
//
// Loads. A load asks the delegate whether to start, is recorded (loadedRequests()) and reports
// its start. loadRequest and clickLink fetch an http or https URL through the platform's URL
// loading and read a file URL from disk (on the next turn of the main loop); they report the
// finish, or the failure: a transport error, a missing file (-1100), or a reply whose status is
// not a success (the error then names the status); a failed load keeps the page shown.
// loadHTMLString and loadData commit their page at once and report the finish on the next turn of
// the main loop. A load that stopLoading ends, or that another load replaces, fails with
// kURLErrorCancelled (-999) before the new load reports its start; nothing more is heard of it.
//
// Pages. Every committed page (the blank page before any load included) is a fresh script world
// on the duktape engine with a small document: `window` (the global object), `document`
// (`title`, taken from the markup's <title>; `body`, `head`, `documentElement`, `createElement`),
// elements with `appendChild`, `removeChild`, `setAttribute`, `getAttribute`, `style` and
// `childNodes`, frames (`iframe`) whose `src` and `onload` work as a browser's do,
// `console.log` and `alert` (both recorded). A page with a host has `document.domain` (its host;
// a page may set it to a parent domain of its host, anything else throws) and
// `window.localStorage` (`getItem`, `setItem`, `removeItem`, `clear`), kept per host for the
// process, the same for every web view. The page's markup is kept as text (pageSource());
// its inline scripts (<script> without src) run in order when the page is committed, before the
// finish is reported; a script's error stops that script only.
//
// Frames. A frame that is in the document and gets a `src` (set while attached, or attached with
// one) asks the delegate synchronously, inside the script call that caused it, with navigation
// type Other; the delegate may evaluate script in the page during that question. A load the
// delegate allows runs the frame's `onload` on the next turn of the run loop (when the frame is
// still in the document); a refused one does nothing more. Frame loads are not page loads: they
// are not recorded and report no start or finish.
//
// Evaluation answers text: a string as it is, a number or boolean as the engine prints it, and
// the empty text for undefined, null, objects, a script error, exhausted memory or nesting deeper
// than kMaximumEvaluationDepth. Nothing a script does crashes the process; a script that never
// ends is not interrupted.
//
// Ownership: held by shared_ptr like every view; the delegate is held weakly; a load under way
// keeps nothing alive. Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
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
  // Nested evaluations (script that makes native code evaluate script) deeper than this answer "".
  static constexpr int kMaximumEvaluationDepth = 32;
  // Bytes a page's script engine may hold; allocations beyond fail as script errors.
  static constexpr size_t kDefaultMemoryLimit = size_t{64} << 20;
  // Evaluated scripts, alert and console texts kept, each, the latest ones.
  static constexpr size_t kMaximumRecordedMessages = 1024;
  // Points between the view's edges and the page's text.
  static constexpr double kPageMargin = 12;

  WebView();
  explicit WebView(const gfx::Rect& frame);
  ~WebView() override;

  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<WebViewDelegate>& d) { delegate_ = d; }

  void loadRequest(const ns::URLRequest& request);
  // A page given as text; baseURL (or "about:blank") is what the delegate is asked about.
  void loadHTMLString(const std::string& html, const std::optional<ns::URL>& baseURL);
  // A page given as bytes: text types (text/html, text/plain…) are shown as markup; the encoding
  // names how the bytes are written and only UTF-8 (or its ASCII subset) is understood.
  void loadData(const ns::Data& data, const std::string& MIMEType, const std::string& textEncodingName,
                const std::optional<ns::URL>& baseURL);
  // A link in the page tapped: asked about as a link, then loaded.
  void clickLink(const ns::URL& url);
  void stopLoading();
  void reload();

  bool isLoading() const { return loading_; }
  // The request of the page shown or loading (nullopt before any).
  const std::optional<ns::URLRequest>& request() const { return request_; }
  // Every load started, in order (refused ones are not).
  const std::vector<ns::URLRequest>& loadedRequests() const { return loaded_; }
  // The text of the page shown.
  const std::string& pageSource() const { return pageSource_; }
  // The address of the page shown ("about:blank" before any).
  const ns::URL& pageURL() const;
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }

  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  // The scripts evaluated so far, and the texts the page passed to alert and console.log; oldest
  // first.
  const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
  const std::vector<std::string>& alerts() const { return alerts_; }
  const std::vector<std::string>& consoleMessages() const { return consoleMessages_; }

  // Applies to pages committed afterwards (and to the blank page when set before it exists).
  size_t memoryLimit() const { return memoryLimit_; }
  void setMemoryLimit(size_t bytes) { memoryLimit_ = bytes; }

  std::string outlineText() const override;
  // The page's headings and paragraphs (web_view_text.cpp).
  void drawRect(const gfx::Rect& rect) override;

  // What the pages of host keep in local storage under key.
  static std::optional<std::string> localStorageItem(const std::string& host, const std::string& key);
  // Empties every host's local storage.
  static void resetLocalStorageForTesting();

  struct Page;

 private:
  class Loader;
  friend class Loader;
  friend struct WebViewNatives;
  // Asks, records and reports the start; false when refused or replaced meanwhile.
  bool begin(const ns::URLRequest& request, WebViewNavigationType type);
  void fetch();
  void readFile();
  // Shows markup at url now and reports the finish on the next turn.
  void show(std::string markup, const ns::URL& url);
  void finished(int status, std::string body, const ns::ErrorPtr& error);
  // Replaces the page shown by a fresh one for markup at url and runs its scripts; false when one
  // of them started another load meanwhile.
  bool commit(std::string markup, const ns::URL& url);
  // Runs script in page; the result as evaluation answers it.
  std::string evaluate(const std::shared_ptr<Page>& page, const std::string& script);
  std::shared_ptr<Page> currentPage();
  std::shared_ptr<Page> makePage(const std::string& title, ns::URL url);
  // A frame of page asks to load url (the natives' entry); whether the load goes on.
  bool frameWillLoad(Page& page, const std::string& url, int frameId) noexcept;
  void fireFrameLoad(const std::weak_ptr<Page>& page, int frameId);
  static void remember(std::vector<std::string>& texts, std::string text);
  // The local-storage operations of a page's script; false when the page has no owner or the
  // item is missing (get), or the operation could not be done.
  static bool storageGet(Page& page, const std::string& key, std::string& value) noexcept;
  static void storageSet(Page& page, const std::string& key, const std::string& value) noexcept;
  static void storageRemove(Page& page, const std::string& key) noexcept;
  static void storageClear(Page& page) noexcept;

  std::weak_ptr<WebViewDelegate> delegate_;
  std::optional<ns::URLRequest> request_;
  std::vector<ns::URLRequest> loaded_;
  std::string pageSource_;
  bool scalesPageToFit_ = false;
  std::shared_ptr<ns::URLConnection> connection_;
  std::shared_ptr<Loader> loader_;
  bool loading_ = false;
  uint64_t generation_ = 0;

  std::shared_ptr<Page> page_;
  size_t memoryLimit_ = kDefaultMemoryLimit;
  std::vector<std::string> scripts_;
  std::vector<std::string> alerts_;
  std::vector<std::string> consoleMessages_;
};

}  // namespace ui
