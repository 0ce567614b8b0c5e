// The on-screen keyboard as the application sees it: shown while a text input is first
// responder, announced by the platform's notifications, whose user info carries the keyboard's
// frames, the animation duration and curve.
//
// Headless: the keyboard is 216 points high at the bottom of the main screen. Threads: main
// thread only.
#pragma once

#include <optional>

#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"

namespace ui {

inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";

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

namespace detail {
// Posts the show or hide notifications when the keyboard's visibility changes.
void setKeyboardVisible(bool visible);
// Down, without notifications (tests).
void forgetKeyboard();
}  // namespace detail

}  // namespace ui
