/*
 * Opens a web page in a window of the kit's own that slides in from the left, moves the
 * application's other windows off screen, and reverses both when the page, its close button or its
 * owner ends it. open() builds the window, a navigation controller and an RZWebViewController
 * whose delegate is the kit. The controller's callbacks land in the webViewController… methods,
 * which sort load errors, let the kit's delegate veto loads and turn call-scheme URLs into calls
 * on the few methods registerPageMethods exposes. window_, windowsArray_, keywindow_ and
 * isClosing_ are shared between opening, closing and the destructor: doClose sets isClosing_ and
 * starts the slide, and closeWindow clears all of them along with the page controller.
 */
#include "src/sdk/pemo/window/rz_web_view_kit.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "platform/foundation/log.h"
#include "platform/foundation/number_value.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_error.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/sdk/pemo/request/rz_api_tool.h"
#include "src/sdk/pemo/window/rz_web_navigation_controller.h"

namespace {

constexpr const char* kCloseTitle = "关闭";
constexpr const char* kCancelTitle = "取消";
constexpr const char* kDoneTitle = "完成";
constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
// A frame load interrupted by a change of policy (the page moved on): nothing went wrong.
constexpr int kWebKitErrorFrameLoadInterrupted = 102;

// Compares byte by byte with tolower; the cast to unsigned char keeps bytes above 0x7F from
// reaching tolower as negative values, which it does not accept.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Whether no corner of frame lies on the screen.
bool isWhollyOffScreen(const gfx::Rect& frame, const gfx::Rect& screen) {
  // A single corner inside screen makes the result false, so a window only partly slid away still
  // counts as on screen.
  const gfx::Point corners[] = {{frame.minX(), frame.minY()},
                                {frame.maxX(), frame.minY()},
                                {frame.minX(), frame.maxY()},
                                {frame.maxX(), frame.maxY()}};
  return std::none_of(std::begin(corners), std::end(corners), [&](gfx::Point p) { return screen.contains(p); });
}

// Only string values give text; a number or nil from a call URL becomes nullopt, which callers
// turn into an empty title or no script.
std::optional<std::string> textArgument(const ns::Value& value) {
  if (const std::string* text = value.asString()) return *text;
  return std::nullopt;
}

// The methods a page may call through a call URL, by selector. Nothing else of the kit is
// reachable from a page.
void registerPageMethods(const ns::Class& cls) {
  // Each entry casts the receiver back to RZWebViewKit, which holds because these entries are
  // registered only on the RZWebViewKit class.
  auto kit = [](ns::Object& self) -> RZWebViewKit& { return static_cast<RZWebViewKit&>(self); };
  cls.addMethod("doClose", [kit](ns::Object& self, const ns::Array&) -> ns::Value {
    kit(self).doClose();
    return {};
  });
  cls.addMethod("onClickClose", [kit](ns::Object& self, const ns::Array&) -> ns::Value {
    kit(self).onClickClose();
    return {};
  });
  cls.addMethod("setNavigationTitle:", [kit](ns::Object& self, const ns::Array& a) -> ns::Value {
    // a has as many entries as the selector has colons (performCall sizes it so), so at(0) here
    // and at(1) below are in range, though the entries may be nil.
    kit(self).setNavigationTitle(textArgument(a.at(0)));
    return {};
  });
  cls.addMethod("setNavigationBarHidden:animated:", [kit](ns::Object& self, const ns::Array& a) -> ns::Value {
    kit(self).setNavigationBarHidden(a.at(0), a.at(1));
    return {};
  });
  cls.addMethod("setLeftNavigationBarButton:bindingJS:", [kit](ns::Object& self, const ns::Array& a) -> ns::Value {
    // A missing title gives a bordered item with an empty title; a missing script gives a button
    // whose tap does nothing, since onClickBarButton returns without bindingJS.
    kit(self).setLeftNavigationBarButton(textArgument(a.at(0)).value_or(""), textArgument(a.at(1)));
    return {};
  });
  cls.addMethod("setRightNavigationBarButton:bindingJS:", [kit](ns::Object& self, const ns::Array& a) -> ns::Value {
    kit(self).setRightNavigationBarButton(textArgument(a.at(0)).value_or(""), textArgument(a.at(1)));
    return {};
  });
}

}  // namespace

