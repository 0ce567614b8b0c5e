/*
 * Runs each page shown by the view in its own duktape heap and drives loads through a generation
 * counter. Every load goes through begin, which asks the delegate, cancels the previous load with
 * stopLoading, records the request and reports the start. The markup then arrives through fetch (a
 * connection and its Loader), readFile or show. finished or show passes it to commit, which builds
 * a fresh Page and runs its inline scripts. Every deferred step remembers generation_ and drops
 * itself once it has moved on. Script reaches back into C++ only through WebViewNatives, whose
 * calls go to the host-keyed local storage map, the message records and frame loads.
 */
#include "platform/ui/web_view.h"

#include <duktape.h>

#include <cctype>
#include <cstdlib>
#include <exception>
#include <map>

#include "platform/foundation/data.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_error.h"
#include "platform/foundation/utf16.h"
#include "platform/ui/web_view_internal.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(WebView, View, "UIWebView")

using web_view_internal::engineTextToUtf8;

// One committed page: its own script engine, whose allocations are counted against a limit.
struct WebView::Page {
  // Only url is set here. makePage fills in owner, limit and ctx afterwards.
  explicit Page(ns::URL pageURL) : url(std::move(pageURL)) {}
  // Points to the view while this is its shown page. It is cleared when the page is replaced or
  // the view is destroyed, and natives then do nothing.
  WebView* owner = nullptr;
  ns::URL url;
  // The sum of the sizes the engine asked for, with the block headers not counted.
  size_t used = 0;
  // Copied from the view's memoryLimit_ before the heap is created, so the heap's own start-up
  // allocations are counted too.
  size_t limit = 0;
  int depth = 0;  // evaluations running in this page now
  // Null when the heap could not be created. evaluate then answers "" and fireFrameLoad does
  // nothing.
  duk_context* ctx = nullptr;
  // True only when setUpDocument finished without an engine error. Frame onload calls need the
  // document it stored in the stash.
  bool hasDocument = false;
  // A stored item on its way into the engine: kept here so no C++ object is on the stack when
  // the engine may unwind.
  std::string scratch;

  // Destroying the heap frees its blocks through engineFree, which still updates this Page's used
  // count.
  ~Page() {
    if (ctx) duk_destroy_heap(ctx);
  }
};

namespace {

// Every block the engine gets carries its size in front, so frees and reallocations can be
// counted against the page's limit.
struct alignas(std::max_align_t) BlockHeader {
  // The size the engine requested, not counting the header. The alignment keeps header + 1 aligned
  // for any type.
  size_t size;
};

// Both tests avoid overflowing size_t. For example, with limit 100 and used 90, a request for 20
// fails because 90 > 100 - 20. A null return is how the engine learns it is out of memory.
void* engineAlloc(void* udata, duk_size_t size) {
  auto* page = static_cast<WebView::Page*>(udata);
  if (size > page->limit || page->used > page->limit - size) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->size = size;
  page->used += size;
  return header + 1;
}

// Steps back over the header to find the size that was counted and the pointer malloc returned.
void engineFree(void* udata, void* pointer) {
  if (!pointer) return;
  auto* page = static_cast<WebView::Page*>(udata);
  auto* header = static_cast<BlockHeader*>(pointer) - 1;
  page->used -= header->size;
  std::free(header);
}

// Follows realloc's contract: a null pointer allocates and size 0 frees. Only growth is checked
// against the limit, so shrinking always goes ahead.
void* engineRealloc(void* udata, void* pointer, duk_size_t size) {
  if (!pointer) return engineAlloc(udata, size);
  if (size == 0) {
    engineFree(udata, pointer);
    return nullptr;
  }
  auto* page = static_cast<WebView::Page*>(udata);
  auto* header = static_cast<BlockHeader*>(pointer) - 1;
  const size_t old = header->size;
  // Old 40, new 60, used 90, limit 100: the growth of 20 exceeds the 10 left, so null is returned
  // and the old block stays valid and counted.
  if (size > old && (size - old > page->limit || page->used > page->limit - (size - old))) return nullptr;
  auto* grown = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
  if (!grown) return nullptr;
  grown->size = size;
  // The count changes only after realloc has succeeded.
  page->used = page->used - old + size;
  return grown + 1;
}

// Reached only by an error outside every protected call, which this file never makes.
void engineFatal(void*, const char* message) {
  ns::logf("UIWebView: script engine failure: %s", message ? message : "");
  std::abort();
}

// Recovers the Page that makePage passed as the heap's udata. Natives use it to find their page
// and view.
WebView::Page* pageOf(duk_context* ctx) {
  duk_memory_functions functions;
  duk_get_memory_functions(ctx, &functions);
  return static_cast<WebView::Page*>(functions.udata);
}

// The protected bodies below hold no C++ object across an engine call: an engine error unwinds
// them with longjmp.
struct EvalSource {
  const char* text;
  size_t length;
};

// Reduces the result to a string or undefined so evaluate reads text or "". Objects, null and
// undefined all become undefined. It returns one value, which duk_safe_call leaves on the stack.
duk_ret_t evaluateProtected(duk_context* ctx, void* udata) {
  auto* source = static_cast<EvalSource*>(udata);
  duk_eval_lstring(ctx, source->text, source->length);
  switch (duk_get_type(ctx, -1)) {
    case DUK_TYPE_STRING:
      break;
    case DUK_TYPE_NUMBER:
    case DUK_TYPE_BOOLEAN:
      duk_to_string(ctx, -1);
      break;
    default:
      duk_pop(ctx);
      duk_push_undefined(ctx);
  }
  return 1;
}

// Calls stash.document.frameDidLoad(frameId) with the document as this. After the dup the stack is
// stash, document, function, document, frameId. Any error is caught by the caller's safe call.
duk_ret_t frameDidLoadProtected(duk_context* ctx, void* udata) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, "document");
  duk_get_prop_string(ctx, -1, "frameDidLoad");
  duk_dup(ctx, -2);
  duk_push_int(ctx, *static_cast<int*>(udata));
  duk_call_method(ctx, 1);
  return 0;
}

