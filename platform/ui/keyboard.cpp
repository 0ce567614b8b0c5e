/*
 * Keeps the keyboard's visibility and height as file-wide state and turns each change into four
 * notifications. All four carry the same user info: begin and end frames computed against the main
 * screen's bounds, packed as four-number arrays that keyboardFrame reads back.
 */
#include "platform/ui/keyboard.h"

#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/ui/screen.h"

namespace ui {

namespace {
bool gVisible = false;
double gHeight = kKeyboardHeight;

ns::Value frameValue(const gfx::Rect& r) {
  return ns::Array{r.origin.x, r.origin.y, r.size.width, r.size.height};
}

gfx::Rect frameFor(bool up, double height) {
  gfx::Rect screen = Screen::mainScreen()->bounds();
  // When up, the keyboard sits its full height above the screen's bottom edge; when down, its top
  // lies on that edge. For a 480-high screen and height 216, y is 264 up and 480 down.
  double y = up ? screen.size.height - height : screen.size.height;
  return gfx::Rect(0, y, screen.size.width, height);
}

// The four notifications of one move of the keyboard, from begin to end.
void announce(bool showing, const gfx::Rect& begin, const gfx::Rect& end) {
  ns::Dictionary info;
  info.set(UIKeyboardFrameBeginUserInfoKey, frameValue(begin));
  info.set(UIKeyboardFrameEndUserInfoKey, frameValue(end));
  info.set(UIKeyboardAnimationDurationUserInfoKey, kKeyboardAnimationDuration);
  info.set(UIKeyboardAnimationCurveUserInfoKey, int64_t{7});
  auto& center = ns::NotificationCenter::defaultCenter();
  center.postNotificationName(UIKeyboardWillChangeFrameNotification, {}, info);
  center.postNotificationName(showing ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, {}, info);
  center.postNotificationName(UIKeyboardDidChangeFrameNotification, {}, info);
  center.postNotificationName(showing ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, {}, info);
}
}  // namespace

std::optional<gfx::Rect> keyboardFrame(const ns::Dictionary& userInfo, const char* key) {
  ns::Value v = userInfo.get(key);
  const ns::Array* a = v.asArray();
  // Anything other than an array of exactly four numbers reads as nullopt, so a missing key or a
  // stray element never yields a partial frame.
  if (!a || a->size() != 4) return std::nullopt;
  for (const auto& n : *a) {
    if (!n.isNumber()) return std::nullopt;
  }
  return gfx::Rect((*a)[0].doubleValue(), (*a)[1].doubleValue(), (*a)[2].doubleValue(), (*a)[3].doubleValue());
}

bool isKeyboardVisible() { return gVisible; }

double keyboardHeight() { return gHeight; }

void setKeyboardHeight(double height) {
  if (!std::isfinite(height) || height <= 0 || height == gHeight) return;
  // The old frame is taken before the height changes so that the notifications move from it to the
  // new frame. While the keyboard is down, only the height is stored and nothing is posted.
  gfx::Rect before = frameFor(gVisible, gHeight);
  gHeight = height;
  if (gVisible) announce(true, before, frameFor(true, gHeight));
}

gfx::Rect keyboardFrameOnScreen() { return frameFor(gVisible, gHeight); }

namespace detail {

void setKeyboardVisible(bool visible) {
  if (visible == gVisible) return;
  gVisible = visible;
  announce(visible, frameFor(!visible, gHeight), frameFor(visible, gHeight));
}

void forgetKeyboard() {
  gVisible = false;
  gHeight = kKeyboardHeight;
}

}  // namespace detail

}  // namespace ui
