/*
 * Shows the FAQ page of the current server host in a web view, with a back item that pops the
 * screen. The constructor registers the web view outlet before the nib loads. viewDidLoad then
 * builds the address from the host's share-site base followed by kPagePath.
 */
#include "src/setting/qm_question_view_controller.h"

#include <mutex>

#include "platform/foundation/url_request.h"
#include "platform/ui/navigation_controller.h"
#include "src/global/qm_server_hosts.h"
#include "src/signup/qm_account_screen.h"

NS_DEFINE_CLASS(QMQuestionViewController, ui::ViewController)

void QMQuestionViewController::registerMembers() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::WebView::staticClass();
    QMAccountScreen::addOutlet(staticClass(), "setFaqWebView:", &QMQuestionViewController::faqWebView_);
  });
}

QMQuestionViewController::QMQuestionViewController() : ui::ViewController(kNibName) { registerMembers(); }

void QMQuestionViewController::viewDidLoad() {
  std::weak_ptr<QMQuestionViewController> weak = std::static_pointer_cast<QMQuestionViewController>(shared_from_this());
  QMAccountScreen::setUpBar(*this, kTitle, [weak] {
    if (auto me = weak.lock()) me->closeAction();
  });
  auto web = faqWebView();
  if (!web) return;
  // An address that does not parse loads nothing, and the web view stays blank.
  if (auto url = ns::URL::URLWithString(QMServerHosts::current().shareSiteBase + kPagePath))
    web->loadRequest(ns::URLRequest(*url));
}

void QMQuestionViewController::closeAction() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
