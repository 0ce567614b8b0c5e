/*
 * Runs the authorize panel as a chain of steps. show puts the view in a process-wide list that
 * owns it, lays it out and places it inside a modal backdrop on the key window. It then runs three
 * chained transform animations, and the last of them loads the authorize page only if the view is
 * still in the list. Each navigation the page view asks about is checked for a complete error or
 * token answer, first in the part after the last '#' and then in the part after the last '?'. A
 * hit is rewritten behind kMarkerPrefix, parsed into a dictionary and handed to SayoSDK in place
 * of the load, while orientation notifications, observed between show and hide, resize and rotate
 * the panel.
 */
#include "src/sdk/sayo/sy_authorize_web_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/foundation/clock.h"
#include "platform/foundation/http_cookie_storage.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/url.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sy_requests.h"

NS_DEFINE_CLASS(SYAuthorizeWebView, ui::View)

namespace {

constexpr double kTabletFactor = 0.6;
// Seconds for the grow to 1.1 scale, and for each of the two settling steps after it.
constexpr double kGrowDuration = 0.2;
constexpr double kBounceDuration = 0.15;

// Holds the strong references that keep shown views alive: hide removes a view, so a view with no
// other owner lives from show until hide. The list is allocated once and never deleted.
std::vector<std::shared_ptr<SYAuthorizeWebView>>& shown() {
  static auto* views = new std::vector<std::shared_ptr<SYAuthorizeWebView>>();
  return *views;
}

std::shared_ptr<ui::Application> sharedApp() { return ui::Application::sharedApplication(); }

bool isLandscape(ui::InterfaceOrientation orientation) {
  return orientation == ui::InterfaceOrientation::LandscapeLeft || orientation == ui::InterfaceOrientation::LandscapeRight;
}

gfx::Color colorOf(const SYAuthorizeWebView::RGBA& c) { return gfx::Color::rgba(c[0], c[1], c[2], c[3]); }

// The four values a redirect may answer with.
struct Answer {
  // Each answer counts only when both of its parts are present: an error needs error and
  // error_code, and a token needs access_token and expires_in.
  std::optional<std::string> error, errorCode, accessToken, expiresIn;
  bool hasError() const { return error && errorCode; }
  bool hasToken() const { return accessToken && expiresIn; }
};

Answer answerIn(const std::string& fixed) {
  // The names are searched anywhere in fixed; the first parameter after the marker's trailing '?'
  // still counts as following a separator.
  return {SayoSDK::queryValueWithName("error", fixed), SayoSDK::queryValueWithName("error_code", fixed),
          SayoSDK::queryValueWithName("access_token", fixed), SayoSDK::queryValueWithName("expires_in", fixed)};
}

// The query of a fixed URL: what follows the marker, up to a fragment.
std::string queryOf(const std::string& fixed) {
  // Drops the marker: marker + "access_token=t&expires_in=9#x" leaves
  // "access_token=t&expires_in=9".
  std::string query = fixed.substr(std::string_view(SYAuthorizeWebView::kMarkerPrefix).size());
  if (size_t hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  return query;
}

std::optional<std::string> textIn(const ns::Dictionary& info, const char* key) {
  const ns::Value value = info.get(key);
  // A value that is not a string gives nullopt.
  if (!value.isString()) return std::nullopt;
  return value.stringValue();
}

}  // namespace

bool SayoSDKIsDeviceIPad() { return ui::Device::currentDevice()->userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }

std::string SYSDKNSStringUtils::stringByReplacingRange(std::string_view text, ns::utf16::Range range,
                                                       std::string_view replacement) {
  // Works in UTF-16 units so that a range measured in them lands on the right characters; start is
  // clamped to the length and length to what remains, so 5 units with range {3, 10} replaces units
  // 3 and 4.
  const std::u16string units = ns::utf16::fromUtf8(text);
  const size_t start = std::min(range.location, units.size());
  const size_t length = std::min(range.length, units.size() - start);
  std::u16string out = units.substr(0, start);
  out += ns::utf16::fromUtf8(replacement);
  out += units.substr(start + length);
  return ns::utf16::toUtf8(out);
}

// --- Construction.

std::shared_ptr<SYAuthorizeWebView> SYAuthorizeWebView::initWithAuthorizeRequest(
    std::shared_ptr<SYAuthorizeRequest> request) {
  auto view = std::make_shared<SYAuthorizeWebView>(std::move(request));
  view->addSubviews();
  return view;
}

void SYAuthorizeWebView::addSubviews() {
  webView_ = std::make_shared<ui::WebView>();
  webView_->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth | ui::UIViewAutoresizingFlexibleHeight);
  auto self = std::static_pointer_cast<SYAuthorizeWebView>(shared_from_this());
  // Aliasing constructor: the delegate pointer shares the view's own control block, so no second
  // owner of the view is created.
  webView_->setDelegate(std::shared_ptr<ui::WebViewDelegate>(self, self.get()));
  addSubview(webView_);

  closeButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  closeButton_->setImage(gfx::Image::imageNamed("SayoSDK.bundle/images/close.png"), ui::UIControlStateNormal);
  closeButton_->setTitleColor(gfx::Color::rgba(167 / 255.0, 184 / 255.0, 216 / 255.0, 1), ui::UIControlStateNormal);
  closeButton_->setTitleColor(gfx::Color::whiteColor(), ui::UIControlStateHighlighted);
  closeButton_->titleLabel()->setFont(ui::Font::boldSystemFontOfSize(12));
  closeButton_->setAutoresizingMask(ui::UIViewAutoresizingFlexibleRightMargin | ui::UIViewAutoresizingFlexibleBottomMargin);
  // The action holds only a weak pointer, so the button does not keep the view alive, and a press
  // that arrives after the view is gone does nothing.
  std::weak_ptr<ns::Object> weak = self;
  closeButton_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto view = std::static_pointer_cast<SYAuthorizeWebView>(weak.lock())) view->closeButtonPressed();
      },
      ui::UIControlEventTouchUpInside);
  addSubview(closeButton_);

  indicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  indicatorView_->setAutoresizingMask(ui::UIViewAutoresizingFlexibleLeftMargin | ui::UIViewAutoresizingFlexibleRightMargin |
                                      ui::UIViewAutoresizingFlexibleTopMargin | ui::UIViewAutoresizingFlexibleBottomMargin);
  addSubview(indicatorView_);

  // Only created here; it is sized and put on the window in showWebView.
  modalBackgroundView_ = std::make_shared<ui::View>();
}

SYAuthorizeWebView::SYAuthorizeWebView(std::shared_ptr<SYAuthorizeRequest> request)
    : authorizeRequest_(std::move(request)) {
  setBackgroundColor(gfx::Color::clearColor());
  setAutoresizesSubviews(true);
  setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth | ui::UIViewAutoresizingFlexibleHeight);
  setContentMode(ui::ContentMode::Redraw);
}

SYAuthorizeWebView::~SYAuthorizeWebView() {
  // Unregisters only when addObservers ran and removeObservers has not run since.
  if (observing_) ns::NotificationCenter::defaultCenter().removeObserver(this);
}

// --- Showing and hiding.

void SYAuthorizeWebView::show() {
  auto self = std::static_pointer_cast<SYAuthorizeWebView>(shared_from_this());
  // Showing twice does not list the view twice, but the rest of show runs again.
  if (std::find(shown().begin(), shown().end(), self) == shown().end()) shown().push_back(self);
  cleanCookies();
  // Order matters here: the page view's frame below is computed from the frame that
  // sizeToFitOrientation has just set. It is inset 11 points at the left, right and top and 10 at
  // the bottom, because the height is frame height minus 21.
  sizeToFitOrientation(false);
  closeButton_->sizeToFit();
  // This fixed frame replaces the size that sizeToFit chose just above.
  closeButton_->setFrame({2, 2, 29, 29});
  const gfx::Rect frame = this->frame();
  webView_->setFrame({11, 11, frame.size.width - 22, frame.size.height - 21});
  showWebView();
  showIndicator();
  addObservers();
}