// Points into strings owned by makePage, which live for the whole safe call that reads them.
struct DocumentSetup {
  const char* title;
  size_t titleLength;
  const char* host;
  size_t hostLength;
};

}  // namespace

// The page's native hooks; each leaves the engine before any C++ object is made.
struct WebViewNatives {
  // Takes arguments (url, frameId). A page whose view is gone answers false, and the view's own
  // answer decides otherwise.
  static duk_ret_t frameWillLoad(duk_context* ctx) {
    duk_size_t length = 0;
    const char* url = duk_safe_to_lstring(ctx, 0, &length);
    const int frameId = duk_get_int(ctx, 1);
    WebView::Page* page = pageOf(ctx);
    const bool allowed = page->owner && page->owner->frameWillLoad(*page, engineTextToUtf8(url, length), frameId);
    duk_push_boolean(ctx, allowed);
    return 1;
  }

  // console.log; the argument is coerced to text whatever its type.
  static duk_ret_t log(duk_context* ctx) {
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, 0, &length);
    record(pageOf(ctx), text, length, false);
    return 0;
  }

  static duk_ret_t alert(duk_context* ctx) {
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, 0, &length);
    record(pageOf(ctx), text, length, true);
    return 0;
  }

  // Pushes null for a missing item, a page without a host or a failure. The found value is pushed
  // from page->scratch.
  static duk_ret_t storageGet(duk_context* ctx) {
    duk_size_t length = 0;
    const char* key = duk_safe_to_lstring(ctx, 0, &length);
    WebView::Page* page = pageOf(ctx);
    if (!storageGetInto(page, key, length)) {
      duk_push_null(ctx);
      return 1;
    }
    duk_push_lstring(ctx, page->scratch.data(), page->scratch.size());
    return 1;
  }

  // Catches every exception so none crosses the engine's frames. scratch is overwritten only when
  // the item was found.
  static bool storageGetInto(WebView::Page* page, const char* key, size_t length) noexcept {
    try {
      return WebView::storageGet(*page, engineTextToUtf8(key, length), page->scratch);
    } catch (...) {
      return false;
    }
  }

  static duk_ret_t storageSet(duk_context* ctx) {
    duk_size_t keyLength = 0;
    duk_size_t valueLength = 0;
    const char* key = duk_safe_to_lstring(ctx, 0, &keyLength);
    const char* value = duk_safe_to_lstring(ctx, 1, &valueLength);
    storageSetFrom(pageOf(ctx), key, keyLength, value, valueLength);
    return 0;
  }

  // A failed conversion or insertion leaves storage as it was.
  static void storageSetFrom(WebView::Page* page, const char* key, size_t keyLength, const char* value,
                             size_t valueLength) noexcept {
    try {
      WebView::storageSet(*page, engineTextToUtf8(key, keyLength), engineTextToUtf8(value, valueLength));
    } catch (...) {
    }
  }

  static duk_ret_t storageRemove(duk_context* ctx) {
    duk_size_t length = 0;
    const char* key = duk_safe_to_lstring(ctx, 0, &length);
    storageRemoveKey(pageOf(ctx), key, length);
    return 0;
  }

  static void storageRemoveKey(WebView::Page* page, const char* key, size_t length) noexcept {
    try {
      WebView::storageRemove(*page, engineTextToUtf8(key, length));
    } catch (...) {
    }
  }

  // Has no key to convert, so it calls storageClear directly. storageClear is noexcept itself.
  static duk_ret_t storageClear(duk_context* ctx) {
    WebView::storageClear(*pageOf(ctx));
    return 0;
  }

  // Dropped once the page has no owner. alert texts go to alerts_ and log texts to
  // consoleMessages_, each capped by remember.
  static void record(WebView::Page* page, const char* text, size_t length, bool alert) noexcept {
    if (!page->owner) return;
    try {
      WebView::remember(alert ? page->owner->alerts_ : page->owner->consoleMessages_, engineTextToUtf8(text, length));
    } catch (...) {
    }
  }

  // kDocumentScript must evaluate to a function. It is called with (global object, natives object,
  // title, host), and its result is kept in the global stash as "document" for
  // frameDidLoadProtected. After duk_call, the dup copies that result above the stash.
  static duk_ret_t setUpDocument(duk_context* ctx, void* udata) {
    auto* setup = static_cast<DocumentSetup*>(udata);
    duk_eval_string(ctx, web_view_internal::kDocumentScript);
    duk_push_global_object(ctx);
    duk_push_object(ctx);
    duk_push_c_function(ctx, frameWillLoad, 2);
    duk_put_prop_string(ctx, -2, "frameWillLoad");
    duk_push_c_function(ctx, log, 1);
    duk_put_prop_string(ctx, -2, "log");
    duk_push_c_function(ctx, alert, 1);
    duk_put_prop_string(ctx, -2, "alert");
    duk_push_c_function(ctx, storageGet, 1);
    duk_put_prop_string(ctx, -2, "storageGet");
    duk_push_c_function(ctx, storageSet, 2);
    duk_put_prop_string(ctx, -2, "storageSet");
    duk_push_c_function(ctx, storageRemove, 1);
    duk_put_prop_string(ctx, -2, "storageRemove");
    duk_push_c_function(ctx, storageClear, 0);
    duk_put_prop_string(ctx, -2, "storageClear");
    duk_push_lstring(ctx, setup->title, setup->titleLength);
    duk_push_lstring(ctx, setup->host, setup->hostLength);
    duk_call(ctx, 4);
    duk_push_global_stash(ctx);
    duk_dup(ctx, -2);
    duk_put_prop_string(ctx, -2, "document");
    return 0;
  }
};

