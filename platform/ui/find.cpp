/*
 * Searches a window's view tree for the front-most visible view that matches a predicate, and
 * reports it with the centre of its bounds in window coordinates. find builds the predicate from
 * shown text or accessibility label, findTag from a tag. tapFound passes the found centre to the
 * window's tap. A null window argument means the application's key window.
 */
#include "platform/ui/find.h"

#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

std::shared_ptr<Window> windowOr(const std::shared_ptr<Window>& window) {
  return window ? window : Application::sharedApplication()->keyWindow();
}

ViewPtr search(const ViewPtr& view, const gfx::Rect& screen, const std::function<bool(const View&)>& matches) {
  // A hidden view, or one with alpha below 0.01, stops the search for its whole subtree, so
  // nothing inside it can match.
  if (view->isHidden() || view->alpha() < 0.01) return nullptr;
  // A view counts as visible when its bounds, converted to window coordinates (nullptr target),
  // intersect the window's bounds, which are passed in as screen.
  auto visible = [&](const View& v) { return v.convertRectToView(v.bounds(), nullptr).intersects(screen); };
  const auto& subs = view->subviews();
  // Walking backwards visits later siblings first, since they lie in front. The first subtree that
  // yields a match ends the loop.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    if (auto found = search(*it, screen, matches)) {
      // A view that shows the same text as what it holds (a button and its title label) is
      // what a person taps.
      return matches(*view) && visible(*view) ? view : found;
    }
  }
  // With no matching subview, the view itself is the result only if it matches and is visible.
  return matches(*view) && visible(*view) ? view : nullptr;
}

std::optional<FoundView> findWhere(const std::shared_ptr<Window>& given, const std::function<bool(const View&)>& matches) {
  auto window = windowOr(given);
  if (!window) return std::nullopt;
  ViewPtr view = search(window, window->bounds(), matches);
  if (!view) return std::nullopt;
  gfx::Rect b = view->bounds();
  // For bounds {0, 0, 100, 40} the centre (50, 20) is converted into window coordinates.
  return FoundView{view, view->convertPointToView(gfx::Point{b.midX(), b.midY()}, nullptr)};
}

}  // namespace

std::optional<FoundView> find(const std::string& text, const std::shared_ptr<Window>& window) {
  // Empty text is refused up front; otherwise every view with no text and no label would match it.
  if (text.empty()) return std::nullopt;
  return findWhere(window, [&](const View& v) { return v.outlineText() == text || v.accessibilityLabel() == text; });
}

std::optional<FoundView> findTag(int64_t tag, const std::shared_ptr<Window>& window) {
  return findWhere(window, [&](const View& v) { return v.tag() == tag; });
}

ViewPtr tapFound(const std::string& text, const std::shared_ptr<Window>& window) {
  auto found = find(text, window);
  // The window is resolved again because find received the argument, which may be null, and not
  // the resolved window.
  auto target = windowOr(window);
  if (!found || !target) return nullptr;
  target->tap(found->center);
  return found->view;
}

}  // namespace ui