void SYAuthorizeWebView::hide() {
  // Held so that removing the view from its superview and from the list, which may drop its last
  // owners, cannot destroy it before this method ends.
  auto keep = shared_from_this();
  cleanCookies();
  removeObservers();
  webView_->stopLoading();
  modalBackgroundView_->removeFromSuperview();
  removeFromSuperview();
  auto& views = shown();
  views.erase(std::remove(views.begin(), views.end(), keep), views.end());
}

void SYAuthorizeWebView::cleanCookies() {
  auto storage = ns::HTTPCookieStorage::sharedHTTPCookieStorage();
  // The host's cookies on every path the authorize pages use, not only the root's: a login
  // cookie kept under the page's path would let the next authorization skip the login.
  for (const std::string& address : {SayoSDK::webAuthorizeHost(), SayoSDK::webAuthorizeURL()}) {
    auto url = ns::URL::URLWithString(address);
    if (!url) continue;
    for (const ns::HTTPCookie& cookie : storage->cookiesForURL(*url)) storage->deleteCookie(cookie);
  }
}

void SYAuthorizeWebView::showWebView() {
  // Falls back to the first window when no window is key; with no window at all the backdrop keeps
  // its frame and is attached nowhere, though the view still goes into it.
  std::shared_ptr<ui::Window> window = sharedApp()->keyWindow();
  if (!window) {
    auto windows = sharedApp()->windows();
    if (!windows.empty()) window = windows.front();
  }
  if (window) modalBackgroundView_->setFrame(window->frame());
  modalBackgroundView_->addSubview(std::static_pointer_cast<ui::View>(shared_from_this()));
  if (window) window->addSubview(modalBackgroundView_);

  // Starts from a nearly zero scale within the current rotation, grows to 1.1, then shrinks to 0.9
  // and settles at 1; the steps chain through the stopped callbacks.
  setTransform(transformForOrientation().scale(0.001, 0.001));
  bounceTo(kGrowDuration, transformForOrientation().scale(1.1, 1.1), &SYAuthorizeWebView::bounce1AnimationStopped);
}

void SYAuthorizeWebView::bounceTo(double duration, const gfx::AffineTransform& transform,
                                  void (SYAuthorizeWebView::*stopped)()) {
  // The completion holds only a weak pointer, so a view released during an animation skips the
  // rest of the chain.
  std::weak_ptr<ns::Object> weak = weak_from_this();
  ui::View::animateWithDuration(
      duration, [this, transform] { setTransform(transform); },
      [weak, stopped](bool) {
        if (auto self = std::static_pointer_cast<SYAuthorizeWebView>(weak.lock())) ((*self).*stopped)();
      });
}

void SYAuthorizeWebView::bounce1AnimationStopped() {
  bounceTo(kBounceDuration, transformForOrientation().scale(0.9, 0.9), &SYAuthorizeWebView::bounce2AnimationStopped);
}

void SYAuthorizeWebView::bounce2AnimationStopped() {
  bounceTo(kBounceDuration, transformForOrientation(), &SYAuthorizeWebView::bounce3AnimationStopped);
}

void SYAuthorizeWebView::bounce3AnimationStopped() {
  // A view hidden during its bounce loads nothing.
  auto self = std::static_pointer_cast<SYAuthorizeWebView>(shared_from_this());
  if (std::find(shown().begin(), shown().end(), self) != shown().end()) load();
}

void SYAuthorizeWebView::showIndicator() {
  indicatorView_->sizeToFit();
  indicatorView_->startAnimating();
  // Centred on the page view, which show has already framed.
  indicatorView_->setCenter(webView_->center());
}

void SYAuthorizeWebView::hideIndicator() { indicatorView_->stopAnimating(); }

// --- The authorize page and its redirects.

