// The on-screen keyboard as the application sees it: shown while a text input is first
// responder, announced by the platform's notifications, whose user info carries the keyboard's
// frames, the animation duration and curve.
//
// Headless: the keyboard sits at the bottom of the main screen, 216 points high unless a test
// picks another height (184 for the short English keyboard, 252 with the Chinese candidate bar).
// Showing posts will-change-frame, will-show, did-change-frame, did-show; hiding posts
// will-change-frame, will-hide, did-change-frame, did-hide; a new height while shown posts the
// showing four again, from the old frame to the new. Threads: main thread only.
#pragma once

#include <optional>

#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"

namespace ui {

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";

// User info keys; the frames are arrays of four numbers (x, y, width, height), read with
// keyboardFrame().
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

inline constexpr double kKeyboardHeight = 216;
inline constexpr double kKeyboardAnimationDuration = 0.25;

// A frame stored in user info under key, or nullopt when absent or malformed.
std::optional<gfx::Rect> keyboardFrame(const ns::Dictionary& userInfo, const char* key);

// Whether the keyboard is up.
bool isKeyboardVisible();

// The height the keyboard comes up with (kKeyboardHeight until a test sets another).
double keyboardHeight();
// A height that is not a positive finite number is ignored. While the keyboard is up, it
// changes size at once and announces the change.
void setKeyboardHeight(double height);
// Where the keyboard is now: on screen while up, just below the screen while down.
gfx::Rect keyboardFrameOnScreen();

namespace detail {
// Posts the show or hide notifications when the keyboard's visibility changes.
void setKeyboardVisible(bool visible);
// Down and back to the default height, without notifications (tests).
void forgetKeyboard();
}  // namespace detail

}  // namespace ui
