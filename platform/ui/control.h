// ui::Control: a view that sends actions to targets when events happen to it (touch up inside,
// value changed, editing events), with the enabled, selected and highlighted states.
//
// Actions are blocks registered with an owner (the target) for a mask of events; they run in the
// order added. A touch that ends inside an enabled control sends touch-up-inside. Ownership: the
// control holds the blocks; targets are identities only, never called through. Threads: main
// thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

// The platform's control events (a mask).
enum ControlEvents : unsigned {
  UIControlEventTouchDown = 1 << 0,
  UIControlEventTouchDownRepeat = 1 << 1,
  UIControlEventTouchDragInside = 1 << 2,
  UIControlEventTouchDragOutside = 1 << 3,
  UIControlEventTouchDragEnter = 1 << 4,
  UIControlEventTouchDragExit = 1 << 5,
  UIControlEventTouchUpInside = 1 << 6,
  UIControlEventTouchUpOutside = 1 << 7,
  UIControlEventTouchCancel = 1 << 8,
  UIControlEventValueChanged = 1 << 12,
  UIControlEventEditingDidBegin = 1 << 16,
  UIControlEventEditingChanged = 1 << 17,
  UIControlEventEditingDidEnd = 1 << 18,
  UIControlEventEditingDidEndOnExit = 1 << 19,
  UIControlEventAllTouchEvents = 0x0FFF,
  UIControlEventAllEditingEvents = 0x000F0000,
  UIControlEventAllEvents = 0xFFFFFFFF,
};

// The platform's control states (a mask; Normal is 0).
enum ControlState : unsigned {
  UIControlStateNormal = 0,
  UIControlStateHighlighted = 1 << 0,
  UIControlStateDisabled = 1 << 1,
  UIControlStateSelected = 1 << 2,
};

class Control : public View {
  NS_DECLARE_CLASS(Control)
 public:
  using Action = std::function<void(Control& sender)>;

  Control() = default;
  explicit Control(const gfx::Rect& frame) : View(frame) {}

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // The mask of the three states.
  unsigned state() const;

  // target identifies the registration for removeTarget (may be null).
  void addTarget(const void* target, Action action, unsigned events);
  // Removes target's actions for events; a null target removes everyone's.
  void removeTarget(const void* target, unsigned events);
  // The events some action listens to.
  unsigned allControlEvents() const;
  // Runs the actions registered for any of events, in the order added (even when disabled, as
  // the platform does).
  void sendActionsForControlEvents(unsigned events);

  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;

 protected:
  // A touch ended inside the enabled control; sends touch-up-inside by default.
  virtual void touchUpInside(const Touch& touch);

 private:
  struct Registration {
    const void* target;
    Action action;
    unsigned events;
    uint64_t id;
  };
  std::vector<Registration> registrations_;
  uint64_t nextId_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui
