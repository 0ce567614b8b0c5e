// QMServiceViewController: the service agreement, a web page loaded from openURL. Pushed by the
// agreement link of the number step. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/url.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"

class QMServiceViewController : public ui::ViewController, public ui::WebViewDelegate {
  NS_DECLARE_CLASS(QMServiceViewController)

 public:
  static constexpr const char* kNibName = "QMServiceViewController";
  static constexpr const char* kTitle = "Quillmere软件许可及服务协议";

  QMServiceViewController();

  const std::optional<ns::URL>& openURL() const { return openURL_; }
  void setOpenURL(std::optional<ns::URL> url) { openURL_ = std::move(url); }
  std::shared_ptr<ui::WebView> webView() const { return webView_.lock(); }

  void viewDidLoad() override;

 private:
  static void registerMembers();

  std::optional<ns::URL> openURL_;
  std::weak_ptr<ui::WebView> webView_;
};
