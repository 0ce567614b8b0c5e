// SYAuthorizeWebView: the window in which the user authorizes this application on the Sayo web
// site when the Sayo application cannot: a dimmed backdrop over the key window holding a panel
// with a page view on the authorize page. The view watches the pages about to load; the first
// that carries an access token or an error, in its fragment or else its query, becomes a
// SYAuthorizeResponse (0 with the token, -3 with the error) that goes to SayoSDK, which hides the
// view and delivers the answer through the application's own URL handling. The close button
// answers -1.
//
// Made by initWithAuthorizeRequest; showing keeps it alive until it is hidden. The cookies of the
// authorize host in the shared cookie storage are cleaned on show and on hide, so each
// authorization starts logged out. Threads: main thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/utf16.h"
#include "platform/foundation/value.h"
#include "platform/graphics/affine_transform.h"
#include "platform/ui/application.h"
#include "platform/ui/view.h"
#include "platform/ui/web_view.h"

namespace gfx {
class Context;
class Path;
}  // namespace gfx
namespace ui {
class ActivityIndicatorView;
class Button;
}  // namespace ui
class SYAuthorizeRequest;

// Whether the device is a tablet.
bool SayoSDKIsDeviceIPad();

namespace SYSDKNSStringUtils {
// text with the UTF-16 range replaced by replacement (the range clamped to the text).
std::string stringByReplacingRange(std::string_view text, ns::utf16::Range range, std::string_view replacement);
}  // namespace SYSDKNSStringUtils

class SYAuthorizeWebView : public ui::View, public ui::WebViewDelegate {
  NS_DECLARE_CLASS(SYAuthorizeWebView)
 public:
  using RGBA = std::array<double, 4>;
  static constexpr RGBA kPanelFill{0.3, 0.3, 0.3, 0.8};
  static constexpr RGBA kBorderStroke{0.3, 0.3, 0.3, 1.0};
  // The answer's status when the user closes the view.
  static constexpr int kStatusClosed = -1;
  // Stands in for everything up to a split text of a redirect, so that what follows parses as a
  // query.
  static constexpr const char* kMarkerPrefix = "http://authorize-result.sayo.invalid?";

  // The view for request, with its page view (which it watches), close button and indicator.
  static std::shared_ptr<SYAuthorizeWebView> initWithAuthorizeRequest(std::shared_ptr<SYAuthorizeRequest> request);
  // Use initWithAuthorizeRequest: subviews can be added only once the view is owned.
  explicit SYAuthorizeWebView(std::shared_ptr<SYAuthorizeRequest> request);
  ~SYAuthorizeWebView() override;

  const std::shared_ptr<SYAuthorizeRequest>& authorizeRequest() const { return authorizeRequest_; }
  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
  const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& indicatorView() const { return indicatorView_; }
  const std::shared_ptr<ui::View>& modalBackgroundView() const { return modalBackgroundView_; }
  ui::InterfaceOrientation previousOrientation() const { return previousOrientation_; }

  // Lays the panel out for the screen, puts it over the key window with a bounce, and loads the
  // authorize page once the bounce ends (on the clock).
  void show();
  void hide();
  // Sends the authorize page request.
  void load();
  void closeButtonPressed();
  // Builds the answer (the token's fields for 0, the request's identifier) and hands it to SayoSDK.
  void authorizeDidFinishWithResponseCode(int statusCode, const std::optional<ns::Dictionary>& info);
  // url with everything up to and including the last split replaced by kMarkerPrefix; nullopt
  // when split does not occur.
  static std::optional<std::string> fixedUrlStringFromURL(std::string_view url, std::string_view split);

  bool webViewShouldStartLoadWithRequest(ui::WebView& webView, const ns::URLRequest& request,
                                         ui::WebViewNavigationType type) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void webViewDidFailLoadWithError(ui::WebView& webView, const ns::ErrorPtr& error) override;

  // Layout for the status bar's orientation: the application frame (six tenths of it on a
  // tablet), turned for landscape, centred on the frame; with transform, rotated to match.
  void sizeToFitOrientation(bool transform);
  gfx::AffineTransform transformForOrientation() const;
  bool shouldRotateToOrientation(ui::InterfaceOrientation orientation) const;
  void deviceOrientationDidChange();
  void updateWebOrientation();
  void addObservers();
  void removeObservers();
  void showWebView();
  void showIndicator();
  void hideIndicator();
  void bounce1AnimationStopped();
  void bounce2AnimationStopped();
  void bounce3AnimationStopped();
  void cleanCookies();

  void drawRect(const gfx::Rect& rect) override;
  static void drawRect(gfx::Context& context, const gfx::Rect& rect, const RGBA& fill, double radius);
  static void addRoundedRectToPath(gfx::Path& path, const gfx::Rect& rect, double radius);
  static void strokeLines(gfx::Context& context, const gfx::Rect& rect, const RGBA& stroke);

  // Views shown and not yet hidden, in the order shown.
  static std::vector<std::shared_ptr<SYAuthorizeWebView>> shownViews();
  static void resetForTesting();

 private:
  void addSubviews();
  // Animates the transform, then calls stopped.
  void bounceTo(double duration, const gfx::AffineTransform& transform, void (SYAuthorizeWebView::*stopped)());

  std::shared_ptr<SYAuthorizeRequest> authorizeRequest_;
  std::shared_ptr<ui::WebView> webView_;
  std::shared_ptr<ui::Button> closeButton_;
  std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
  std::shared_ptr<ui::View> modalBackgroundView_;
  ui::InterfaceOrientation previousOrientation_ = ui::InterfaceOrientation::Portrait;
  bool observing_ = false;
};
