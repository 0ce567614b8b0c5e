/*
 * Extends PGProgressHUD so the HUD moves out of the keyboard's way. showHUDAddedTo raises the HUD
 * and, when the host view holds a text input, registers an observer for the keyboard-will-show
 * notification under the HUD's raw pointer. keyboardWillShow then re-centres the HUD and moves it
 * into the last window. hide, the destructor and keyboardWillShow itself each remove that
 * observer.
 */
#include "src/uikit/grv_progress_hud.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "src/uikit/grv_view.h"

NS_DEFINE_CLASS(GRVProgressHUD, PGProgressHUD)

std::shared_ptr<GRVProgressHUD> GRVProgressHUD::initWithFrame(const gfx::Rect& frame) {
  return make<GRVProgressHUD>(frame);
}

std::shared_ptr<GRVProgressHUD> GRVProgressHUD::showHUDAddedTo(const ui::ViewPtr& view, bool animated) {
  auto hud = initWithFrame(frameCovering(view));
  addAndShow(hud, view, animated);
  // With a window or a null view as host, the HUD keeps the base class's placement and never
  // listens for the keyboard.
  if (!view || dynamic_cast<ui::Window*>(view.get())) return hud;
  hud->setYOffset(kRaisedYOffset);
  bool holdsTextInput = GRVView::subviewWithClass(*view, ui::TextField::staticClass(), true) ||
                        GRVView::subviewWithClass(*view, ui::TextView::staticClass(), true);
  if (holdsTextInput) {
    // The observer and its block use the raw pointer, so the notification centre does not keep the
    // HUD alive. The destructor removes the observer before that pointer can dangle.
    GRVProgressHUD* raw = hud.get();
    ns::NotificationCenter::defaultCenter().addObserver(raw, ui::UIKeyboardWillShowNotification, nullptr,
                                                        [raw](const ns::Notification&) { raw->keyboardWillShow(); });
    hud->listeningForKeyboard_ = true;
  }
  return hud;
}

GRVProgressHUD::~GRVProgressHUD() { stopListeningForKeyboard(); }

void GRVProgressHUD::stopListeningForKeyboard() {
  ns::NotificationCenter::defaultCenter().removeObserver(this, ui::UIKeyboardWillShowNotification);
  listeningForKeyboard_ = false;
}

void GRVProgressHUD::keyboardWillShow() {
  // A HUD that is already in a window returns here and does not stop listening.
  if (dynamic_cast<ui::Window*>(superview().get())) return;
  setYOffset(0);
  stopListeningForKeyboard();
  auto windows = ui::Application::sharedApplication()->windows();
  if (windows.empty()) return;
  // shared_from_this needs the HUD to be owned by a shared_ptr, which make gives it.
  windows.back()->addSubview(std::static_pointer_cast<GRVProgressHUD>(shared_from_this()));
}

void GRVProgressHUD::hide(bool animated) {
  // Listening stops before the hide, so a keyboard that appears during the hide animation cannot
  // move the HUD into a window.
  stopListeningForKeyboard();
  PGProgressHUD::hide(animated);
}
