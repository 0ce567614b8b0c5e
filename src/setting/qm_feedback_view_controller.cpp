/*
 * Builds the feedback screen from its nib, wires its back and check bar items through weak
 * references, and sends the trimmed text through the shared service client. The constructor calls
 * registerMembers so the text view outlet is known before the nib loads. commitAction shows the
 * loading animation. Its completion hides the animation and reports the outcome. On success it
 * also disables both bar items and schedules closeAction after kCloseDelay.
 */
#include "src/setting/qm_feedback_view_controller.h"

#include <mutex>

#include "platform/foundation/dispatch.h"
#include "platform/graphics/image.h"
#include "platform/ui/navigation_controller.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/signup/qm_account_screen.h"
#include "src/util/grv_string.h"

NS_DEFINE_CLASS(QMFeedbackViewController, ui::ViewController)

void QMFeedbackViewController::registerMembers() {
  // call_once limits class and outlet registration to one run however many controllers are built.
  // Touching PHTextView's class first makes it known before the nib names it.
  static std::once_flag once;
  std::call_once(once, [] {
    PHTextView::staticClass();
    QMAccountScreen::addOutlet(staticClass(), "setFeedbackTextView:", &QMFeedbackViewController::feedbackTextView_);
  });
}

QMFeedbackViewController::QMFeedbackViewController() : ui::ViewController(kNibName) { registerMembers(); }

std::shared_ptr<QMFeedbackViewController> QMFeedbackViewController::self() {
  return std::static_pointer_cast<QMFeedbackViewController>(shared_from_this());
}

void QMFeedbackViewController::viewDidLoad() {
  // The bar item closures hold only a weak reference, so the controller's own navigation item
  // never keeps the controller alive through them.
  std::weak_ptr<QMFeedbackViewController> weak = self();
  QMAccountScreen::setUpBar(
      *this, kTitle, [weak] { if (auto me = weak.lock()) me->closeAction(); }, "back_icon.png", "返回");
  auto commit = std::make_shared<ui::BarButtonItem>(gfx::Image::imageNamed("check.png"), ui::BarButtonItem::Style::Plain,
                                                    [weak](ui::BarButtonItem&) {
                                                      if (auto me = weak.lock()) me->commitAction();
                                                    });
  commit->setTintColor(gfx::Color::whiteColor());
  commit->setAccessibilityLabel("提交");
  navigationItem()->setRightBarButtonItem(commit);
  auto text = feedbackTextView();
  // Without the outlet the bar items still work, and commitAction then treats the text as empty
  // and refuses.
  if (!text) return;
  text->setPlaceholder(std::string(kPlaceholder));
  // Asked once for glyph 0, the fixed spacing applies to every line of the view.
  text->setLineSpacing(layoutManagerLineSpacingAfterGlyphAtIndex(0, text->bounds()));
  // Focus goes straight to the text, so the keyboard is up as the page opens.
  text->becomeFirstResponder();
}

double QMFeedbackViewController::layoutManagerLineSpacingAfterGlyphAtIndex(size_t, const gfx::Rect&) const { return 5; }

void QMFeedbackViewController::closeAction() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void QMFeedbackViewController::setBarItemsEnabled(bool enabled) {
  // Both items are switched together, so neither back nor a second commit can run during the
  // closing delay.
  for (const auto& item : {navigationItem()->leftBarButtonItem(), navigationItem()->rightBarButtonItem()})
    if (item) item->setEnabled(enabled);
}

void QMFeedbackViewController::commitAction() {
  auto text = feedbackTextView();
  // A missing text view counts as empty. Because of the trim, an input of only spaces and line
  // breaks gets the hint instead of a request.
  const std::string content = GRVString::stringByTrim(text ? text->text() : std::string());
  auto global = QMGlobal::shareInstance();
  if (content.empty()) {
    global->notifyMessage("说点什么吧");
    return;
  }
  global->showLoadingAnimationWithLoadingText(ns::Value("正在提交..."));
  std::weak_ptr<QMFeedbackViewController> weak = self();
  // Only status 0 counts as accepted. The second code and the error are not read.
  QMHTTPManager::defaultManager()->feedbackWithContent(content, [weak](int32_t status, int32_t, const ns::ErrorPtr&) {
    auto global = QMGlobal::shareInstance();
    // The animation is hidden first, even when the screen has already gone.
    global->hideLoadingAnimation();
    if (status != 0) {
      global->notifyMessage("反馈提交失败，请稍后重试");
      return;
    }
    global->notifyMessage("反馈提交成功");
    // The message shows even if the screen was freed. Only the bar items and the delayed close
    // need the controller.
    auto me = weak.lock();
    if (!me) return;
    me->setBarItemsEnabled(false);
    // The delayed close locks the weak reference again, so a screen freed during the delay is not
    // touched.
    ns::dispatch::mainQueue()->after(kCloseDelay, [weak] {
      if (auto me = weak.lock()) me->closeAction();
    });
  });
}
