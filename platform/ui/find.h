// Finding on screen: the view a person would tap "by label": the front-most visible view whose
// shown text (outlineText: a label's or button's title, a field's text or placeholder, a bar
// item's title), accessibility label or tag matches, anywhere in a window: the navigation bar
// and its items (picture items by their accessibility label), a shown alert's or action sheet's
// buttons and the views below. What the application host's script and the screens' tests tap.
//
// Front-most first: later siblings before earlier ones, a view's subviews before the view; of a
// view and a subview that both match, the outer one (a button rather than its title label).
// Hidden and nearly transparent views (and what they hold) are passed over, and so are views
// that lie wholly outside the window. Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/view.h"

namespace ui {

struct FoundView {
  ViewPtr view;
  // The centre of its bounds, in the window's coordinates.
  gfx::Point center;
};

// In window (the key window when nullptr).
std::optional<FoundView> find(const std::string& text, const std::shared_ptr<Window>& window = nullptr);
std::optional<FoundView> findTag(int64_t tag, const std::shared_ptr<Window>& window = nullptr);

// Finds and taps it through the window; the view found, or nullptr when nothing matched.
ViewPtr tapFound(const std::string& text, const std::shared_ptr<Window>& window = nullptr);

}  // namespace ui
