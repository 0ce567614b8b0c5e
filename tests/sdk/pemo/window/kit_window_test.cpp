#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/url_error.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/find.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/sdk/pemo/window/rz_ui_kit.h"
#include "src/sdk/pemo/window/rz_web_navigation_controller.h"
#include "src/sdk/pemo/window/rz_web_view_kit.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

// The keyboard's window and an alert's overlay, as the system names them.
class TextEffectsWindow : public ui::Window {
  // The class is registered under the system's keyboard class name "UITextEffectsWindow", and
  // windows of that name keep their frame when the kit opens.
  NS_DECLARE_CLASS(TextEffectsWindow)
 public:
  using ui::Window::Window;
};
NS_DEFINE_CLASS_NAMED(TextEffectsWindow, ui::Window, "UITextEffectsWindow")

class AlertOverlayWindow : public ui::Window {
  // This one is registered as "_UIAlertOverlayWindow", and its frame likewise stays put on open.
  NS_DECLARE_CLASS(AlertOverlayWindow)
 public:
  using ui::Window::Window;
};
NS_DEFINE_CLASS_NAMED(AlertOverlayWindow, ui::Window, "_UIAlertOverlayWindow")

// What the kit tells its delegate, in order; answers pages' loads by a rule.
class KitEvents : public RZWebViewKitDelegate {
 public:
  // Each callback records its kind and its error code, or "nil" when there is no error, so whole
  // sequences compare as string vectors.
  void webViewKitDidFinishedWithError(RZWebViewKit&, const ns::ErrorPtr& error) override {
    events.push_back("finished " + codeOf(error));
  }
  void webViewKitDidLoadWithContentError(RZWebViewKit&, const ns::ErrorPtr& error) override {
    events.push_back("content " + codeOf(error));
  }
  void webViewKitDidLoadWithNetworkError(RZWebViewKit&, const ns::ErrorPtr& error) override {
    events.push_back("network " + codeOf(error));
  }
  // Records the URL it was asked about and answers with allow, which lets a test refuse other
  // pages.
  bool webViewKitShouldStartLoadWithRequest(RZWebViewKit&, const ns::URLRequest& request,
                                            ui::WebViewNavigationType) override {
    events.push_back("should " + request.url().absoluteString());
    return allow;
  }

  static std::string codeOf(const ns::ErrorPtr& error) { return error ? std::to_string(error->code()) : "nil"; }

  bool allow = true;
  std::vector<std::string> events;
};

class KitWindow : public qmtest::MainLoopTest {
 protected:
  // The shared application and screen state are reset first, so windows from earlier tests do not
  // slide. The host "static.test" becomes the base for local pages.
  KitWindow() {
    ui::Application::resetForTesting();
    ui::Screen::resetForTesting();
    RZWebViewController::setREdovStaticPageHost("static.test");
    app_->makeKeyAndVisible();
    page_ = writeFile("page.html", "<html><head><title>File Page</title></head><body></body></html>");
  }
  // Undoes the main bundle and host overrides, which are process-wide.
  ~KitWindow() override {
    ns::Bundle::setMainBundle(nullptr);
    RZWebViewController::setREdovStaticPageHost(std::nullopt);
    ui::Application::resetForTesting();
  }

  std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = home_.path() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return path;
  }

  // Opens with a fixed title by default; passing std::nullopt lets the page's own title show.
  std::shared_ptr<RZWebViewKit> openKit(const std::string& url, std::optional<std::string> title = "标题") {
    auto kit = RZWebViewKit::initWithUrl(url, std::move(title), events_);
    EXPECT_TRUE(kit->open());
    return kit;
  }

  static std::shared_ptr<ui::Animation> positionAnimation(const ui::Window& window) {
    return window.layer()->animationForKey("position");
  }

  ns::paths::ScopedTemporaryHome home_;
  // app_ covers the whole 320 by 568 screen.
  std::shared_ptr<ui::Window> app_ = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  std::shared_ptr<KitEvents> events_ = std::make_shared<KitEvents>();
  std::string page_;
};

