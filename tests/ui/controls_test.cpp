/*
 * Tests controls and text input through window taps and the responder system. It covers
 * target-action dispatch, per-state button values, size-to-fit measurement, text field and text
 * view editing with delegate vetoes and notifications, keyboard show and hide notifications, the
 * page control, the refresh control and the activity indicator. The fixture resets the responder
 * state before and after each test, so the first responder and the keyboard state never carry from
 * one test to another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/label.h"
#include "platform/ui/page_control.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

class Controls : public qmtest::MainLoopTest {
 protected:
  Controls() { ui::Responder::resetForTesting(); }
  ~Controls() override { ui::Responder::resetForTesting(); }
};

TEST_F(Controls, TapThroughTheWindowSendsTouchUpInsideToTheButtonsTargets) {
  auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  auto button = std::make_shared<ui::Button>(Rect(10, 10, 100, 40));
  window->addSubview(button);
  // A new window starts hidden, so tap returns null. Once the window is shown, tap returns the
  // view that took the touch and sends TouchDown before TouchUpInside, and the button ends up not
  // highlighted.
  EXPECT_EQ(nullptr, window->tap(gfx::Point{20, 20})) << "a hidden window takes no touches";
  window->setHidden(false);
  std::vector<std::string> calls;
  int owner = 0;
  button->addTarget(&owner, [&](ui::Control&) { calls.push_back("up"); }, ui::UIControlEventTouchUpInside);
  button->addTarget(nullptr, [&](ui::Control&) { calls.push_back("down"); }, ui::UIControlEventTouchDown);
  EXPECT_EQ(button, window->tap(gfx::Point{20, 20}));
  EXPECT_EQ((std::vector<std::string>{"down", "up"}), calls);
  EXPECT_FALSE(button->isHighlighted());

  // A disabled button is still hit but sends no actions. removeTarget with the owner and the event
  // drops only the up action, so TouchDown is the only event left registered.
  button->setEnabled(false);
  window->tap(gfx::Point{20, 20});
  EXPECT_EQ(2u, calls.size()) << "a disabled button takes taps without acting";
  button->setEnabled(true);
  button->removeTarget(&owner, ui::UIControlEventTouchUpInside);
  button->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  EXPECT_EQ(2u, calls.size());
  EXPECT_EQ(ui::UIControlEventTouchDown, button->allControlEvents());
}

TEST_F(Controls, ButtonValuesFallBackToTheNormalState) {
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  auto normal = std::make_shared<gfx::Image>(gfx::Size{20, 20}, 2, "like.png");
  auto pressed = std::make_shared<gfx::Image>(gfx::Size{20, 20}, 2, "like_pressed.png");
  button->setTitle("赞", ui::UIControlStateNormal);
  button->setImage(normal, ui::UIControlStateNormal);
  button->setImage(pressed, ui::UIControlStateSelected);
  button->setTitleColor(gfx::Color::redColor(), ui::UIControlStateSelected);
  // A state with no value of its own falls back to the normal state's value. Highlighted plus
  // selected uses the selected image.
  EXPECT_EQ(normal, button->currentImage());
  button->setSelected(true);
  EXPECT_EQ(pressed, button->currentImage());
  EXPECT_EQ("赞", button->currentTitle()) << "no selected title: the normal one";
  EXPECT_EQ(gfx::Color::redColor(), button->currentTitleColor());
  button->setHighlighted(true);
  EXPECT_EQ(pressed, button->currentImage()) << "highlighted while selected shows the selected image";
  EXPECT_EQ("赞", button->titleLabel()->text());
}

TEST_F(Controls, SizeToFitMeasuresTitleImageAndInsets) {
  auto button = std::make_shared<ui::Button>(Rect(5, 6, 1, 1));
  button->setTitle("知道了", ui::UIControlStateNormal);  // 3 wide characters at 15 points
  button->setImage(std::make_shared<gfx::Image>(gfx::Size{10, 30}), ui::UIControlStateNormal);
  button->setContentEdgeInsets({2, 4, 2, 4});
  button->sizeToFit();
  // The title is 3 characters × 15 = 45 wide, beside a 10-wide image, plus 4 + 4 of side insets:
  // 63 wide. The image's 30 is the taller content, plus 2 + 2 of insets: 34 high. The origin (5,
  // 6) is kept.
  EXPECT_EQ(Rect(5, 6, 10 + 45 + 8, 30 + 4), button->frame());

  auto label = std::make_shared<ui::Label>(Rect(0, 0, 100, 10));
  label->setFont(ui::Font::systemFontOfSize(10));
  label->setText("一二三四五六");
  label->sizeToFit();
  // Six characters at 10 points give 60 × 12 on one line. With unlimited lines and a width of 25,
  // two characters fit per line (20 wide), and three lines of 12 make 36 high.
  EXPECT_EQ((gfx::Size{60, 12}), label->frame().size) << "one line by default";
  label->setNumberOfLines(0);
  EXPECT_EQ((gfx::Size{20, 36}), label->sizeThatFits({25, 0})) << "wrapped to the width";
}

class FieldDelegate : public ui::TextFieldDelegate {
 public:
  bool textFieldShouldBeginEditing(ui::TextField&) override { return allowBegin; }
  void textFieldDidBeginEditing(ui::TextField&) override { events.push_back("begin"); }
  void textFieldDidEndEditing(ui::TextField&) override { events.push_back("end"); }
  bool textField(ui::TextField& field, ns::utf16::Range range, const std::string& replacement) override {
    // At most 11 characters, as a phone-number field does.
    return ns::utf16::length(field.text()) - range.length + ns::utf16::length(replacement) <= 11;
  }
  // Return gives up first responder, which ends editing and so logs "end".
  bool textFieldShouldReturn(ui::TextField& field) override {
    field.resignFirstResponder();
    return true;
  }
  bool allowBegin = true;
  std::vector<std::string> events;
};

TEST_F(Controls, TextFieldAsksItsDelegateAndAnnouncesChanges) {
  auto field = std::make_shared<ui::TextField>(Rect(0, 0, 200, 30));
  auto delegate = std::make_shared<FieldDelegate>();
  field->setDelegate(delegate);
  int changes = 0;
  ns::NotificationCenter::defaultCenter().addObserverForName(ui::UITextFieldTextDidChangeNotification, field,
                                                             [&](const ns::Notification&) { ++changes; });
  std::vector<std::string> keyboard;
  for (const char* name : {ui::UIKeyboardWillShowNotification, ui::UIKeyboardWillHideNotification}) {
    ns::NotificationCenter::defaultCenter().addObserverForName(name, nullptr, [&, name](const ns::Notification& n) {
      keyboard.push_back(name);
      // Each keyboard notification must carry an end frame in its user info.
      EXPECT_TRUE(ui::keyboardFrame(n.userInfo, ui::UIKeyboardFrameEndUserInfoKey));
    });
  }

  // When the delegate refuses, becomeFirstResponder fails and no keyboard notification is posted.
  delegate->allowBegin = false;
  EXPECT_FALSE(field->becomeFirstResponder());
  EXPECT_TRUE(keyboard.empty());
  delegate->allowBegin = true;
  EXPECT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(field->isEditing());
  EXPECT_TRUE(ui::isKeyboardVisible());

  EXPECT_TRUE(field->insertText("1381234567"));
  EXPECT_TRUE(field->insertText("8"));
  EXPECT_FALSE(field->insertText("9")) << "the delegate refuses a twelfth digit";
  EXPECT_EQ("13812345678", field->text());
  EXPECT_TRUE(field->deleteBackward());
  EXPECT_EQ("1381234567", field->text());
  // Two accepted inserts and one delete make 3 change notifications. The refused insert posts
  // none.
  EXPECT_EQ(3, changes);
  field->setText("set by code");
  EXPECT_EQ(3, changes) << "setting text is not typing";

  EXPECT_TRUE(field->pressReturn());
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ((std::vector<std::string>{"begin", "end"}), delegate->events);
  EXPECT_EQ((std::vector<std::string>{ui::UIKeyboardWillShowNotification, ui::UIKeyboardWillHideNotification}),
            keyboard);
}

TEST_F(Controls, ATappedTextFieldTakesTheTyping) {
  auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  window->setHidden(false);
  auto field = std::make_shared<ui::TextField>(Rect(10, 10, 200, 30));
  window->addSubview(field);
  // Tapping an enabled field makes it the first responder and the focused text input, so typing
  // goes to it. Once the field is disabled, a tap no longer gives it focus.
  EXPECT_EQ(field, window->tap(gfx::Point{20, 20}));
  EXPECT_TRUE(field->isFirstResponder());
  ASSERT_EQ(ui::TextInput::focused(), field.get());
  ui::TextInput::focused()->insertText("13800138000");
  EXPECT_EQ(field->text(), "13800138000");
  field->setEnabled(false);
  field->resignFirstResponder();
  window->tap(gfx::Point{20, 20});
  EXPECT_FALSE(field->isFirstResponder()) << "a disabled field takes no focus";
}

TEST_F(Controls, KeyboardStaysUpWhenFocusMovesBetweenTextInputs) {
  auto field = std::make_shared<ui::TextField>(Rect());
  auto text = std::make_shared<ui::TextView>(Rect());
  int shows = 0, hides = 0;
  ns::NotificationCenter::defaultCenter().addObserverForName(ui::UIKeyboardWillShowNotification, nullptr,
                                                             [&](const ns::Notification&) { ++shows; });
  ns::NotificationCenter::defaultCenter().addObserverForName(ui::UIKeyboardWillHideNotification, nullptr,
                                                             [&](const ns::Notification&) { ++hides; });
  // Focus moves from the field to the text view with one show and no hide in between.
  field->becomeFirstResponder();
  text->becomeFirstResponder();
  EXPECT_TRUE(text->isFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(1, shows);
  EXPECT_EQ(0, hides);
  text->setEditable(false);  // no longer a text input: gives up the keyboard
  EXPECT_EQ(1, hides);
}

TEST_F(Controls, TextViewReplacesTheSelectionAndNeverSplitsASurrogatePair) {
  auto text = std::make_shared<ui::TextView>(Rect(0, 0, 100, 100));
  text->setText("ab😀");
  // "ab😀" is 4 UTF-16 units, because the emoji is a surrogate pair, and the caret starts at the
  // end, 4. deleteBackward removes both units.
  EXPECT_EQ((ns::utf16::Range{4, 0}), text->selectedRange());
  EXPECT_TRUE(text->deleteBackward());
  EXPECT_EQ("ab", text->text()) << "the whole emoji goes";
  text->setSelectedRange({0, 1});
  // The range {0,1} covers "a", so two characters replace it. Then {99,5} is clamped to the end of
  // the 3-unit text.
  EXPECT_TRUE(text->insertText("秘密"));
  EXPECT_EQ("秘密b", text->text());
  text->setSelectedRange({99, 5});
  EXPECT_EQ((ns::utf16::Range{3, 0}), text->selectedRange()) << "clamped to the text";
  text->setEditable(false);
  EXPECT_FALSE(text->insertText("x"));
}

TEST_F(Controls, PageRefreshAndActivityKeepTheirState) {
  auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  window->setHidden(false);
  auto pages = std::make_shared<ui::PageControl>(Rect(0, 0, 100, 37));
  window->addSubview(pages);
  pages->setNumberOfPages(3);
  int changed = 0;
  pages->addTarget(nullptr, [&](ui::Control&) { ++changed; }, ui::UIControlEventValueChanged);
  // Three taps at x=90 move from page 0 to page 1 and then 2. The third tap, on the last of 3
  // pages, changes nothing, so only 2 value-changed events are sent. Cutting to 1 page clamps the
  // current page to 0.
  window->tap(gfx::Point{90, 10});
  window->tap(gfx::Point{90, 10});
  window->tap(gfx::Point{90, 10});
  EXPECT_EQ(2, pages->currentPage()) << "stops at the last page";
  EXPECT_EQ(2, changed);
  pages->setNumberOfPages(1);
  EXPECT_EQ(0, pages->currentPage());

  auto shared = std::make_shared<ui::RefreshControl>();
  int pulls = 0;
  shared->addTarget(nullptr, [&](ui::Control&) { ++pulls; }, ui::UIControlEventValueChanged);
  // The second pull while a refresh is running sends no event.
  shared->pullToRefresh();
  shared->pullToRefresh();
  EXPECT_EQ(1, pulls) << "no second refresh while one runs";
  shared->endRefreshing();
  EXPECT_FALSE(shared->isRefreshing());

  // The WhiteLarge style is 37 × 37. The spinner is hidden until startAnimating and hidden again
  // after stopAnimating.
  ui::ActivityIndicatorView spinner(ui::ActivityIndicatorViewStyle::WhiteLarge);
  EXPECT_EQ((gfx::Size{37, 37}), spinner.frame().size);
  EXPECT_TRUE(spinner.isHidden());
  spinner.startAnimating();
  EXPECT_FALSE(spinner.isHidden());
  spinner.stopAnimating();
  EXPECT_TRUE(spinner.isHidden());
}

}  // namespace