const ns::Class& RZWebViewKit::staticClass() {
  // The class is defined and its page methods registered once, on the first call; the
  // function-local static makes every later call return the same class.
  static const ns::Class& cls = []() -> const ns::Class& {
    const ns::Class& defined =
        ns::Class::define("RZWebViewKit", &ns::Object::staticClass(), ns::detail::factoryFor<RZWebViewKit>());
    registerPageMethods(defined);
    return defined;
  }();
  return cls;
}

RZWebViewKit::RZWebViewKit() = default;

// MoveOhterWindowIntoFrame empties windowsArray_ during a normal close, so this only fires when
// the kit dies with its window up and the windows not yet put back; it moves them without
// animation.
RZWebViewKit::~RZWebViewKit() {
  // Released with its window up: the application's windows come back at once, so the
  // application is never left off screen.
  if (window_ && windowsArray_) RzApiTool::MoveAllWindowIntoScreen(*windowsArray_, false);
  windowsArray_.reset();
  requestUrl_.reset();
  webTitle_.reset();
  // closeWindow makes the saved key window key again and hides the kit's window; the controller's
  // delegate is then cleared so the controller keeps no link to the kit.
  closeWindow();
  if (webViewController_) webViewController_->setDelegate(nullptr);
  webViewController_.reset();
}

std::shared_ptr<RZWebViewKit> RZWebViewKit::initWithUrl(std::optional<std::string> url,
                                                        std::optional<std::string> webTitle,
                                                        const std::shared_ptr<RZWebViewKitDelegate>& delegate) {
  // Only stores the arguments; nothing is shown until open(), openWithUrl or loadURL.
  auto kit = std::make_shared<RZWebViewKit>();
  kit->store(std::move(url), std::move(webTitle), delegate);
  return kit;
}

void RZWebViewKit::store(std::optional<std::string> url, std::optional<std::string> webTitle,
                         const std::shared_ptr<RZWebViewKitDelegate>& delegate) {
  requestUrl_ = std::move(url);
  webTitle_ = std::move(webTitle);
  delegate_ = delegate;
}

std::shared_ptr<RZWebViewControllerDelegate> RZWebViewKit::asControllerDelegate() {
  // Aliasing constructor: the pointer shares the kit's ownership but points at its
  // controller-delegate base, so the controller's weak reference expires exactly when the kit is
  // released. shared_from_this needs the kit to be owned by a shared_ptr already, as initWithUrl
  // ensures.
  return std::shared_ptr<RZWebViewControllerDelegate>(shared_from_this(), this);
}

bool RZWebViewKit::open() {
  // A window left from an earlier open is torn down first, which also resets isClosing_.
  closeWindow();
  auto application = ui::Application::sharedApplication();
  // Saved so closeWindow can make it key again once the kit's window goes.
  keywindow_ = application->keyWindow();

  const gfx::Rect screen = ui::Screen::mainScreen()->bounds();
  // The window starts one screen width to the left: on a screen at x 0 and 320 wide,
  // start.origin.x is 0 − 320 = −320, and MoveWindowIntoFrame animates it to the screen bounds
  // over kMoveIntoDuration.
  gfx::Rect start = screen;
  start.origin.x = screen.minX() - screen.size.width;
  window_ = std::make_shared<ui::Window>(start);
  window_->setWindowLevel(0);
  window_->makeKeyAndVisible();
  MoveWindowIntoFrame();

  webViewController_ = std::make_shared<RZWebViewController>();
  webViewController_->setRequestURLStr(requestUrl_);
  webViewController_->setWebTitle(webTitle_);
  // URL, title and delegate are all set before the navigation becomes the window's root below,
  // since the controller loads its URL when its view loads.
  webViewController_->setDelegate(asControllerDelegate());
  auto navigation = std::make_shared<RZWebNavigationController>(webViewController_);
  const auto& item = webViewController_->navigationItem();
  item->setTitle(webTitle_.value_or(""));
  std::weak_ptr<RZWebViewKit> weak = std::static_pointer_cast<RZWebViewKit>(shared_from_this());
  // The close button captures the kit weakly, so the chain kit → window → controller → item →
  // action does not keep the kit alive; once the kit is gone a tap does nothing.
  item->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      kCloseTitle, ui::BarButtonItem::Style::Bordered, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->onClickClose();
      }));
  window_->setRootViewController(navigation);

  // The local page gets no navigation bar, hidden at once without animation; an empty or
  // unparsable URL keeps the bar.
  if (const auto url = ns::URL::URLWithString(requestUrl_.value_or("")); url && RZWebViewController::isLocalPage(*url)) {
    navigation->setNavigationBarHidden(true, false);
  }

  // The kit's own window goes first into the list that MoveOhterWindowIntoFrame and the destructor
  // later hand back to RzApiTool.
  if (!windowsArray_) windowsArray_.emplace();
  windowsArray_->push_back(window_);
  MoveOtherWindowOutOfFrame();
  return true;
}

