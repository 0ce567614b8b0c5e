// RZWebViewKit: shows a kit web page in a window of its own that slides in from the left over the
// application while the application's windows slide out to the right, with a navigation bar
// whose buttons can run script in the page. Pages call the kit through "RZWebViewKit" URLs
// ("rzwebviewkit://setNavigationTitle-/Hello"): the host names a page-callable method, "-" for
// each ":", and the path components are its arguments; such URLs are never loaded. Page events
// go to the delegate.
//
// States: closed (no window), open, closing (isClosing() until the window is gone). open() always
// tears down a window it still has. A kit released while its window is up puts the application's
// windows back at once and makes the key window key again.
//
// Ownership: held by shared_ptr; the delegate weakly; the kit owns its window, which owns the
// navigation and page controllers. Subclasses (the login window) override init, open, loadURL and
// openWithUrl. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/window.h"
#include "src/sdk/pemo/window/rz_web_view_controller.h"

class RZWebViewKit;

// Every method is optional; the answers default to YES.
class RZWebViewKitDelegate {
 public:
  virtual ~RZWebViewKitDelegate() = default;
  virtual void webViewKitDidFinishedWithError(RZWebViewKit& /*kit*/, const ns::ErrorPtr& /*error*/) {}
  virtual void webViewKitDidLoadWithContentError(RZWebViewKit& /*kit*/, const ns::ErrorPtr& /*error*/) {}
  virtual void webViewKitDidLoadWithNetworkError(RZWebViewKit& /*kit*/, const ns::ErrorPtr& /*error*/) {}
  virtual bool webViewKitShouldStartLoadWithRequest(RZWebViewKit& /*kit*/, const ns::URLRequest& /*request*/,
                                                    ui::WebViewNavigationType /*type*/) {
    return true;
  }
  virtual bool webViewKitShouldAutorotateToInterfaceOrientation(RZWebViewKit& /*kit*/,
                                                                ui::InterfaceOrientation /*orientation*/) {
    return true;
  }
};

// The name of the property that carries a bar item's script.
inline constexpr const char* KBindingJS = "KBindingJS";

// A bar item of a kit window, carrying the script its tap runs in the page.
class RZBindingBarButtonItem : public ui::BarButtonItem {
 public:
  using ui::BarButtonItem::BarButtonItem;
  const std::optional<std::string>& bindingJS() const { return bindingJS_; }
  void setBindingJS(std::optional<std::string> script) { bindingJS_ = std::move(script); }

 private:
  std::optional<std::string> bindingJS_;
};

class RZWebViewKit : public ns::Object, public RZWebViewControllerDelegate {
  NS_DECLARE_CLASS(RZWebViewKit)
 public:
  // The scheme of the pages' calls on the kit (compared without regard to case).
  static constexpr const char* kCallScheme = "RZWebViewKit";
  static constexpr const char* kMoveIntoFrame = "moveIntoFrame";
  static constexpr const char* kMoveOutOfFrame = "moveOutOfFrame";
  static constexpr double kMoveIntoDuration = 0.2;
  static constexpr double kMoveOutOfDuration = 0.3;

  // init.
  RZWebViewKit();
  ~RZWebViewKit() override;
  static std::shared_ptr<RZWebViewKit> initWithUrl(std::optional<std::string> url, std::optional<std::string> webTitle,
                                                   const std::shared_ptr<RZWebViewKitDelegate>& delegate);

  // Shows the window; always true.
  virtual bool open();
  virtual void openWithUrl(std::optional<std::string> url, std::optional<std::string> webTitle,
                           const std::shared_ptr<RZWebViewKitDelegate>& delegate);
  // Loads into the open window's page, or opens one.
  virtual void loadURL(std::optional<std::string> url, std::optional<std::string> webTitle,
                       const std::shared_ptr<RZWebViewKitDelegate>& delegate);
  // A page controller for the caller to show (no window is made).
  std::shared_ptr<RZWebViewController> getViewControllerWithUrl(std::optional<std::string> url,
                                                                std::optional<std::string> webTitle,
                                                                const std::shared_ptr<RZWebViewKitDelegate>& delegate);