TEST_F(KitWindow, OpeningSlidesTheKitWindowInAndTheApplicationOut) {
  auto keyboard = std::make_shared<TextEffectsWindow>(Rect(0, 352, 320, 216));
  keyboard->setHidden(false);
  auto overlay = std::make_shared<AlertOverlayWindow>(Rect(0, 0, 320, 568));
  overlay->setHidden(false);
  // x 400 is past the 320-point screen width, so this window already sits off screen.
  auto parked = std::make_shared<ui::Window>(Rect(400, 0, 320, 568));
  parked->setHidden(false);
  app_->makeKeyWindow();

  auto kit = openKit("file://" + page_);
  const auto& window = kit->window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(kit->keywindow(), app_);
  EXPECT_EQ(window->frame(), Rect(0, 0, 320, 568));
  auto in = positionAnimation(*window);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->name(), "moveIntoFrame");
  EXPECT_DOUBLE_EQ(in->duration(), 0.2);
  // The frame is already final at origin 0, but the presentation position, a centre, starts at
  // -160. That is half a width left of the edge, so the 320-wide window begins just off screen.
  EXPECT_EQ(std::get<gfx::Point>(window->presentationValue("position", clock_->now())).x, -160)
      << "the window comes in from the left";

  // The application window moves by one screen width, from 0 to 320, over 0.3 s, which is longer
  // than the kit window's 0.2 s slide.
  EXPECT_EQ(app_->frame(), Rect(320, 0, 320, 568));
  EXPECT_DOUBLE_EQ(positionAnimation(*app_)->duration(), 0.3);
  EXPECT_EQ(keyboard->frame(), Rect(0, 352, 320, 216));
  EXPECT_EQ(overlay->frame(), Rect(0, 0, 320, 568));
  EXPECT_EQ(parked->frame(), Rect(400, 0, 320, 568)) << "a window already off screen stays where it is";

  // The bar: the title given, "关闭" on the left.
  auto navigation = std::dynamic_pointer_cast<RZWebNavigationController>(window->rootViewController());
  // The root is the kit's navigation controller with the page controller on top, showing the given
  // title and a bordered "关闭" close item on the left.
  ASSERT_TRUE(navigation);
  EXPECT_EQ(navigation->topViewController(), kit->webViewController());
  const auto& item = kit->webViewController()->navigationItem();
  EXPECT_EQ(item->title(), "标题");
  EXPECT_EQ(item->leftBarButtonItem()->title(), "关闭");
  EXPECT_EQ(item->leftBarButtonItem()->style(), ui::BarButtonItem::Style::Bordered);
  EXPECT_FALSE(navigation->isNavigationBarHidden());
  EXPECT_EQ(navigation->supportedInterfaceOrientations(), 30u);
  EXPECT_EQ(kit->webViewController()->supportedInterfaceOrientations(), 30u);
  // Lets both slides finish before teardown.
  clock_->advance(0.3);
}

TEST_F(KitWindow, ClosingTwiceSlidesOnceAndGivesTheApplicationBack) {
  auto parked = std::make_shared<ui::Window>(Rect(400, 0, 320, 568));
  parked->setHidden(false);
  app_->makeKeyWindow();
  auto kit = openKit("file://" + page_);
  // Opening asks the delegate once, about the page's own URL.
  EXPECT_EQ(events_->events, std::vector<std::string>{"should file://" + page_});
  events_->events.clear();
  clock_->advance(0.3);
  auto window = kit->window();

  // The first close starts a 0.3 s slide. Frames move to their end at once, the kit window to -320
  // and the application back to 0, but the window object lives until the slide ends.
  kit->doClose();
  EXPECT_TRUE(kit->isClosing());
  auto out = positionAnimation(*window);
  ASSERT_TRUE(out);
  // A close that arrives while closing is ignored, so the same animation stays in place.
  kit->doClose();
  EXPECT_EQ(positionAnimation(*window), out) << "the second close starts no slide";
  EXPECT_EQ(out->name(), "moveOutOfFrame");
  EXPECT_DOUBLE_EQ(out->duration(), 0.3);
  EXPECT_EQ(window->frame().origin.x, -320);
  EXPECT_EQ(app_->frame().origin.x, 0) << "the application slides back with the close";
  EXPECT_EQ(parked->frame().origin.x, 400);

  // At 0.29 s the window still exists. Past 0.3 s it is gone, the page controller is released and
  // the application is key again, and the delegate has heard a single "finished nil".
  clock_->advance(0.29);
  EXPECT_TRUE(kit->window());
  clock_->advance(0.02);
  EXPECT_FALSE(kit->window());
  EXPECT_FALSE(kit->isClosing());
  EXPECT_FALSE(kit->webViewController());
  EXPECT_TRUE(app_->isKeyWindow());
  EXPECT_EQ(events_->events, std::vector<std::string>{"finished nil"}) << "the page controller hears it end";

  // Without animation the window goes at once.
  kit->open();
  // Closing without animation drops the window and restores the application within the same call.
  kit->doCloseWithNotAnimation();
  EXPECT_FALSE(kit->window());
  EXPECT_EQ(app_->frame().origin.x, 0);
  EXPECT_TRUE(app_->isKeyWindow());
}

TEST_F(KitWindow, AKitReleasedWhileOpenPutsTheApplicationBack) {
  auto keyboard = std::make_shared<TextEffectsWindow>(Rect(0, 352, 320, 216));
  keyboard->setHidden(false);
  auto other = std::make_shared<ui::Window>(Rect(10, 20, 100, 100));
  other->setHidden(false);
  app_->makeKeyWindow();
  auto kit = openKit("file://" + page_);
  std::weak_ptr<ui::Window> window = kit->window();
  // A plain on-screen window at x 10 is moved right by one screen width, to 330.
  EXPECT_EQ(other->frame().origin.x, 330);

  // Destroying the open kit restores every moved frame and the key window at once, without waiting
  // for a slide.
  kit.reset();
  EXPECT_EQ(app_->frame(), Rect(0, 0, 320, 568));
  EXPECT_EQ(other->frame(), Rect(10, 20, 100, 100));
  EXPECT_EQ(keyboard->frame(), Rect(0, 352, 320, 216));
  EXPECT_TRUE(app_->isKeyWindow());
  EXPECT_TRUE(window.expired());
  // The clock advance and the loop pass drain anything the release left queued before the second
  // part begins.
  clock_->advance(1);
  ns::RunLoop::main().runOnce();

  // Released while closing: the slide back has begun already and is left to end.
  kit = openKit("file://" + page_);
  // This close has already moved the application back, so releasing the kit mid-slide leaves it at
  // 0 and key.
  kit->doClose();
  kit.reset();
  EXPECT_EQ(app_->frame().origin.x, 0);
  EXPECT_TRUE(app_->isKeyWindow());
  clock_->advance(1);
}