namespace {

// Markup's ASCII letters in lower case: tag names are found without regard to case.
std::string lowerCase(const std::string& html) {
  std::string lower(html.size(), '\0');
  for (size_t i = 0; i < html.size(); ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(html[i])));
  return lower;
}

// "<TITLE>Hi</TITLE>" gives open 0, start 6, end 9 and so "Hi", taken from the original case.
// Without a closing tag the title runs to the end of the markup. Missing "<title" or ">" gives "".
std::string titleOfMarkup(const std::string& html) {
  const std::string lower = lowerCase(html);
  const size_t open = lower.find("<title");
  if (open == std::string::npos) return "";
  const size_t start = lower.find('>', open);
  if (start == std::string::npos) return "";
  const size_t end = lower.find("</title", start + 1);
  return html.substr(start + 1, (end == std::string::npos ? html.size() : end) - start - 1);
}

// The inline scripts of markup in document order; scripts that name a src are not fetched.
std::vector<std::string> inlineScripts(const std::string& html) {
  const std::string lower = lowerCase(html);
  std::vector<std::string> scripts;
  size_t at = 0;
  while ((at = lower.find("<script", at)) != std::string::npos) {
    const size_t tagEnd = lower.find('>', at);
    if (tagEnd == std::string::npos) break;
    const size_t close = lower.find("</script", tagEnd + 1);
    const size_t end = close == std::string::npos ? html.size() : close;
    const std::string tag = lower.substr(at, tagEnd - at);
    const bool external = tag.find(" src=") != std::string::npos || tag.find(" src =") != std::string::npos;
    if (!external) scripts.push_back(html.substr(tagEnd + 1, end - tagEnd - 1));
    at = end;
  }
  return scripts;
}

