// The authorize view: its page, the redirects it answers, closing, layout and cookies. Redirects
// are fed to the view as its page view would ask about them.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/bundle.h"
#include "platform/foundation/http_cookie_storage.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/paths.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/ui/application.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sy_authorize_web_view.h"
#include "src/sdk/sayo/sy_requests.h"
#include "tests/support/main_loop.h"

namespace {

// The same key is registered and used in the bundle's "sy" URL scheme, so the callback scheme the
// SDK builds is one this app declares.
constexpr const char* kAppKey = "418305927";

// Responses and their userInfo copies are kept as parallel lists with one slot per answer.
class RecordingSayoDelegate : public SayoSDKDelegate {
 public:
  void didReceiveSayoRequest(const std::shared_ptr<SYBaseRequest>&) override {}
  // The userInfo is read during the call: the answer's pasteboard is gone once it returns.
  void didReceiveSayoResponse(const std::shared_ptr<SYBaseResponse>& response) override {
    responses.push_back(response);
    userInfos.push_back(response->userInfo());
  }
  std::vector<std::shared_ptr<SYBaseResponse>> responses;
  std::vector<std::optional<ns::Dictionary>> userInfos;
};

// Every URL opened in the application is passed to handleOpenURL with the recording delegate,
// which is how the view's answers reach sayo_. Each URL's source application is recorded.
class RoutingAppDelegate : public ui::ApplicationDelegate {
 public:
  explicit RoutingAppDelegate(std::shared_ptr<SayoSDKDelegate> sayo) : sayo_(std::move(sayo)) {}
  bool openURL(ui::Application&, const std::string& url, const std::string& source, const ns::Value&) override {
    sources.push_back(source);
    return SayoSDK::handleOpenURL(url, sayo_);
  }
  std::vector<std::string> sources;

