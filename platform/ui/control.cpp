/*
 * Holds the three state flags and an ordered list of action registrations. Touches set and clear
 * the highlight and send the touch events; sendActionsForControlEvents runs matching registrations
 * in insertion order. Each registration carries a unique id, so during one dispatch an action
 * removed or narrowed by an earlier action is skipped.
 */
#include "platform/ui/control.h"

#include <algorithm>

namespace ui {

NS_DEFINE_CLASS_NAMED(Control, View, "UIControl")

void Control::setEnabled(bool enabled) {
  // The setters return early when nothing changes, so they request no redundant layout.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  setNeedsLayout();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  setNeedsLayout();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  setNeedsLayout();
}

unsigned Control::state() const {
  // For example, highlighted and selected gives 1|4 = 5, and disabled alone gives 2.
  unsigned s = UIControlStateNormal;
  if (highlighted_) s |= UIControlStateHighlighted;
  if (!enabled_) s |= UIControlStateDisabled;
  if (selected_) s |= UIControlStateSelected;
  return s;
}

void Control::addTarget(const void* target, Action action, unsigned events) {
  // A null action or an empty mask registers nothing.
  if (!action || events == 0) return;
  registrations_.push_back({target, std::move(action), events, nextId_++});
}

void Control::removeTarget(const void* target, unsigned events) {
  // Clears only the given bits; a registration keeps its other events and is dropped once its mask
  // is empty.
  for (auto& r : registrations_) {
    if (!target || r.target == target) r.events &= ~events;
  }
  registrations_.erase(
      std::remove_if(registrations_.begin(), registrations_.end(), [](const auto& r) { return r.events == 0; }),
      registrations_.end());
}

unsigned Control::allControlEvents() const {
  unsigned all = 0;
  for (const auto& r : registrations_) all |= r.events;
  return all;
}

void Control::sendActionsForControlEvents(unsigned events) {
  // Keeps the control alive while actions run.
  auto keep = shared_from_this();
  // Actions may add or remove registrations: run what was there when the event came.
  auto snapshot = registrations_;
  for (auto& r : snapshot) {
    if (!(r.events & events)) continue;
    // Checks against the live list by id, so it sees changes made by earlier actions in this
    // dispatch.
    bool stillThere = std::any_of(registrations_.begin(), registrations_.end(),
                                  [&](const auto& now) { return now.id == r.id && (now.events & events); });
    if (stillThere) r.action(*this);
  }
}

void Control::touchesBegan(const std::vector<Touch>& touches) {
  if (!enabled_ || touches.empty()) return;
  setHighlighted(true);
  sendActionsForControlEvents(UIControlEventTouchDown);
}

void Control::touchesEnded(const std::vector<Touch>& touches) {
  if (!enabled_ || touches.empty()) return;
  setHighlighted(false);
  const Touch& touch = touches.front();
  // Only the first touch decides between inside and outside.
  if (pointInside(touch.locationInView(this))) {
    touchUpInside(touch);
  } else {
    sendActionsForControlEvents(UIControlEventTouchUpOutside);
  }
}

// Unlike touchesBegan and touchesEnded, this sends the cancel even for an empty touch list.
void Control::touchesCancelled(const std::vector<Touch>& /*touches*/) {
  if (!enabled_) return;
  setHighlighted(false);
  sendActionsForControlEvents(UIControlEventTouchCancel);
}

void Control::touchUpInside(const Touch&) { sendActionsForControlEvents(UIControlEventTouchUpInside); }

}  // namespace ui