void SYAuthorizeWebView::load() {
  // Each optional field is sent only when it is present, while key_hash is always sent.
  ns::Dictionary params{{"response_type", "code"}, {"display", "mobile"}};
  const auto& app = authorizeRequest_ ? authorizeRequest_->app() : nullptr;
  if (app && app->appKey()) params.set("client_id", *app->appKey());
  if (authorizeRequest_ && authorizeRequest_->redirectURI()) params.set("redirect_uri", *authorizeRequest_->redirectURI());
  if (authorizeRequest_ && authorizeRequest_->scope()) params.set("scope", *authorizeRequest_->scope());
  if (app && app->bundleID()) params.set("packagename", *app->bundleID());
  params.set("key_hash", SayoSDK::hashKey());
  // If the serialised address does not parse as a URL, no request is sent.
  if (auto url = ns::URL::URLWithString(SayoSDK::serializeURLString(SayoSDK::webAuthorizeURL(), params))) {
    webView_->loadRequest(ns::URLRequest(*url));
  }
}

std::optional<std::string> SYAuthorizeWebView::fixedUrlStringFromURL(std::string_view url, std::string_view split) {
  const size_t at = url.rfind(split);
  if (split.empty() || at == std::string_view::npos) return std::nullopt;
  const size_t end = ns::utf16::length(url.substr(0, at + split.size()));
  return SYSDKNSStringUtils::stringByReplacingRange(url, {0, end}, kMarkerPrefix);
}

bool SYAuthorizeWebView::webViewShouldStartLoadWithRequest(ui::WebView&, const ns::URLRequest& request,
                                                           ui::WebViewNavigationType) {
  auto keep = shared_from_this();
  const std::string url = request.url().absoluteString();
  // The fragment is tried first; only when it holds neither a complete error nor a complete token
  // is the part after the last '?' tried, and that result replaces the first.
  std::optional<std::string> fixed = fixedUrlStringFromURL(url, "#");
  Answer answer;
  if (fixed) answer = answerIn(*fixed);
  if (!answer.hasError() && !answer.hasToken()) {
    fixed = fixedUrlStringFromURL(url, "?");
    answer = fixed ? answerIn(*fixed) : Answer();
  }
  int status;
  // An error wins over a token when both are present; a page that carries neither loads normally.
  if (answer.hasError()) {
    status = SYBaseResponse::kStatusWebAuthorizeError;
  } else if (answer.hasToken()) {
    status = 0;
  } else {
    return true;
  }
  // The info is parsed from the same fixed string the answer came from, with any fragment cut off.
  authorizeDidFinishWithResponseCode(status, SayoSDK::queryDictionaryOfURLQuery(queryOf(*fixed)));
  // Returning false keeps the page view from loading the redirect.
  return false;
}

void SYAuthorizeWebView::webViewDidFinishLoad(ui::WebView&) { hideIndicator(); }

void SYAuthorizeWebView::webViewDidFailLoadWithError(ui::WebView&, const ns::ErrorPtr&) { hideIndicator(); }

void SYAuthorizeWebView::closeButtonPressed() { authorizeDidFinishWithResponseCode(kStatusClosed, std::nullopt); }

void SYAuthorizeWebView::authorizeDidFinishWithResponseCode(int statusCode, const std::optional<ns::Dictionary>& info) {
  // Held so the view survives while SayoSDK, which hides it, is handling the answer.
  auto keep = shared_from_this();
  auto response = std::make_shared<SYAuthorizeResponse>();
  response->setStatusCode(statusCode);
  response->setUserInfo(info);
  // Token fields are read only on success. A missing or non-numeric expires_in gives 0 through
  // strtod, so the expiry is now, while "3600" sets it an hour ahead.
  if (statusCode == 0 && info) {
    response->setUserID(textIn(*info, "uid"));
    response->setAccessToken(textIn(*info, "access_token"));
    const double expiresIn = std::strtod(textIn(*info, "expires_in").value_or("").c_str(), nullptr);
    response->setExpirationDate(ns::Date{ns::Clock::nowSeconds() + expiresIn});
  }
  if (authorizeRequest_) response->setRequestID(authorizeRequest_->objectID());
  SayoSDK::didReceiveAuthorizeResponse(response, *this);
}