TEST_F(KitWindow, PagesCallOnlyTheKitsPageMethodsThroughCallURLs) {
  auto kit = openKit("file://" + page_);
  ns::RunLoop::main().runOnce();
  events_->events.clear();
  auto webView = kit->webViewController()->webview();
  const auto& item = kit->webViewController()->navigationItem();
  const size_t loaded = webView->loadedRequests().size();
  auto click = [&](const std::string& url) { webView->clickLink(*ns::URL::URLWithString(url)); };

  // The scheme matches in any case. The host names the method, with one '-' per argument, and the
  // path segments supply the percent-decoded arguments, with extra segments dropped. So
  // "/Hello%20World/extra" sets "Hello World".
  click("RZWebViewKit://setNavigationTitle-/Hello%20World/extra");
  EXPECT_EQ(item->title(), "Hello World");
  // With no segment the argument is nil, which leaves an empty title.
  click("rzwebviewkit://setNavigationTitle-");
  EXPECT_EQ(item->title(), "") << "a missing argument is nil";

  // The first argument is the title, which here leads to the Done system item; the second is the
  // script bound to the button, which decodes to "tapped = 1".
  click("RZWebViewKit://setRightNavigationBarButton-bindingJS-/%E5%AE%8C%E6%88%90/tapped%20%3D%201");
  auto right = std::dynamic_pointer_cast<RZBindingBarButtonItem>(item->rightBarButtonItem());
  ASSERT_TRUE(right);
  EXPECT_EQ(right->systemItem(), ui::BarButtonItem::SystemItem::Done);
  EXPECT_EQ(right->bindingJS(), "tapped = 1");
  // The title argument here gives the Cancel system item.
  click("RZWebViewKit://setLeftNavigationBarButton-bindingJS-/%E5%8F%96%E6%B6%88/");
  EXPECT_EQ(item->leftBarButtonItem()->systemItem(), ui::BarButtonItem::SystemItem::Cancel);

  // "YES" and "NO" are read as booleans, and so are "0" and "0" below.
  click("RZWebViewKit://setNavigationBarHidden-animated-/YES/NO");
  EXPECT_TRUE(kit->webViewController()->navigationController()->isNavigationBarHidden());
  click("RZWebViewKit://setNavigationBarHidden-animated-/0/0");
  EXPECT_FALSE(kit->webViewController()->navigationController()->isNavigationBarHidden());

  // Methods that are not the page's, or not there at all, are dropped.
  for (const char* url : {"RZWebViewKit://closeWindow", "RZWebViewKit://MoveWindowOutOfFrame-/1",
                          "RZWebViewKit://open", "RZWebViewKit://noSuchMethod-", "RZWebViewKit://"}) {
    // closeWindow, MoveWindowOutOfFrame and open, like an unknown or empty method name, change
    // nothing: the window stays and no close begins.
    click(url);
    EXPECT_TRUE(kit->window()) << url;
    EXPECT_FALSE(kit->isClosing()) << url;
  }
  // Call URLs are not loaded as pages, and the delegate is not asked about them.
  EXPECT_EQ(webView->loadedRequests().size(), loaded) << "call URLs are never loaded";
  EXPECT_TRUE(events_->events.empty()) << "nor asked about";

  // Other pages are the delegate's to allow.
  events_->allow = false;
  // A URL that is not a call goes to the delegate, and the delegate's refusal keeps it from
  // loading.
  click("http://elsewhere.example/");
  EXPECT_EQ(events_->events, std::vector<std::string>{"should http://elsewhere.example/"});
  EXPECT_EQ(webView->loadedRequests().size(), loaded);

  // doClose is open to pages, so a page can close the kit with the usual slide.
  click("rzwebviewkit://doClose");
  EXPECT_TRUE(kit->isClosing());
  EXPECT_EQ(webView->loadedRequests().size(), loaded);
  clock_->advance(0.3);
  EXPECT_FALSE(kit->window());
}

TEST_F(KitWindow, BarButtonsAreSystemItemsByTitleAndRunTheirScriptOnTap) {
  auto kit = openKit("file://" + page_);
  ns::RunLoop::main().runOnce();
  const struct {
    const char* title;
    std::optional<ui::BarButtonItem::SystemItem> system;
  } cases[] = {
      {"完成", ui::BarButtonItem::SystemItem::Done},
      {"取消", ui::BarButtonItem::SystemItem::Cancel},
      {"分享", std::nullopt},
  };
  for (const auto& c : cases) {
    // The titles "完成" and "取消" map to the Done and Cancel system items. Any other title, such as
    // "分享", makes a bordered plain item, and every item keeps its title.
    auto item = kit->createNavigationBarButton(c.title, "1");
    EXPECT_EQ(item->systemItem(), c.system) << c.title;
    EXPECT_EQ(item->title(), c.title);
    if (!c.system) EXPECT_EQ(item->style(), ui::BarButtonItem::Style::Bordered);
  }

  kit->setRightNavigationBarButton("完成", "document.title = 'done tapped'");
  kit->setLeftNavigationBarButton("取消", std::nullopt);
  // Layout and the pending passes must run so that the new bar items have views tapFound can hit.
  kit->webViewController()->view()->layoutIfNeeded();
  ui::View::flushPendingPasses();
  ASSERT_TRUE(ui::tapFound("完成", kit->window()));
  auto webView = kit->webViewController()->webview();
  // Tapping the Done item evaluates its bound script in the page.
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "done tapped");
  const size_t evaluated = webView->evaluatedScripts().size();
  ASSERT_TRUE(ui::tapFound("取消", kit->window()));
  EXPECT_EQ(webView->evaluatedScripts().size(), evaluated) << "an item without script runs nothing";
  EXPECT_TRUE(kit->window()) << "nor closes";

  // "关闭" closes: the page controller ends first, then the window slides out.
  kit->setLeftNavigationBarButton("x", std::nullopt);
  kit->webViewController()->navigationItem()->setLeftBarButtonItem(nullptr);
  kit->open();
  ns::RunLoop::main().runOnce();
  ASSERT_TRUE(ui::tapFound("关闭", kit->window()));
  EXPECT_TRUE(kit->isClosing());
  EXPECT_EQ(events_->events.back(), "finished nil");
  clock_->advance(0.3);
  EXPECT_FALSE(kit->window());
}

