#include "platform/ui/keyboard.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/screen.h"

namespace ui {

namespace {
bool gVisible = false;

ns::Value frameValue(const gfx::Rect& r) {
  return ns::Array{r.origin.x, r.origin.y, r.size.width, r.size.height};
}
}  // namespace

std::optional<gfx::Rect> keyboardFrame(const ns::Dictionary& userInfo, const char* key) {
  ns::Value v = userInfo.get(key);
  const ns::Array* a = v.asArray();
  if (!a || a->size() != 4) return std::nullopt;
  for (const auto& n : *a) {
    if (!n.isNumber()) return std::nullopt;
  }
  return gfx::Rect((*a)[0].doubleValue(), (*a)[1].doubleValue(), (*a)[2].doubleValue(), (*a)[3].doubleValue());
}

bool isKeyboardVisible() { return gVisible; }

namespace detail {

void setKeyboardVisible(bool visible) {
  if (visible == gVisible) return;
  gVisible = visible;
  gfx::Rect screen = Screen::mainScreen()->bounds();
  gfx::Rect up(0, screen.size.height - kKeyboardHeight, screen.size.width, kKeyboardHeight);
  gfx::Rect down(0, screen.size.height, screen.size.width, kKeyboardHeight);
  ns::Dictionary info;
  info.set(UIKeyboardFrameBeginUserInfoKey, frameValue(visible ? down : up));
  info.set(UIKeyboardFrameEndUserInfoKey, frameValue(visible ? up : down));
  info.set(UIKeyboardAnimationDurationUserInfoKey, kKeyboardAnimationDuration);
  info.set(UIKeyboardAnimationCurveUserInfoKey, int64_t{7});
  auto& center = ns::NotificationCenter::defaultCenter();
  center.postNotificationName(visible ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, {}, info);
  center.postNotificationName(visible ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, {}, info);
}

void forgetKeyboard() { gVisible = false; }

}  // namespace detail

}  // namespace ui