// Parsed once on first use. The value is dereferenced without a check.
const ns::URL& blankURL() {
  static const ns::URL url = *ns::URL::URLWithString("about:blank");
  return url;
}

}  // namespace

// Collects one load's reply and hands it to the view, unless the view started another since.
class WebView::Loader : public ns::URLConnectionDelegate {
 public:
  // Holds the view weakly, so a load under way keeps it from being freed. The generation is the
  // one current when the fetch began.
  Loader(std::weak_ptr<ns::Object> view, uint64_t generation) : view_(std::move(view)), generation_(generation) {}

  // Each response clears the body, so only the data after the last response is delivered.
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
  // Delivers nothing when the view is gone or a later load or stop has changed its generation. The
  // body is moved out, since each delivery happens once.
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

// Detaching the page makes natives that run later find no owner instead of a freed view.
WebView::~WebView() {
  if (connection_) connection_->cancel();
  if (page_) page_->owner = nullptr;
}

const ns::URL& WebView::pageURL() const { return page_ ? page_->url : blankURL(); }

// keep holds the view in case the delegate drops the last reference during a callback. stopLoading
// always adds exactly one to generation_. For example, with before 5, stop makes 6; a load the
// delegate started from the cancel report makes 7 or more, and this one then gives up. Only
// requests that pass both checks are recorded.
bool WebView::begin(const ns::URLRequest& request, WebViewNavigationType type) {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, request, type)) return false;
  const uint64_t before = generation_;
  stopLoading();
  // A delegate that started another load while hearing of the cancelled one has the view now.
  if (generation_ != before + 1) return false;
  const uint64_t generation = ++generation_;
  request_ = request;
  loaded_.push_back(request);
  loading_ = true;
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  // A delegate that started another load while hearing of this one has replaced it.
  return generation_ == generation;
}

// File URLs skip the connection. Other URLs get a Loader tied to the current generation and a
// connection on the main run loop.
void WebView::fetch() {
  if (request_->url().isFileURL()) {
    readFile();
    return;
  }
  loader_ = std::make_shared<Loader>(weak_from_this(), generation_);
  connection_ = ns::URLConnection::create(*request_, loader_, false);
  connection_->scheduleInRunLoop(ns::RunLoop::main());
  connection_->start();
}

void WebView::readFile() {
  // Read on the next turn, as a fetched page arrives: the caller hears of the start first.
  std::weak_ptr<ns::Object> weak = weak_from_this();
  const uint64_t generation = generation_;
  ns::RunLoop::main().perform([weak, generation] {
    auto self = std::static_pointer_cast<WebView>(weak.lock());
    // The load may have been stopped or replaced, or the view freed, before this turn.
    if (!self || self->generation_ != generation || !self->loading_) return;
    const ns::URL& url = self->request_->url();
    if (auto bytes = ns::dataWithContentsOfFile(url.path())) {
      // A file that could be read counts as status 200, so finished treats it as success.
      self->finished(200, std::string(bytes->begin(), bytes->end()), nullptr);
    } else {
      self->finished(0, {}, ns::makeURLError(ns::kURLErrorFileDoesNotExist, url.absoluteString()));
    }
  });
}

void WebView::loadRequest(const ns::URLRequest& request) {
  if (begin(request, WebViewNavigationType::Other)) fetch();
}

void WebView::clickLink(const ns::URL& url) {
  if (begin(ns::URLRequest(url), WebViewNavigationType::LinkClicked)) fetch();
}

