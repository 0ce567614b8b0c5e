// What the account screens share: the navigation bar every one of them but the welcome screen
// shows, the stretchable background of their main buttons, the way they leave once the user is
// signed in, and the registration of their nib outlets and actions.
//
// Main thread only, like the screens. Failure: finish without a flow does nothing, and a flow
// that no navigation controller presented is only dismissed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"

namespace QMAccountScreen {

inline constexpr const char* kSignUpTitle = "使用手机号码注册";
inline constexpr const char* kResetTitle = "忘记密码";

// The left item (done style, white; "cancel_button.png" known as "取消" unless another picture
// and name are given) calling cancel, and the title: a label in the system font of 18 points,
// white, centred, sized to fit. The settings pages share it.
void setUpBar(ui::ViewController& screen, const std::string& title, std::function<void()> cancel,
              const char* leftImage = "cancel_button.png", const char* leftName = "取消");
// The stretchable "button_background.png" behind a main button.
void setMainBackground(ui::Button* button);
// The text of a field less blanks and line breaks at both ends.
std::string trimmed(const std::string& text);
// Leaves the account flow (the navigation controller the account screens are on) with the home page on top: the flow's own stack back to its
// root (popAnimated), the presenting root navigation controller back to its root (popAnimated)
// with its bar shown, and the flow's navigation controller dismissed, animated.
void finish(const std::shared_ptr<ui::NavigationController>& flow, bool popAnimated);

// Nib connections: "setName:" fills a weak outlet, "name:" runs an action.
template <class Screen, class View>
void addOutlet(const ns::Class& cls, const std::string& selector, std::weak_ptr<View> Screen::*field) {
  cls.addMethod(selector, [field](ns::Object& self, const ns::Array& arguments) {
    static_cast<Screen&>(self).*field = arguments.empty() ? nullptr : arguments.at(0).objectAs<View>();
    return ns::Value();
  });
}
template <class Screen>
void addAction(const ns::Class& cls, const std::string& selector, void (Screen::*action)()) {
  cls.addMethod(selector, [action](ns::Object& self, const ns::Array&) {
    (static_cast<Screen&>(self).*action)();
    return ns::Value();
  });
}

}  // namespace QMAccountScreen