 private:
  std::shared_ptr<SayoSDKDelegate> sayo_;
};

// reset() runs first, so no singleton state leaks in from an earlier test. The pasteboard store
// and the bundle with its URL scheme are set before registerApp, which the test expects to
// succeed.
class SYAuthorizeWebViewTest : public qmtest::MainLoopTest {
 protected:
  SYAuthorizeWebViewTest() {
    reset();
    ui::Pasteboard::resetForTesting(ns::paths::makeTemporaryDirectory("sayo-authorize"));
    ui::Device::currentDevice()->setSystemVersion("7.0");
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(ns::Dictionary{
        {"CFBundleIdentifier", "com.velmor.quillmere"},
        {"CFBundleURLTypes", ns::Array{ns::Dictionary{{"CFBundleURLSchemes", ns::Array{std::string("sy") + kAppKey}}}}},
    }));
    ui::Application::sharedApplication()->setDelegate(app_);
    window_->makeKeyAndVisible();
    EXPECT_TRUE(SayoSDK::registerApp(std::string(kAppKey)));
  }
  ~SYAuthorizeWebViewTest() override {
    ns::Bundle::setMainBundle(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(ui::Pasteboard::sharedFolder(), ec);
    ui::Pasteboard::resetForTesting();
    reset();
  }

  // This clears every shared object the view touches and is called at both ends of each test.
  static void reset() {
    SayoSDK::resetForTesting();
    SYAuthorizeWebView::resetForTesting();
    ns::HTTPCookieStorage::resetSharedForTesting();
    ui::Application::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
    ui::Device::resetForTesting();
    ui::Screen::resetForTesting();
  }

  // An authorize request sent with no Sayo application installed: the view it shows.
  std::shared_ptr<SYAuthorizeWebView> showAuthorize() {
    request_ = std::make_shared<SYAuthorizeRequest>();
    request_->setRedirectURI("https://back.quillmere.invalid/sayo");
    request_->setScope("all");
    EXPECT_TRUE(SayoSDK::sendRequest(request_));
    auto views = SYAuthorizeWebView::shownViews();
    return views.empty() ? nullptr : views.back();
  }

  // This asks the view the same way its web view would. The result is true when the page should
  // load and false when the view catches the redirect and answers.
  static bool redirect(SYAuthorizeWebView& view, const std::string& url) {
    return view.webViewShouldStartLoadWithRequest(*view.webView(), ns::URLRequest(*ns::URL::URLWithString(url)),
                                                  ui::WebViewNavigationType::Other);
  }

  // The main loop is pumped until a new response is recorded. The result is null on timeout, or
  // when the response is not an SYAuthorizeResponse, because the dynamic_pointer_cast fails.
  std::shared_ptr<SYAuthorizeResponse> nextAnswer() {
    const size_t before = sayo_->responses.size();
    if (!pumpUntil([&] { return sayo_->responses.size() > before; })) return nullptr;
    return std::dynamic_pointer_cast<SYAuthorizeResponse>(sayo_->responses.back());
  }

  // app_ is built from sayo_, which works because sayo_ is declared first. window_ takes the main
  // screen's bounds before the constructor body's reset() runs.
  std::shared_ptr<RecordingSayoDelegate> sayo_ = std::make_shared<RecordingSayoDelegate>();
  std::shared_ptr<RoutingAppDelegate> app_ = std::make_shared<RoutingAppDelegate>(sayo_);
  std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
  std::shared_ptr<SYAuthorizeRequest> request_;
};

// A token set in the fragment wins over an error in the query, giving status 0. The expiration is
// the clock plus expires_in: 1765500000 + 3600 = 1765503600. The view leaves its superview at
// once, and the answer arrives through the application's openURL with kSayoAppBundleID as its
// source.
TEST_F(SYAuthorizeWebViewTest, ATokenInTheFragmentAnswersZeroBesideAnErrorInTheQuery) {
  clock_->set(1765500000);
  auto view = showAuthorize();
  ASSERT_TRUE(view);
  EXPECT_FALSE(redirect(*view, "https://back.quillmere.invalid/sayo?error=denied&error_code=21330"
                               "#access_token=2.00abc&expires_in=3600&uid=77"));
  EXPECT_TRUE(SYAuthorizeWebView::shownViews().empty());
  EXPECT_FALSE(view->superview());

  auto answer = nextAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->statusCode(), 0);
  EXPECT_EQ(answer->accessToken(), "2.00abc");
  EXPECT_EQ(answer->userID(), "77");
  ASSERT_TRUE(answer->expirationDate());
  EXPECT_DOUBLE_EQ(answer->expirationDate()->secondsSince1970, 1765503600);
  EXPECT_EQ(answer->requestID(), request_->requestID());
  EXPECT_EQ(sayo_->userInfos.back(), (ns::Dictionary{{"access_token", "2.00abc"}, {"expires_in", "3600"}, {"uid", "77"}}));
  EXPECT_EQ(app_->sources, std::vector<std::string>{SayoSDK::kSayoAppBundleID});
}

// A redirect answers only when the part it reads holds a whole error pair (status -3) or a token
// set (status 0). The fragment is tried before the query. An error without error_code, an
// error_code alone, a lone access_token, or the authorize page itself leaves the page to load.
TEST_F(SYAuthorizeWebViewTest, RedirectsAnswerFromTheFragmentThenTheQuery) {
  struct Case {
    const char* url;
    std::optional<int> status;  // nullopt: the page loads
    ns::Dictionary info;
  };
  const std::vector<Case> cases{
      {"https://back.quillmere.invalid/sayo?error=denied", std::nullopt, {}},
      {"https://back.quillmere.invalid/sayo#error_code=21330", std::nullopt, {}},
      {"https://open.sayo.invalid/oauth2/authorize?client_id=418305927&display=mobile", std::nullopt, {}},
      {"https://back.quillmere.invalid/sayo#error=denied&error_code=21330", -3,
       {{"error", "denied"}, {"error_code", "21330"}}},
      // Half a pair in the fragment, a whole one in the query.
      {"https://back.quillmere.invalid/sayo?error=denied&error_code=21330#access_token=t", -3,
       {{"error", "denied"}, {"error_code", "21330"}}},
      {"https://back.quillmere.invalid/sayo?access_token=t&expires_in=60&uid=5#error=x", 0,
       {{"access_token", "t"}, {"expires_in", "60"}, {"uid", "5"}}},
      {"https://back.quillmere.invalid/sayo?x=1#error=%E6%8B%92%E7%BB%9D&error_code=1", -3,
       {{"error", "拒绝"}, {"error_code", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto view = showAuthorize();
    ASSERT_TRUE(view);
    // redirect() returns true exactly when no answer is expected.
    EXPECT_EQ(redirect(*view, c.url), !c.status);
    if (!c.status) {
      EXPECT_EQ(SYAuthorizeWebView::shownViews().size(), 1u);
      // Hiding the view that loaded keeps the next case's shownViews() count at one.
      view->hide();
      continue;
    }
    auto answer = nextAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->statusCode(), *c.status);
    EXPECT_EQ(sayo_->userInfos.back(), c.info);
    EXPECT_EQ(answer->requestID(), request_->requestID());
  }
}

// The press empties shownViews() at once, but the answer arrives only through a later main-loop
// turn. It reaches the app as an opened URL from kSayoAppBundleID, with kStatusClosed, no token
// and no userInfo.
TEST_F(SYAuthorizeWebViewTest, TheCloseButtonAnswersMinusOneThroughTheApplicationsURLs) {
  auto view = showAuthorize();
  ASSERT_TRUE(view);
  view->closeButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  EXPECT_TRUE(SYAuthorizeWebView::shownViews().empty());
  EXPECT_TRUE(sayo_->responses.empty());  // after the press has returned
  auto answer = nextAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->statusCode(), SYAuthorizeWebView::kStatusClosed);
  EXPECT_EQ(answer->requestID(), request_->requestID());
  EXPECT_FALSE(answer->accessToken());
  EXPECT_FALSE(sayo_->userInfos.back());
  EXPECT_EQ(app_->sources, std::vector<std::string>{SayoSDK::kSayoAppBundleID});
}

// When first shown, the indicator animates and nothing is loaded yet. The view sits in a modal
// background that covers the window. After the three clock steps, 0.2 + 0.15 + 0.15 = 0.5 seconds,
// the bounce ends at the identity transform and exactly one request has been loaded: the authorize
// address with the request's fields, the bundle identifier and hashKey().
TEST_F(SYAuthorizeWebViewTest, TheBounceEndsWithTheAuthorizePage) {
  auto view = showAuthorize();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->indicatorView()->isAnimating());
  EXPECT_TRUE(view->webView()->loadedRequests().empty());
  ASSERT_EQ(view->superview(), view->modalBackgroundView());
  EXPECT_EQ(view->modalBackgroundView()->superview(), window_);
  EXPECT_EQ(view->modalBackgroundView()->frame(), window_->frame());

  for (double step : {0.2, 0.15, 0.15}) {
    clock_->advance(step);
    // runOnce(0) is repeated until it returns false, which drains every ready event without
    // waiting.
    while (ns::RunLoop::main().runOnce(0)) {
    }
  }
  ASSERT_EQ(view->webView()->loadedRequests().size(), 1u);
  EXPECT_TRUE(view->transform().isIdentity());
  EXPECT_EQ(view->webView()->loadedRequests()[0].url().absoluteString(),
            "https://open.sayo.invalid/oauth2/authorize?response_type=code&display=mobile&client_id=418305927"
            "&redirect_uri=https%3A%2F%2Fback.quillmere.invalid%2Fsayo&scope=all&packagename=com.velmor.quillmere"
            "&key_hash=" + SayoSDK::hashKey());

  // A failed page only stops the indicator.
  view->webViewDidFailLoadWithError(*view->webView(), nullptr);
  EXPECT_FALSE(view->indicatorView()->isAnimating());
  EXPECT_EQ(SYAuthorizeWebView::shownViews().size(), 1u);
}

// The expected frames follow from the screen less a 20-point status bar. On the phone, 568 - 20 =
// 548 at y 20. On the iPad the 460 x 602 panel is centred at (768/2, 20 + 1004/2) = (384, 522). In
// landscape the size swaps to 602 x 460 around the same centre.
TEST_F(SYAuthorizeWebViewTest, ThePanelFitsTheScreenAndTheOrientation) {
  struct Case {
    const char* name;
    ui::UserInterfaceIdiom idiom;
    gfx::Size screen;
    ui::InterfaceOrientation orientation;
    gfx::Rect frame;
  };
  const std::vector<Case> cases{
      {"phone, portrait", ui::UserInterfaceIdiom::Phone, {320, 568}, ui::InterfaceOrientation::Portrait, {0, 20, 320, 548}},
      {"iPad, portrait", ui::UserInterfaceIdiom::Pad, {768, 1024}, ui::InterfaceOrientation::Portrait, {154, 221, 460, 602}},
      {"iPad, landscape", ui::UserInterfaceIdiom::Pad, {768, 1024}, ui::InterfaceOrientation::LandscapeLeft,
       {83, 292, 602, 460}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
    ui::Screen::mainScreen()->setSizeForTesting(c.screen);
    ui::Application::sharedApplication()->setStatusBarOrientation(c.orientation);
    auto view = SYAuthorizeWebView::initWithAuthorizeRequest(std::make_shared<SYAuthorizeRequest>());
    view->sizeToFitOrientation(false);
    EXPECT_EQ(view->bounds().size, c.frame.size);
    // The centre is derived from the frame, for example 154 + 460/2 = 384 and 221 + 602/2 = 522.
    EXPECT_EQ(view->center(), (gfx::Point{c.frame.origin.x + c.frame.size.width / 2, c.frame.origin.y + c.frame.size.height / 2}));
    EXPECT_EQ(view->previousOrientation(), c.orientation);
  }
  ui::Application::sharedApplication()->setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  auto view = showAuthorize();
  ASSERT_TRUE(view);
  // The idiom and screen are left from the last loop case, so the panel is the iPad portrait 460 x
  // 602. The web view is inset 11 on the left and top, giving a width of 460 - 22 and a height of
  // 602 - 21.
  EXPECT_EQ(view->closeButton()->frame(), (gfx::Rect{2, 2, 29, 29}));
  EXPECT_EQ(view->webView()->frame(), (gfx::Rect{11, 11, 460 - 22, 602 - 21}));
}

// Once the status bar turns and the notification is posted, the view records the orientation and
// applies transformForOrientation(). Its bounds swap to 548 x 320, and it tells the page the angle
// through one script. A repeat of the same orientation, or any notification after hide(), runs no
// further script.
TEST_F(SYAuthorizeWebViewTest, TurningTheStatusBarRotatesThePanelAndTellsThePage) {
  auto view = showAuthorize();
  ASSERT_TRUE(view);
  auto& center = ns::NotificationCenter::defaultCenter();
  ui::Application::sharedApplication()->setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
  center.postNotification(ns::Notification(ui::UIDeviceOrientationDidChangeNotification));
  EXPECT_EQ(view->previousOrientation(), ui::InterfaceOrientation::LandscapeRight);
  EXPECT_EQ(view->transform(), view->transformForOrientation());
  EXPECT_FALSE(view->transform().isIdentity());
  EXPECT_EQ(view->bounds().size, (gfx::Size{548, 320}));
  EXPECT_EQ(view->webView()->evaluatedScripts(),
            std::vector<std::string>{"document.body.setAttribute('orientation', 90);"});
  // The same orientation again changes nothing.
  center.postNotification(ns::Notification(ui::UIDeviceOrientationDidChangeNotification));
  EXPECT_EQ(view->webView()->evaluatedScripts().size(), 1u);

  view->hide();
  ui::Application::sharedApplication()->setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  center.postNotification(ns::Notification(ui::UIDeviceOrientationDidChangeNotification));
  EXPECT_EQ(view->webView()->evaluatedScripts().size(), 1u);
}

// Cookies for open.sayo.invalid and the .sayo.invalid domain, on any path, are expected to be
// removed both when the view is shown and when it is hidden. The other host's cookie stays.
TEST_F(SYAuthorizeWebViewTest, TheAuthorizeHostsCookiesGoOnShowAndOnHide) {
  auto storage = ns::HTTPCookieStorage::sharedHTTPCookieStorage();
  auto plant = [&] {
    storage->setCookies({ns::HTTPCookie("SUB", "login", "open.sayo.invalid", "/"),
                         ns::HTTPCookie("SSO", "page", "open.sayo.invalid", "/oauth2"),
                         ns::HTTPCookie("ALF", "parent", ".sayo.invalid", "/"),
                         ns::HTTPCookie("keep", "1", "back.quillmere.invalid", "/")});
  };
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& cookie : storage->cookies()) out.push_back(cookie.name());
    return out;
  };
  plant();
  auto view = showAuthorize();
  ASSERT_TRUE(view);
  EXPECT_EQ(names(), std::vector<std::string>{"keep"});
  plant();
  view->hide();
  EXPECT_EQ(names(), std::vector<std::string>{"keep"});
}

// 0.8 × 255 = 204 is the expected inside alpha, and the tolerance of 2 allows for rounding. The
// border sample sits 10 points from the top.
TEST_F(SYAuthorizeWebViewTest, ThePanelIsAGreyFillWithAHairlineBorder) {
  gfx::BitmapContext context(gfx::Size{100, 80});
  {
    gfx::ScopedCurrentContext current(&context);
    // A null request is accepted here, because only drawing is exercised.
    auto view = SYAuthorizeWebView::initWithAuthorizeRequest(nullptr);
    view->drawRect({0, 0, 100, 80});
  }
  const auto inside = context.bitmap().pixel(50, 40);
  const auto border = context.bitmap().pixel(50, 10);
  // 0.3 grey: 0.8 alpha inside, fully opaque on the border line.
  EXPECT_NEAR(inside.a, 204, 2);
  EXPECT_NEAR(border.a, 255, 2);
}

// Ranges count UTF-16 units: each of the first two characters is one unit and the emoji is two, so
// {2, 2} replaces just the emoji. A range running past the end is clipped, and a zero length
// inserts. fixedUrlStringFromURL keeps the text after the last marker, prefixed with
// kMarkerPrefix, and gives nullopt when the marker is absent.
TEST(SYAuthorizeTextTest, ReplacingRangesAndFixingRedirects) {
  EXPECT_EQ(SYSDKNSStringUtils::stringByReplacingRange("秘密😀abc", {2, 2}, "X"), "秘密Xabc");
  EXPECT_EQ(SYSDKNSStringUtils::stringByReplacingRange("abc", {1, 0}, "秘"), "a秘bc");
  EXPECT_EQ(SYSDKNSStringUtils::stringByReplacingRange("abc", {2, 9}, ""), "ab");
  EXPECT_EQ(SYAuthorizeWebView::fixedUrlStringFromURL("https://a.invalid/x?p=1#q=2#r=3", "#"),
            std::string(SYAuthorizeWebView::kMarkerPrefix) + "r=3");
  EXPECT_EQ(SYAuthorizeWebView::fixedUrlStringFromURL("https://a.invalid/秘?p=1", "?"),
            std::string(SYAuthorizeWebView::kMarkerPrefix) + "p=1");
  EXPECT_EQ(SYAuthorizeWebView::fixedUrlStringFromURL("https://a.invalid/x", "#"), std::nullopt);
}

}  // namespace
