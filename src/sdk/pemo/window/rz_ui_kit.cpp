/*
 * Keeps at most one RZWebViewKit. popWebViewWnd reuses an existing kit for each new page, while
 * getWebViewController always replaces it with a new kit.
 */
#include "src/sdk/pemo/window/rz_ui_kit.h"

NS_DEFINE_CLASS(RZUiKit, ns::Object)

bool RZUiKit::popWebViewWnd(std::optional<std::string> url, std::optional<std::string> webTitle,
                            const std::shared_ptr<RZWebViewKitDelegate>& delegate) {
  // A kit already made opens the new page in place. Otherwise initWithUrl makes one and open()
  // shows it.
  if (webViewKit_) {
    webViewKit_->openWithUrl(std::move(url), std::move(webTitle), delegate);
  } else {
    webViewKit_ = RZWebViewKit::initWithUrl(std::move(url), std::move(webTitle), delegate);
    webViewKit_->open();
  }
  return true;
}

std::shared_ptr<RZWebViewController> RZUiKit::getWebViewController(
    std::optional<std::string> url, std::optional<std::string> webTitle,
    const std::shared_ptr<RZWebViewKitDelegate>& delegate) {
  if (webViewKit_) {
    // The old kit gets doClose before its reference is dropped and a new one takes its place.
    webViewKit_->doClose();
    webViewKit_.reset();
  }
  webViewKit_ = std::make_shared<RZWebViewKit>();
  return webViewKit_->getViewControllerWithUrl(std::move(url), std::move(webTitle), delegate);
}