  // "取消" is the system Cancel item, "完成" the system Done item, anything else a bordered item
  // with that title; a tap runs script in the page.
  std::shared_ptr<RZBindingBarButtonItem> createNavigationBarButton(const std::string& title,
                                                                    std::optional<std::string> bindingJS);
  void setLeftNavigationBarButton(const std::string& title, std::optional<std::string> bindingJS);
  void setRightNavigationBarButton(const std::string& title, std::optional<std::string> bindingJS);
  void setNavigationTitle(std::optional<std::string> title);
  // Both read as the platform's boolValue (texts of a call URL, numbers).
  void setNavigationBarHidden(const ns::Value& hidden, const ns::Value& animated);
  void onClickBarButton(ui::BarButtonItem& item);
  void onClickClose();

  void doClose();
  void doCloseWithNotAnimation();
  void closeWindow();

  void MoveWindowIntoFrame();
  void MoveWindowOutOfFrame(bool animated);
  void MoveOtherWindowOutOfFrame();
  void MoveOhterWindowIntoFrame(bool animated);
  void animationFinished(const std::string& animationID, bool finished, void* context);

  // RZWebViewControllerDelegate.
  void webViewControllerDidCloseWithLastError(RZWebViewController& controller, const ns::ErrorPtr& error) override;
  void webViewControllerDidFailLoadWithError(RZWebViewController& controller, const ns::ErrorPtr& error) override;
  bool webViewControllerShouldStartLoadWithRequest(RZWebViewController& controller, const ns::URLRequest& request,
                                                   ui::WebViewNavigationType type) override;
  bool webViewControllerShouldAutorotateToInterfaceOrientation(RZWebViewController& controller,
                                                               ui::InterfaceOrientation orientation) override;

  const std::optional<std::string>& requestUrl() const { return requestUrl_; }
  void setRequestUrl(std::optional<std::string> url) { requestUrl_ = std::move(url); }
  const std::optional<std::string>& webTitle() const { return webTitle_; }
  void setWebTitle(std::optional<std::string> title) { webTitle_ = std::move(title); }
  std::shared_ptr<RZWebViewKitDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<RZWebViewKitDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<RZWebViewController>& webViewController() const { return webViewController_; }
  void setWebViewController(std::shared_ptr<RZWebViewController> controller) {
    webViewController_ = std::move(controller);
  }
  const std::shared_ptr<ui::Window>& window() const { return window_; }
  void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }
  const std::optional<std::vector<std::shared_ptr<ui::Window>>>& windowsArray() const { return windowsArray_; }
  void setWindowsArray(std::optional<std::vector<std::shared_ptr<ui::Window>>> windows) {
    windowsArray_ = std::move(windows);
  }
  const std::shared_ptr<ui::Window>& keywindow() const { return keywindow_; }
  void setKeywindow(std::shared_ptr<ui::Window> window) { keywindow_ = std::move(window); }
  bool isClosing() const { return isClosing_; }
  bool isStatusBarHidden() const { return isStatusBarHidden_; }

 protected:
  void store(std::optional<std::string> url, std::optional<std::string> webTitle,
             const std::shared_ptr<RZWebViewKitDelegate>& delegate);
  std::shared_ptr<RZWebViewControllerDelegate> asControllerDelegate();

 private:
  // Runs a "RZWebViewKit" call URL on the kit.
  void performCall(const ns::URL& url);

  std::shared_ptr<RZWebViewController> webViewController_;
  bool isStatusBarHidden_ = false;
  bool isClosing_ = false;
  std::optional<std::string> requestUrl_;
  std::optional<std::string> webTitle_;
  std::weak_ptr<RZWebViewKitDelegate> delegate_;
  std::shared_ptr<ui::Window> window_;
  std::optional<std::vector<std::shared_ptr<ui::Window>>> windowsArray_;
  std::shared_ptr<ui::Window> keywindow_;
};
