// ui::Responder: the base of everything that takes part in event handling: views, controllers,
// windows and the application. Touches not handled go up the responder chain (nextResponder);
// one responder at a time is first responder (the one text goes to).
//
// Ownership: held by shared_ptr; the first responder is remembered weakly. Threads: main thread
// only. Failure: becoming first responder answers false when the responder refuses or the
// current one won't resign; nothing changes then.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/touch.h"

namespace ui {

class Responder : public ns::Object {
  NS_DECLARE_CLASS(Responder)
 public:
  ~Responder() override;

  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Resigns the current first responder first; false (and no change) when this responder can't
  // become first responder or the current one refuses to resign.
  virtual bool becomeFirstResponder();
  // True when this responder is not (or no longer) first responder.
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  static std::shared_ptr<Responder> currentFirstResponder();

  // Text inputs bring up the keyboard while first responder.
  virtual bool isTextInput() const { return false; }

  // By default passed to the next responder.
  virtual void touchesBegan(const std::vector<Touch>& touches);
  virtual void touchesMoved(const std::vector<Touch>& touches);
  virtual void touchesEnded(const std::vector<Touch>& touches);
  virtual void touchesCancelled(const std::vector<Touch>& touches);

  // Forgets the first responder and the keyboard state (tests).
  static void resetForTesting();
};

}  // namespace ui