void RZWebViewKit::openWithUrl(std::optional<std::string> url, std::optional<std::string> webTitle,
                               const std::shared_ptr<RZWebViewKitDelegate>& delegate) {
  store(std::move(url), std::move(webTitle), delegate);
  open();
}

void RZWebViewKit::loadURL(std::optional<std::string> url, std::optional<std::string> webTitle,
                           const std::shared_ptr<RZWebViewKitDelegate>& delegate) {
  store(std::move(url), std::move(webTitle), delegate);
  // With no page controller there is nothing to reload, so the stored values go through open(),
  // which builds one.
  if (!webViewController_) {
    open();
    return;
  }
  webViewController_->setWebTitle(webTitle_);
  webViewController_->setDelegate(asControllerDelegate());
  webViewController_->setRequestURLStr(requestUrl_);
  webViewController_->loadURL();
}

std::shared_ptr<RZWebViewController> RZWebViewKit::getViewControllerWithUrl(
    std::optional<std::string> url, std::optional<std::string> webTitle,
    const std::shared_ptr<RZWebViewKitDelegate>& delegate) {
  store(std::move(url), std::move(webTitle), delegate);
  // The previous controller's delegate is cleared so its callbacks stop reaching the kit. The new
  // controller is returned unshown and without a navigation controller, so setNavigationBarHidden
  // does nothing until the caller puts it in one.
  if (webViewController_) webViewController_->setDelegate(nullptr);
  webViewController_ = std::make_shared<RZWebViewController>();
  webViewController_->setRequestURLStr(requestUrl_);
  webViewController_->setWebTitle(webTitle_);
  webViewController_->setDelegate(asControllerDelegate());
  webViewController_->setWantsFullScreenLayout(true);
  return webViewController_;
}

std::shared_ptr<RZBindingBarButtonItem> RZWebViewKit::createNavigationBarButton(const std::string& title,
                                                                                std::optional<std::string> bindingJS) {
  std::weak_ptr<RZWebViewKit> weak = std::static_pointer_cast<RZWebViewKit>(shared_from_this());
  // Weak capture, for the same reason as the close button in open().
  auto action = [weak](ui::BarButtonItem& sender) {
    if (auto self = weak.lock()) self->onClickBarButton(sender);
  };
  std::shared_ptr<RZBindingBarButtonItem> item;
  // Titles are matched exactly against kCancelTitle and kDoneTitle; any other text, empty
  // included, gives a bordered button with that text.
  if (title == kCancelTitle) {
    item = std::make_shared<RZBindingBarButtonItem>(ui::BarButtonItem::SystemItem::Cancel, action);
  } else if (title == kDoneTitle) {
    item = std::make_shared<RZBindingBarButtonItem>(ui::BarButtonItem::SystemItem::Done, action);
  } else {
    item = std::make_shared<RZBindingBarButtonItem>(title, ui::BarButtonItem::Style::Bordered, action);
  }
  item->setBindingJS(std::move(bindingJS));
  return item;
}

void RZWebViewKit::setLeftNavigationBarButton(const std::string& title, std::optional<std::string> bindingJS) {
  if (!webViewController_) return;
  webViewController_->navigationItem()->setLeftBarButtonItem(createNavigationBarButton(title, std::move(bindingJS)));
}

void RZWebViewKit::setRightNavigationBarButton(const std::string& title, std::optional<std::string> bindingJS) {
  if (!webViewController_) return;
  webViewController_->navigationItem()->setRightBarButtonItem(createNavigationBarButton(title, std::move(bindingJS)));
}

void RZWebViewKit::setNavigationTitle(std::optional<std::string> title) {
  if (webViewController_) webViewController_->navigationItem()->setTitle(title.value_or(""));
}