// --- Orientation.

void SYAuthorizeWebView::sizeToFitOrientation(bool transform) {
  // With transform set, the frame is applied to an unrotated view and the rotation is restored at
  // the end.
  if (transform) setTransform(gfx::AffineTransform::identity());
  const gfx::Rect frame = ui::Screen::mainScreen()->applicationFrame();
  const double x = frame.origin.x, y = frame.origin.y, w = frame.size.width, h = frame.size.height;
  const double factor = SayoSDKIsDeviceIPad() ? kTabletFactor : 1.0;
  previousOrientation_ = sharedApp()->statusBarOrientation();
  // Landscape swaps the sides: a 1024 by 748 application frame on a tablet gives floor(748 × 0.6)
  // = 448 wide and floor(1024 × 0.6) = 614 high.
  if (isLandscape(previousOrientation_)) {
    setFrame({0, 0, std::floor(h * factor), std::floor(w * factor)});
  } else {
    setFrame({0, 0, std::floor(w * factor), std::floor(h * factor)});
  }
  // Centred on the application frame, rounded up, so x 0 and w 1024 give a centre x of 512.
  setCenter({x + std::ceil(w / 2), y + std::ceil(h / 2)});
  if (transform) setTransform(transformForOrientation());
}

gfx::AffineTransform SYAuthorizeWebView::transformForOrientation() const {
  // Reads the live status bar orientation, not previousOrientation_, so the rotation always
  // matches the current screen.
  switch (sharedApp()->statusBarOrientation()) {
    case ui::InterfaceOrientation::PortraitUpsideDown:
      return gfx::AffineTransform::makeRotation(-std::numbers::pi);
    case ui::InterfaceOrientation::LandscapeRight:
      return gfx::AffineTransform::makeRotation(std::numbers::pi / 2);
    case ui::InterfaceOrientation::LandscapeLeft:
      return gfx::AffineTransform::makeRotation(3 * std::numbers::pi / 2);
    default:
      return gfx::AffineTransform::identity();
  }
}

bool SYAuthorizeWebView::shouldRotateToOrientation(ui::InterfaceOrientation orientation) const {
  const int value = static_cast<int>(orientation);
  // Rotates only when the orientation differs from the last one laid out and its raw value is 1
  // through 4; any other value is ignored.
  return orientation != previousOrientation_ && value >= 1 && value <= 4;
}

void SYAuthorizeWebView::deviceOrientationDidChange() {
  const ui::InterfaceOrientation orientation = sharedApp()->statusBarOrientation();
  if (!shouldRotateToOrientation(orientation)) return;
  updateWebOrientation();
  // The page is updated first, and then the resize runs over the status bar's rotation duration.
  ui::View::animateWithDuration(sharedApp()->statusBarOrientationAnimationDuration(),
                                [this] { sizeToFitOrientation(true); });
}

void SYAuthorizeWebView::updateWebOrientation() {
  if (isLandscape(sharedApp()->statusBarOrientation())) {
    // Landscape sets the body's orientation attribute to 90, and any other orientation removes it;
    // the script's result is unused.
    webView_->stringByEvaluatingJavaScriptFromString("document.body.setAttribute('orientation', 90);");
  } else {
    webView_->stringByEvaluatingJavaScriptFromString("document.body.removeAttribute('orientation');");
  }
}

void SYAuthorizeWebView::addObservers() {
  // The flag keeps adding and removing from repeating and tells the destructor whether to
  // unregister.
  if (observing_) return;
  observing_ = true;
  std::weak_ptr<ns::Object> weak = weak_from_this();
  // The block holds only a weak pointer, so being registered does not keep the view alive.
  ns::NotificationCenter::defaultCenter().addObserver(this, ui::UIDeviceOrientationDidChangeNotification, nullptr,
                                                      [weak](const ns::Notification&) {
                                                        auto self = std::static_pointer_cast<SYAuthorizeWebView>(weak.lock());
                                                        if (self) self->deviceOrientationDidChange();
                                                      });
}