// A base URL that does not parse ends the call before anything is asked or reported.
void WebView::loadHTMLString(const std::string& html, const std::optional<ns::URL>& baseURL) {
  auto url = baseURL ? baseURL : ns::URL::URLWithString("about:blank");
  if (!url || !begin(ns::URLRequest(*url), WebViewNavigationType::Other)) return;
  show(html, *url);
}

// MIMEType and textEncodingName are not read: the bytes are shown as markup as they are.
void WebView::loadData(const ns::Data& data, const std::string& /*MIMEType*/, const std::string& /*textEncodingName*/,
                       const std::optional<ns::URL>& baseURL) {
  auto url = baseURL ? baseURL : ns::URL::URLWithString("about:blank");
  if (!url || !begin(ns::URLRequest(*url), WebViewNavigationType::Other)) return;
  show(std::string(data.begin(), data.end()), *url);
}

void WebView::show(std::string markup, const ns::URL& url) {
  // Script evaluated right after the load call already runs in the new page; the finish comes on
  // a later pass of the main loop, like any load's.
  if (!commit(std::move(markup), url)) return;
  std::weak_ptr<ns::Object> weak = weak_from_this();
  const uint64_t generation = generation_;
  ns::RunLoop::main().perform([weak, generation] {
    auto self = std::static_pointer_cast<WebView>(weak.lock());
    // stopLoading and newer loads both change generation_ or loading_, which cancels this report.
    if (!self || self->generation_ != generation || !self->loading_) return;
    self->loading_ = false;
    if (auto d = self->delegate()) d->webViewDidFinishLoad(*self);
  });
}

// Goes through loadRequest, so the delegate is asked with type Other and the request is fetched
// again.
void WebView::reload() {
  if (request_) loadRequest(*request_);
}

// weak_from_this does not need the view to be held by a shared_ptr, as shared_from_this does. The
// generation moves on even when idle, which begin counts on. A cancel is reported only for a load
// that was under way.
void WebView::stopLoading() {
  auto keep = weak_from_this().lock();
  const bool wasLoading = loading_;
  ++generation_;
  loading_ = false;
  if (connection_) connection_->cancel();
  connection_.reset();
  loader_.reset();
  if (!wasLoading) return;
  const std::string failing = request_ ? request_->url().absoluteString() : std::string();
  if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, ns::makeURLError(ns::kURLErrorCancelled, failing));
}

// keep protects the view when the delegate drops it during a report.
void WebView::finished(int status, std::string body, const ns::ErrorPtr& error) {
  auto keep = shared_from_this();
  // The connection and its collector stay until the next load: this runs inside their callback.
  loading_ = false;
  ns::ErrorPtr failure = error;
  // Only 200–399 count as success. A 404 becomes kURLErrorBadServerResponse named "HTTP 404" with
  // the status under kWebViewHTTPStatusKey. A load that finished with no response at all has
  // status 0 and fails the same way.
  if (!failure && (status < 200 || status >= 400)) {
    ns::Dictionary info;
    info.set(ns::kLocalizedDescriptionKey, "HTTP " + std::to_string(status));
    info.set(kWebViewHTTPStatusKey, int64_t{status});
    if (request_) info.set(ns::kURLErrorFailingURLStringErrorKey, request_->url().absoluteString());
    failure = ns::Error::make(ns::kURLErrorDomain, ns::kURLErrorBadServerResponse, std::move(info));
  }
  // A failed load returns before commit, so the page shown stays.
  if (failure) {
    if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, failure);
    return;
  }
  // When a page script made another load start, this load reports no finish.
  if (!commit(std::move(body), request_ ? request_->url() : blankURL())) return;
  setNeedsDisplay();
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

// The old page is detached first, so its natives stop reaching the view. The local copy page keeps
// the new Page alive even if a script replaces page_.
bool WebView::commit(std::string markup, const ns::URL& url) {
  if (page_) page_->owner = nullptr;
  page_ = makePage(titleOfMarkup(markup), url);
  pageSource_ = std::move(markup);
  const uint64_t generation = generation_;
  auto page = page_;
  for (const std::string& script : inlineScripts(pageSource_)) {
    evaluate(page, script);
    // After one script starts a new load, the remaining scripts of this page are not run.
    if (generation_ != generation) return false;
  }
  return true;
}

