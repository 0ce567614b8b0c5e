/*
 * Keeps the single first responder in a weak pointer and shows the keyboard exactly while that
 * responder is a text input. becomeFirstResponder first asks the current holder to resign, with a
 * flag set so the keyboard is not hidden in between. Unhandled touches climb the chain through
 * nextResponder.
 */
#include "platform/ui/responder.h"

#include "platform/ui/keyboard.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(Responder, ns::Object, "UIResponder")

namespace {
// Weak, so a destroyed responder stops being first responder without ever resigning.
std::weak_ptr<Responder> gFirstResponder;
// Set while one text input hands over to another, so the keyboard stays up between them.
bool gSwitching = false;

void updateKeyboard() {
  // Skipped during a handover; becomeFirstResponder calls it once the outcome is known.
  if (gSwitching) return;
  auto current = gFirstResponder.lock();
  detail::setKeyboardVisible(current && current->isTextInput());
}
}  // namespace

Responder::~Responder() = default;

std::shared_ptr<Responder> Responder::currentFirstResponder() { return gFirstResponder.lock(); }

bool Responder::isFirstResponder() const { return gFirstResponder.lock().get() == this; }

bool Responder::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  if (auto current = gFirstResponder.lock()) {
    gSwitching = true;
    bool resigned = current->resignFirstResponder();
    gSwitching = false;
    // A resign may answer true yet leave the old responder in place, since overrides can do so;
    // that counts as refusal, and the keyboard follows the unchanged holder.
    if (!resigned || gFirstResponder.lock() == current) {
      updateKeyboard();
      return false;
    }
  }
  // Needs this responder to be held by a shared_ptr.
  gFirstResponder = std::static_pointer_cast<Responder>(shared_from_this());
  updateKeyboard();
  return true;
}

bool Responder::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!canResignFirstResponder()) return false;
  gFirstResponder.reset();
  updateKeyboard();
  return true;
}

void Responder::touchesBegan(const std::vector<Touch>& touches) {
  if (auto next = nextResponder()) next->touchesBegan(touches);
}
void Responder::touchesMoved(const std::vector<Touch>& touches) {
  if (auto next = nextResponder()) next->touchesMoved(touches);
}
void Responder::touchesEnded(const std::vector<Touch>& touches) {
  if (auto next = nextResponder()) next->touchesEnded(touches);
}
void Responder::touchesCancelled(const std::vector<Touch>& touches) {
  if (auto next = nextResponder()) next->touchesCancelled(touches);
}

void Responder::resetForTesting() {
  gFirstResponder.reset();
  gSwitching = false;
  detail::forgetKeyboard();
}

}  // namespace ui