void RZWebViewKit::setNavigationBarHidden(const ns::Value& hidden, const ns::Value& animated) {
  if (!webViewController_) return;
  // A controller from getViewControllerWithUrl that no caller has put in a navigation controller
  // has none, and the call is dropped.
  if (auto navigation = webViewController_->navigationController()) {
    navigation->setNavigationBarHidden(ns::boolValue(hidden), ns::boolValue(animated));
  }
}

void RZWebViewKit::onClickBarButton(ui::BarButtonItem& item) {
  auto* bound = dynamic_cast<RZBindingBarButtonItem*>(&item);
  // Only items made by createNavigationBarButton carry a script; the close button from open() is a
  // plain item with its own action. The script's result is discarded.
  if (!bound || !bound->bindingJS() || !webViewController_ || !webViewController_->webview()) return;
  webViewController_->webview()->stringByEvaluatingJavaScriptFromString(*bound->bindingJS());
}

void RZWebViewKit::onClickClose() {
  // Held so the kit outlives the calls below even if its owner drops it on hearing of the close.
  auto keep = shared_from_this();
  // The controller's doClose reports its last error back through
  // webViewControllerDidCloseWithLastError, which already calls doClose; the doClose below then
  // returns early on isClosing_, and still closes the window when there is no page controller.
  if (webViewController_) webViewController_->doClose();
  doClose();
}

void RZWebViewKit::doClose() {
  // A second close while one is running, or a close with no window, does nothing.
  if (!window_ || isClosing_) return;
  isClosing_ = true;
  // The other windows come back first; this also empties windowsArray_, so the destructor will not
  // move them again.
  MoveOhterWindowIntoFrame(true);
  MoveWindowOutOfFrame(true);
}

void RZWebViewKit::doCloseWithNotAnimation() {
  // As doClose, but both moves happen at once and the window is gone on return.
  if (!window_ || isClosing_) return;
  isClosing_ = true;
  MoveOhterWindowIntoFrame(false);
  MoveWindowOutOfFrame(false);
}

void RZWebViewKit::closeWindow() {
  if (!window_) return;
  if (keywindow_) keywindow_->makeKeyWindow();
  keywindow_.reset();
  // The window's controllers go with it; the page controller hears it disappear.
  auto window = std::move(window_);
  window->setRootViewController(nullptr);
  window->setHidden(true);
  windowsArray_.reset();
  webViewController_.reset();
  // Cleared last so the kit can be opened again.
  isClosing_ = false;
}

void RZWebViewKit::MoveWindowIntoFrame() {
  if (!window_) return;
  ui::View::beginAnimations(kMoveIntoFrame, nullptr);
  ui::View::setAnimationDuration(kMoveIntoDuration);
  // Set inside the animation block, so the move from the start frame to the screen bounds is
  // animated.
  window_->setFrame(ui::Screen::mainScreen()->bounds());
  ui::View::commitAnimations();
}

void RZWebViewKit::MoveWindowOutOfFrame(bool animated) {
  if (!window_) return;
  gfx::Rect frame = window_->frame();
  // Slides left by one screen width: from x 0 on a screen 320 wide the window ends at x −320,
  // where open() started it.
  frame.origin.x -= ui::Screen::mainScreen()->bounds().size.width;
  if (!animated) {
    window_->setFrame(frame);
    // Without animation the window is torn down at once.
    closeWindow();
    return;
  }
  // Weak capture: a kit released mid-slide is not kept alive by the handler, and its destructor
  // does the cleanup instead.
  std::weak_ptr<RZWebViewKit> weak = std::static_pointer_cast<RZWebViewKit>(shared_from_this());
  ui::View::beginAnimations(kMoveOutOfFrame, nullptr);
  ui::View::setAnimationDuration(kMoveOutOfDuration);
  ui::View::setAnimationDidStopHandler([weak](const std::string& animationID, bool finished, void* context) {
    if (auto self = weak.lock()) self->animationFinished(animationID, finished, context);
  });
  window_->setFrame(frame);
  ui::View::commitAnimations();
}

void RZWebViewKit::animationFinished(const std::string& animationID, bool finished, void*) {
  // An interrupted slide (finished false) or any other animation leaves the window in place; only
  // a completed move out closes it.
  if (animationID == kMoveOutOfFrame && finished) closeWindow();
}

