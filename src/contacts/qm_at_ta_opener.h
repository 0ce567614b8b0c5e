// QMAtTAOpener: how a reader gets from a secret to the "@Ta" picker, the same from the feed card
// and from the detail sheet. The first use ever explains "@Ta" in an alert whose delegate is the
// opener, and stops there; the opener carries on with presentContactPicker when that alert's
// button (index 0) is pressed. Every later use goes straight to presentContactPicker.
//
// presentContactPicker asks for the address book (QMGlobal::isAllowedToGetContacts) and either
// presents the picker for the secret, in a navigation controller of its own, from presenter, or
// explains in an alert that access was refused and opens nothing.
//
// The explanation is shown once per installation: the flag under kAtTATipKey is set for ever
// before the alert shows. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/alert_view.h"
#include "platform/ui/view_controller.h"

namespace QMAtTAOpener {

inline constexpr const char* kTipTitle = "@Ta功能";
inline constexpr const char* kTipMessage =
    "让你以匿名的方式，提醒通讯录好友查看该条秘密，被@的好友会收到一条提醒，但不知道具体是谁提醒的。";
inline constexpr const char* kDeniedTitle = "访问通讯录失败";
inline constexpr const char* kDeniedMessage =
    "@Ta功能需要访问您的通讯录，请前往设置>隐私>通讯录对【Quillmere】进行授权。";
inline constexpr const char* kButtonTitle = "知道了";
// The only button of the explanation: the one the opener continues on.
inline constexpr int64_t kContinueButtonIndex = 0;

// The opener's "@Ta" action for the secret (its id and text).
void showContactPicker(const std::shared_ptr<ui::AlertViewDelegate>& opener,
                       const std::shared_ptr<ui::ViewController>& presenter, int64_t secretID,
                       const std::string& content);

// The address-book check, then the picker presented by presenter (or the refusal's alert).
void presentContactPicker(const std::shared_ptr<ui::ViewController>& presenter, int64_t secretID,
                          const std::string& content);

}  // namespace QMAtTAOpener