void SYAuthorizeWebView::removeObservers() {
  if (!observing_) return;
  observing_ = false;
  ns::NotificationCenter::defaultCenter().removeObserver(this, ui::UIDeviceOrientationDidChangeNotification);
}

// --- Drawing.

void SYAuthorizeWebView::drawRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  // Fills the whole rect with square corners (radius 0), then strokes a border inset 10 points and
  // one more at the top: a 300 by 400 rect at the origin gives a border at (10, 11) that is 280 by
  // 379.
  drawRect(*context, rect, kPanelFill, 0);
  const gfx::Rect border{std::ceil(rect.origin.x + 10), std::ceil(rect.origin.y + 10) + 1, rect.size.width - 20,
                         rect.size.height - 21};
  strokeLines(*context, border, kBorderStroke);
}

void SYAuthorizeWebView::drawRect(gfx::Context& context, const gfx::Rect& rect, const RGBA& fill, double radius) {
  // Saving and restoring the state keeps the fill colour from reaching later drawing.
  context.saveGState();
  context.setFillColor(colorOf(fill));
  gfx::Path path;
  addRoundedRectToPath(path, rect, radius);
  context.fillPath(path);
  context.restoreGState();
}

void SYAuthorizeWebView::addRoundedRectToPath(gfx::Path& path, const gfx::Rect& rect, double radius) {
  // A radius of zero or below draws a plain rectangle.
  if (radius <= 0) {
    path.addRect(rect);
    return;
  }
  // Drawn in a space where the radius is one, so each corner is an arc of radius 1.
  const gfx::AffineTransform toRect = gfx::AffineTransform::makeTranslation(rect.origin.x + 0.5, rect.origin.y + 0.5)
                                          .scale(radius, radius);
  // The half-point offset and the one-point shrink move the edges onto pixel centres; w and h are
  // the rect in radius units, so width 101 with radius 10 gives w = 10.
  const double w = (rect.size.width - 1) / radius, h = (rect.size.height - 1) / radius;
  gfx::Path unit;
  // Starts at the middle of the right edge and goes through all four corners back to the start.
  unit.moveTo({w, h / 2});
  unit.addArcToPoint({w, h}, {w / 2, h}, 1);
  unit.addArcToPoint({0, h}, {0, h / 2}, 1);
  unit.addArcToPoint({0, 0}, {w / 2, 0}, 1);
  unit.addArcToPoint({w, 0}, {w, h / 2}, 1);
  unit.closeSubpath();
  path.addPath(unit.transformed(toRect));
}

void SYAuthorizeWebView::strokeLines(gfx::Context& context, const gfx::Rect& rect, const RGBA& stroke) {
  // Strokes four separate one-point lines rather than a closed rectangle, each offset by half a
  // point; the top line runs at y − 0.5, just above the rect.
  const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
  context.saveGState();
  context.setStrokeColor(colorOf(stroke));
  context.setLineWidth(1);
  gfx::Path lines;
  lines.moveTo({x + 0.5, y - 0.5});
  lines.lineTo({x + w, y - 0.5});
  lines.moveTo({x + 0.5, y + h - 0.5});
  lines.lineTo({x + w - 0.5, y + h - 0.5});
  lines.moveTo({x + w - 0.5, y});
  lines.lineTo({x + w - 0.5, y + h});
  lines.moveTo({x + 0.5, y});
  lines.lineTo({x + 0.5, y + h});
  context.strokePath(lines);
  context.restoreGState();
}

// Returns a copy, so a caller can hide views while it iterates over the result.
std::vector<std::shared_ptr<SYAuthorizeWebView>> SYAuthorizeWebView::shownViews() { return shown(); }

void SYAuthorizeWebView::resetForTesting() {
  // A view still shown sits inside its own modal background, and the two would keep each other
  // alive once the list let go: hide each, which takes it out.
  const auto views = shown();
  for (const auto& view : views) view->hide();
  shown().clear();
}