void RZWebViewKit::MoveOtherWindowOutOfFrame() {
  if (!windowsArray_) windowsArray_.emplace();
  const gfx::Rect screen = ui::Screen::mainScreen()->bounds();
  for (const auto& window : ui::Application::sharedApplication()->windows()) {
    // Windows RzApiTool counts as system windows are never collected or moved.
    if (!window || RzApiTool::isSystemWindow(*window)) continue;
    if (isWhollyOffScreen(window->frame(), screen) &&
        std::find(windowsArray_->begin(), windowsArray_->end(), window) == windowsArray_->end()) {
      windowsArray_->push_back(window);
    }
  }
  RzApiTool::MoveAllWindowOutOfScreen(*windowsArray_, true);
}

void RZWebViewKit::MoveOhterWindowIntoFrame(bool animated) {
  // With no list nothing moves; the list is dropped afterwards so the same windows are not brought
  // back twice.
  RzApiTool::MoveAllWindowIntoScreen(windowsArray_.value_or(std::vector<std::shared_ptr<ui::Window>>{}), animated);
  windowsArray_.reset();
}

void RZWebViewKit::webViewControllerDidCloseWithLastError(RZWebViewController&, const ns::ErrorPtr& error) {
  // Held because the delegate may release the kit on hearing it finished, and doClose still runs
  // on it.
  auto keep = shared_from_this();
  if (auto d = delegate()) d->webViewKitDidFinishedWithError(*this, error);
  doClose();
}

void RZWebViewKit::webViewControllerDidFailLoadWithError(RZWebViewController&, const ns::ErrorPtr& error) {
  auto d = delegate();
  // With no delegate or a null error nothing is reported.
  if (!d || !error) return;
  // A cancelled URL load is reported as a content error rather than a network one.
  if (error->domain() == ns::kURLErrorDomain && error->code() == ns::kURLErrorCancelled) {
    d->webViewKitDidLoadWithContentError(*this, error);
  } else if (error->domain() == kWebKitErrorDomain && error->code() == kWebKitErrorFrameLoadInterrupted) {
    return;
  } else {
    d->webViewKitDidLoadWithNetworkError(*this, error);
  }
}

bool RZWebViewKit::webViewControllerShouldStartLoadWithRequest(RZWebViewController&, const ns::URLRequest& request,
                                                               ui::WebViewNavigationType type) {
  const ns::URL& url = request.url();
  if (!equalsIgnoringCase(url.scheme(), kCallScheme)) {
    auto d = delegate();
    return !d || d->webViewKitShouldStartLoadWithRequest(*this, request, type);
  }
  performCall(url);
  return false;
}

void RZWebViewKit::performCall(const ns::URL& url) {
  std::string selector = url.host().value_or("");
  std::replace(selector.begin(), selector.end(), '-', ':');
  if (selector.empty() || !respondsTo(selector)) return;
  const size_t wanted = static_cast<size_t>(std::count(selector.begin(), selector.end(), ':'));
  // The path's components after the leading "/", unescaped; the method takes as many as it has
  // arguments, and those the path lacks are nil.
  ns::Array arguments(wanted);
  const std::string& path = url.percentEncodedPath();
  size_t index = 0;
  // Tracing path "/Hello": at 0 the slash is at 0, an empty component, skipped; at 1 no slash is
  // found, so slash is the size 6 and "Hello" becomes argument 0. Empty components from "//" take
  // no slot, and components past wanted are ignored.
  for (size_t at = 0; at <= path.size() && index < wanted;) {
    const size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) {
      const auto text = ns::replacingPercentEscapes(std::string_view(path).substr(at, slash - at));
      // A component that fails to unescape still takes its slot, left nil.
      if (text) arguments[index] = *text;
      ++index;
    }
    at = slash + 1;
  }
  // Held because the called method, such as doClose or onClickClose, may lead the owner to release
  // the kit.
  auto keep = shared_from_this();
  try {
    perform(selector, arguments);
  } catch (const std::exception& e) {
    ns::logf("RZWebViewKit: the page's call %s failed: %s", selector.c_str(), e.what());
  }
}

bool RZWebViewKit::webViewControllerShouldAutorotateToInterfaceOrientation(RZWebViewController&,
                                                                           ui::InterfaceOrientation orientation) {
  auto d = delegate();
  // With no delegate every orientation is allowed.
  return !d || d->webViewKitShouldAutorotateToInterfaceOrientation(*this, orientation);
}