TEST_F(KitWindow, TheLocalPageLoadsAsDataUnderTheStaticHostWithTheBarHidden) {
  const std::string local = writeFile("local.html", "<title>本地</title><script>var base = 'ok';</script>");
  auto kit = openKit("file://localhost" + local + "?x=1");
  auto controller = kit->webViewController();
  auto webView = controller->webview();
  ASSERT_EQ(webView->loadedRequests().size(), 1u);
  EXPECT_EQ(webView->pageURL().absoluteString(), "http://static.test/?x=1");
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("base"), "ok");
  EXPECT_TRUE(controller->navigationController()->isNavigationBarHidden());
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(controller->webTitle(), "标题") << "a title given is kept";

  // Without a query the base ends in "/?".
  kit->loadURL("file://localhost" + local, std::nullopt, events_);
  // Without a query the base keeps a bare "?".
  EXPECT_EQ(webView->pageURL().absoluteString(), "http://static.test/?");
}

// With no title given, the document's title is taken into webTitle while the bar's title stays
// empty. The spinner runs until the load ends. The request skips the local cache and has a 30 s
// timeout, and the bar stays shown for a remote page.
TEST_F(KitWindow, APageTakesItsTitleFromTheDocumentAndSkipsTheCache) {
  qmtest::LoopbackServer server;
  server.reply("GET", "/dialog.html", qmtest::LoopbackReply::text("<html><title>对话</title></html>"));
  auto kit = openKit(server.url("/dialog.html"), std::nullopt);
  auto controller = kit->webViewController();
  EXPECT_TRUE(controller->activityIndicatorView()->isAnimating());
  ASSERT_TRUE(pumpUntil([&] { return controller->webTitle().has_value(); }));
  EXPECT_EQ(controller->webTitle(), "对话");
  EXPECT_EQ(controller->navigationItem()->title(), "") << "the bar's title is left alone";
  EXPECT_FALSE(controller->activityIndicatorView()->isAnimating());
  const auto& request = controller->webview()->loadedRequests().at(0);
  EXPECT_EQ(request.cachePolicy(), ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData);
  EXPECT_DOUBLE_EQ(request.timeoutInterval(), 30);
  EXPECT_FALSE(controller->navigationController()->isNavigationBarHidden());
}

// The cases trace the routing. A URL-error cancel, -999, is a content error, and WebKit code 102
// is dropped. WebKit 101 and a missing connection, -1009, are network errors, and -999 from
// another domain is also a network error, so the domain is checked along with the code.
TEST_F(KitWindow, LoadErrorsAreRoutedByKind) {
  auto kit = openKit("file://" + page_);
  auto controller = kit->webViewController();
  const struct {
    ns::ErrorPtr error;
    std::vector<std::string> heard;
  } cases[] = {
      {ns::makeURLError(ns::kURLErrorCancelled, "x"), {"content -999"}},
      {ns::Error::make("WebKitErrorDomain", 102), {}},
      {ns::Error::make("WebKitErrorDomain", 101), {"network 101"}},
      {ns::makeURLError(ns::kURLErrorNotConnectedToInternet, "x"), {"network -1009"}},
      {ns::Error::make("OtherDomain", -999), {"network -999"}},
  };
  for (const auto& c : cases) {
    events_->events.clear();
    kit->webViewControllerDidFailLoadWithError(*controller, c.error);
    EXPECT_EQ(events_->events, c.heard) << c.error->domain() << " " << c.error->code();
  }

  // From the page view itself: a stopped load is a content error, a missing file a network one,
  // and the controller keeps the last error for its close.
  events_->events.clear();
  // Stopping the load reports the cancel as a content error.
  controller->stopLoad();
  EXPECT_EQ(events_->events, std::vector<std::string>{"content -999"});
  // A missing file gives network error -1100. The controller keeps this error and reports it again
  // as "finished -1100" when onClickClose closes the kit.
  kit->loadURL("file://" + page_ + ".missing", std::nullopt, events_);
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(events_->events.back(), "network -1100");
  EXPECT_EQ(controller->error()->code(), ns::kURLErrorFileDoesNotExist);
  kit->onClickClose();
  EXPECT_EQ(events_->events.back(), "finished -1100");
  clock_->advance(0.3);
}