std::string WebView::outlineText() const { return request_ ? request_->url().absoluteString() : std::string(); }

// The Page is allocated before the heap so its address can serve as the allocator's udata. A
// failed setup still yields a Page, whose hasDocument stays false.
std::shared_ptr<WebView::Page> WebView::makePage(const std::string& title, ns::URL url) {
  auto page = std::make_shared<Page>(std::move(url));
  page->owner = this;
  page->limit = memoryLimit_;
  page->ctx = duk_create_heap(engineAlloc, engineRealloc, engineFree, page.get(), engineFatal);
  if (page->ctx) {
    const std::string host = page->url.host().value_or("");
    DocumentSetup setup{title.data(), title.size(), host.data(), host.size()};
    page->hasDocument = duk_safe_call(page->ctx, WebViewNatives::setUpDocument, &setup, 0, 1) == DUK_EXEC_SUCCESS;
    // Removes the single value the safe call leaves, whether a result or an error.
    duk_pop(page->ctx);
  } else {
    ns::log("UIWebView: the script engine could not start");
  }
  return page;
}

namespace {

// Local storage of every host, as the pages of all web views share it.
std::map<std::string, std::map<std::string, std::string>>& localStorages() {
  static std::map<std::string, std::map<std::string, std::string>> storages;
  return storages;
}

// A URL without a host, or with an empty one, has no storage, and the storage calls then do
// nothing.
std::optional<std::string> hostOf(const WebView::Page& page) {
  auto host = page.url.host();
  if (host && host->empty()) return std::nullopt;
  return host;
}

}  // namespace

// Uses find, so looking up an item never creates an entry for the host.
std::optional<std::string> WebView::localStorageItem(const std::string& host, const std::string& key) {
  const auto storage = localStorages().find(host);
  if (storage == localStorages().end()) return std::nullopt;
  const auto item = storage->second.find(key);
  if (item == storage->second.end()) return std::nullopt;
  return item->second;
}

void WebView::resetLocalStorageForTesting() { localStorages().clear(); }

// value is written only when the item exists.
bool WebView::storageGet(Page& page, const std::string& key, std::string& value) noexcept {
  try {
    const auto host = hostOf(page);
    if (!host) return false;
    auto item = localStorageItem(*host, key);
    if (!item) return false;
    value = std::move(*item);
    return true;
  } catch (...) {
    return false;
  }
}

void WebView::storageSet(Page& page, const std::string& key, const std::string& value) noexcept {
  try {
    // operator[] creates the host's map on the first write.
    if (const auto host = hostOf(page)) localStorages()[*host][key] = value;
  } catch (...) {
  }
}

void WebView::storageRemove(Page& page, const std::string& key) noexcept {
  try {
    if (const auto host = hostOf(page)) localStorages()[*host].erase(key);
  } catch (...) {
  }
}

void WebView::storageClear(Page& page) noexcept {
  try {
    if (const auto host = hostOf(page)) localStorages().erase(*host);
  } catch (...) {
  }
}

// A blank page is created lazily, with the memory limit set at that moment.
std::shared_ptr<WebView::Page> WebView::currentPage() {
  if (!page_) page_ = makePage("", blankURL());
  return page_;
}

void WebView::remember(std::vector<std::string>& texts, std::string text) {
  // A long session evaluates and logs on every native call; the oldest texts make room.
  if (texts.size() >= kMaximumRecordedMessages) texts.erase(texts.begin());
  texts.push_back(std::move(text));
}

// The script is recorded before it runs, so failed evaluations are listed too.
std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  remember(scripts_, script);
  return evaluate(currentPage(), script);
}

std::string WebView::evaluate(const std::shared_ptr<Page>& page, const std::string& script) {
  // A native that releases this view during the script must not pull it from under the engine.
  auto keepAlive = weak_from_this().lock();
  // Counting depth bounds recursion such as script calling a native, then the delegate, then
  // evaluation again. The call that reaches depth 32 answers "".
  if (!page->ctx || page->depth >= kMaximumEvaluationDepth) return "";
  ++page->depth;
  EvalSource source{script.data(), script.size()};
  // Whether it succeeds or not, the safe call leaves one value (result or error), which is popped
  // once at the end. An error object is not a string, so the answer is "".
  const duk_int_t rc = duk_safe_call(page->ctx, evaluateProtected, &source, 0, 1);
  std::string result;
  if (rc == DUK_EXEC_SUCCESS && duk_is_string(page->ctx, -1)) {
    duk_size_t length = 0;
    const char* text = duk_get_lstring(page->ctx, -1, &length);
    result = engineTextToUtf8(text, length);
  }
  duk_pop(page->ctx);
  --page->depth;
  return result;
}

