// RZUiKit: the entry the kit's facade makes per dialog to pop a web window or to hand out a page
// controller to embed. It keeps the one window kit it made.
//
// Ownership: held by shared_ptr; owns its window kit. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "src/sdk/pemo/window/rz_web_view_kit.h"

class RZUiKit : public ns::Object {
  NS_DECLARE_CLASS(RZUiKit)
 public:
  RZUiKit() = default;
  explicit RZUiKit(std::optional<std::string> appId) : appId_(std::move(appId)) {}

  // Opens the page in the kit's window (made on first use); always true.
  bool popWebViewWnd(std::optional<std::string> url, std::optional<std::string> webTitle,
                     const std::shared_ptr<RZWebViewKitDelegate>& delegate);
  // Closes a window kit still there and gives a fresh one's page controller.
  std::shared_ptr<RZWebViewController> getWebViewController(std::optional<std::string> url,
                                                            std::optional<std::string> webTitle,
                                                            const std::shared_ptr<RZWebViewKitDelegate>& delegate);

  const std::shared_ptr<RZWebViewKit>& webViewKit() const { return webViewKit_; }
  void setWebViewKit(std::shared_ptr<RZWebViewKit> kit) { webViewKit_ = std::move(kit); }
  const std::optional<std::string>& appId() const { return appId_; }
  void setAppId(std::optional<std::string> appId) { appId_ = std::move(appId); }

 private:
  std::shared_ptr<RZWebViewKit> webViewKit_;
  std::optional<std::string> appId_;
};