// RZUiKit keeps its app id, and a second popWebViewWnd reuses the open kit and only retitles its
// page. getWebViewController makes a fresh kit with no window and returns a full-screen controller
// whose delegate is that kit.
TEST_F(KitWindow, TheUiKitKeepsOneWindowKitAndHandsOutControllers) {
  auto uiKit = std::make_shared<RZUiKit>(std::string("100"));
  EXPECT_EQ(uiKit->appId(), "100");
  EXPECT_TRUE(uiKit->popWebViewWnd("file://" + page_, "一", events_));
  auto first = uiKit->webViewKit();
  ASSERT_TRUE(first && first->window());
  EXPECT_TRUE(uiKit->popWebViewWnd("file://" + page_, "二", events_));
  EXPECT_EQ(uiKit->webViewKit(), first);
  EXPECT_EQ(first->webViewController()->navigationItem()->title(), "二");

  auto controller = uiKit->getWebViewController("http://page.example/", "三", events_);
  EXPECT_NE(uiKit->webViewKit(), first);
  EXPECT_TRUE(controller->wantsFullScreenLayout());
  EXPECT_EQ(controller->requestURLStr(), "http://page.example/");
  EXPECT_EQ(controller->delegate().get(), static_cast<RZWebViewControllerDelegate*>(uiKit->webViewKit().get()));
  EXPECT_FALSE(uiKit->webViewKit()->window()) << "no window is made for an embedded controller";
  // Lets the first kit's slides finish before teardown.
  clock_->advance(1);
}

// The main bundle's info dictionary names the bar picture under rezidarSDKResource and
// NavigationBar, as a path relative to the bundle, either inside a sub-bundle or at the top level.
// The picture becomes the background for the default bar metrics.
TEST_F(KitWindow, TheApplicationsBarPictureBecomesTheBarBackground) {
  const std::string bundlePath = home_.path() + "/App.app";
  std::filesystem::create_directories(bundlePath + "/Kit.bundle");
  gfx::Bitmap pixels(4, 4);
  ASSERT_TRUE(gfx::writePNG(gfx::Image(pixels), bundlePath + "/Kit.bundle/bar.png"));
  ASSERT_TRUE(gfx::writePNG(gfx::Image(pixels), bundlePath + "/plainbar.png"));

  for (const char* name : {"Kit.bundle/bar.png", "plainbar.png"}) {
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(
        ns::Dictionary{{"rezidarSDKResource", ns::Dictionary{{"NavigationBar", name}}}}, bundlePath));
    auto navigation = std::make_shared<RZWebNavigationController>(std::make_shared<ui::ViewController>());
    // Calling view() loads the view, and that is when the picture is applied.
    navigation->view();
    EXPECT_TRUE(navigation->navigationBar()->backgroundImage(ui::BarMetrics::Default)) << name;
  }
  // Before system version 5 the picture lies under the bar's contents.
  ui::Device::currentDevice()->setSystemVersion("4.3");
  auto old = std::make_shared<RZWebNavigationController>(std::make_shared<ui::ViewController>());
  old->view();
  ui::Device::resetForTesting();
  EXPECT_FALSE(old->navigationBar()->backgroundImage(ui::BarMetrics::Default));
  ASSERT_FALSE(old->navigationBar()->subviews().empty());
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::ImageView>(old->navigationBar()->subviews().front()));

  // A picture that does not exist leaves the bar without a background.
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(
      ns::Dictionary{{"rezidarSDKResource", ns::Dictionary{{"NavigationBar", "missing.png"}}}}, bundlePath));
  auto plain = std::make_shared<RZWebNavigationController>(std::make_shared<ui::ViewController>());
  plain->view();
  EXPECT_FALSE(plain->navigationBar()->backgroundImage(ui::BarMetrics::Default));
}

}  // namespace
