/*
 * Shows a web page, the service agreement, at openURL. The constructor registers the nib outlet
 * before the nib loads, and viewDidLoad sets up the bar, makes the screen its web view's delegate
 * and starts loading.
 */
#include "src/signup/qm_service_view_controller.h"

#include <mutex>

#include "platform/foundation/url_request.h"
#include "platform/ui/navigation_controller.h"
#include "src/signup/qm_account_screen.h"

NS_DEFINE_CLASS(QMServiceViewController, ui::ViewController)

void QMServiceViewController::registerMembers() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::WebView::staticClass();
    QMAccountScreen::addOutlet(staticClass(), "setWebView:", &QMServiceViewController::webView_);
  });
}

QMServiceViewController::QMServiceViewController() : ui::ViewController(kNibName) { registerMembers(); }

void QMServiceViewController::viewDidLoad() {
  // Weak, so the bar's cancel closure, which pops back one step, does not keep the screen alive.
  std::weak_ptr<ui::ViewController> weak = std::static_pointer_cast<ui::ViewController>(shared_from_this());
  QMAccountScreen::setUpBar(*this, kTitle, [weak] {
    if (auto me = weak.lock())
      if (auto navigation = me->navigationController()) navigation->popViewControllerAnimated(true);
  });
  auto web = webView();
  if (!web) return;
  web->setDelegate(std::dynamic_pointer_cast<ui::WebViewDelegate>(shared_from_this()));
  if (openURL_) web->loadRequest(ns::URLRequest(*openURL_));
}