bool WebView::frameWillLoad(Page& page, const std::string& text, int frameId) noexcept {
  try {
    // The frame's text is parsed with the page's URL as its base. Text that does not parse refuses
    // the load.
    auto url = ns::URL::URLWithString(text, page.url);
    if (!url) return false;
    if (auto d = delegate();
        d && !d->webViewShouldStartLoadWithRequest(*this, ns::URLRequest(*url), WebViewNavigationType::Other)) {
      return false;
    }
    if (page.owner != this) return true;  // the page was replaced meanwhile: nothing left to load into
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(weak_from_this().lock());
    // weakPage is empty unless page is the page shown, so fireFrameLoad then does nothing.
    std::weak_ptr<Page> weakPage = page_.get() == &page ? page_ : nullptr;
    ns::RunLoop::current().perform([weak, weakPage, frameId] {
      if (auto self = weak.lock()) self->fireFrameLoad(weakPage, frameId);
    });
    return true;
  } catch (const std::exception& e) {
    ns::logf("UIWebView: a frame load failed: %s", e.what());
    return false;
  }
}

// Checked again on the later turn: the page must still be shown, have its document and have
// nesting room left.
void WebView::fireFrameLoad(const std::weak_ptr<Page>& weakPage, int frameId) {
  auto page = weakPage.lock();
  if (!page || page != page_ || !page->hasDocument || page->depth >= kMaximumEvaluationDepth) return;
  ++page->depth;
  duk_safe_call(page->ctx, frameDidLoadProtected, &frameId, 0, 1);
  duk_pop(page->ctx);
  --page->depth;
}

namespace web_view_internal {

// Turns the engine's internal encoding, where a character above U+FFFF may be stored as two 3-byte
// surrogates, into UTF-8. Invalid input advances one byte and gives U+FFFD.
std::string engineTextToUtf8(const char* text, size_t length) {
  std::string out;
  out.reserve(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Decodes the sequence at i (the engine's extended form allows surrogates); 0xFFFFFFFF when bad.
  auto decode = [&](size_t& i) -> char32_t {
    const unsigned char lead = bytes[i];
    size_t count = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      ++i;
      return lead;
    } else if ((lead & 0xE0) == 0xC0) {
      count = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      count = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      count = 3;
      cp = lead & 0x07;
    } else {
      ++i;
      return 0xFFFFFFFF;
    }
    // A sequence needs count bytes after the lead, so i + count must still lie inside the text.
    if (i + count >= length) {
      ++i;
      return 0xFFFFFFFF;
    }
    for (size_t k = 1; k <= count; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) {
        ++i;
        return 0xFFFFFFFF;
      }
      cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms: C0 80 decodes to 0, which is below 0x80 for count 1, and is
    // rejected.
    if (cp < kMinimum[count] || cp > 0x10FFFF) {
      ++i;
      return 0xFFFFFFFF;
    }
    i += count + 1;
    return cp;
  };
  size_t i = 0;
  while (i < length) {
    char32_t cp = decode(i);
    // ED A0 BD ED B8 80 decodes to D83D and DE00, which join into 0x10000 + (0x3D << 10) + 0x200 =
    // U+1F600. A high surrogate without a low one becomes U+FFFD, and the unit after it is decoded
    // on the next pass.
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      size_t next = i;
      const char32_t low = next < length ? decode(next) : 0xFFFFFFFF;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i = next;
      } else {
        cp = 0xFFFD;
      }
    } else if ((cp >= 0xDC00 && cp <= 0xDFFF) || cp == 0xFFFFFFFF) {
      cp = 0xFFFD;
    }
    ns::utf16::appendUtf8(out, cp);
  }
  return out;
}

}  // namespace web_view_internal

}  // namespace ui
