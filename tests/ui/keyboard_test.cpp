/*
 * Checks keyboard visibility, how the keyboard follows the first responder, and the frame
 * notifications it posts. The fixture subscribes to all six keyboard notifications and records
 * each one's name with its begin and end frames, so tests compare both the order and the frames of
 * what was posted. The tests take the screen as 320 by 568, with the keyboard rising from its
 * bottom edge and the text view in the last 45 points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/keyboard.h"
#include "platform/ui/responder.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

struct Heard {
  std::string name;
  std::optional<Rect> begin, end;
};

class KeyboardTest : public qmtest::MainLoopTest {
 protected:
  KeyboardTest() {
    for (const char* name : {ui::UIKeyboardWillChangeFrameNotification, ui::UIKeyboardWillShowNotification,
                             ui::UIKeyboardDidChangeFrameNotification, ui::UIKeyboardDidShowNotification,
                             ui::UIKeyboardWillHideNotification, ui::UIKeyboardDidHideNotification}) {
      ns::NotificationCenter::defaultCenter().addObserverForName(name, nullptr, [this](const ns::Notification& n) {
        heard.push_back({n.name, ui::keyboardFrame(n.userInfo, ui::UIKeyboardFrameBeginUserInfoKey),
                         ui::keyboardFrame(n.userInfo, ui::UIKeyboardFrameEndUserInfoKey)});
      });
    }
  }
  ~KeyboardTest() override { ui::Responder::resetForTesting(); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& h : heard) out.push_back(h.name);
    return out;
  }

  std::vector<Heard> heard;
  std::shared_ptr<ui::TextView> input = std::make_shared<ui::TextView>(Rect(0, 523, 270, 45));
};

TEST_F(KeyboardTest, ATapOnAnEditableTextViewBringsTheKeyboard) {
  auto window = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
  window->addSubview(input);
  window->makeKeyAndVisible();
  // A tap on a non-editable text view does not make it first responder, so the keyboard stays
  // hidden.
  input->setEditable(false);
  window->tap({100, 545});
  EXPECT_FALSE(input->isFirstResponder());
  EXPECT_FALSE(ui::isKeyboardVisible());
  input->setEditable(true);
  window->tap({100, 545});
  EXPECT_TRUE(input->isFirstResponder());
  EXPECT_TRUE(ui::isKeyboardVisible());
  // Resigns the text view and clears keyboard state so the shown keyboard does not carry into
  // later tests.
  input->resignFirstResponder();
  ui::detail::forgetKeyboard();
}

TEST_F(KeyboardTest, NotificationsCarryTheEndFrameForEachKeyboardHeight) {
  for (double height : {184.0, 216.0, 252.0}) {
    heard.clear();
    ui::setKeyboardHeight(height);
    ASSERT_TRUE(input->becomeFirstResponder());
    // For height 216, the raised frame is (0, 352, 320, 216) and the lowered one starts at y 568,
    // just below the screen.
    const Rect up(0, 568 - height, 320, height), down(0, 568, 320, height);
    EXPECT_EQ((std::vector<std::string>{ui::UIKeyboardWillChangeFrameNotification, ui::UIKeyboardWillShowNotification,
                                        ui::UIKeyboardDidChangeFrameNotification, ui::UIKeyboardDidShowNotification}),
              names());
    for (const auto& h : heard) {
      // Every show notification carries the lowered frame as begin and the raised frame as end.
      EXPECT_EQ(down, h.begin) << h.name << " at " << height;
      EXPECT_EQ(up, h.end) << h.name << " at " << height;
    }
    EXPECT_EQ(up, ui::keyboardFrameOnScreen());

    heard.clear();
    ASSERT_TRUE(input->resignFirstResponder());
    EXPECT_EQ((std::vector<std::string>{ui::UIKeyboardWillChangeFrameNotification, ui::UIKeyboardWillHideNotification,
                                        ui::UIKeyboardDidChangeFrameNotification, ui::UIKeyboardDidHideNotification}),
              names());
    // heard[1] is the will-hide notification, by the order just checked.
    EXPECT_EQ(down, heard[1].end) << "will-hide ends below the screen at " << height;
  }
}

TEST_F(KeyboardTest, ANewHeightWhileUpMovesTheKeyboardFromItsOldFrame) {
  input->becomeFirstResponder();
  heard.clear();
  // Changing the height while the keyboard is shown reposts the show sequence. It starts from the
  // old 216-high frame at y 352 and ends at y 316 for the new height of 252.
  ui::setKeyboardHeight(252);
  ASSERT_EQ(4u, heard.size());
  EXPECT_EQ(ui::UIKeyboardWillShowNotification, heard[1].name);
  EXPECT_EQ((Rect(0, 352, 320, 216)), heard[1].begin);
  EXPECT_EQ((Rect(0, 316, 320, 252)), heard[1].end);

  heard.clear();
  // Zero, negative and NaN heights are ignored, and setting the current 252 again changes nothing,
  // so nothing is posted.
  for (double bad : {0.0, -10.0, std::nan(""), 252.0}) ui::setKeyboardHeight(bad);
  EXPECT_TRUE(heard.empty()) << "nothing to announce";
  EXPECT_EQ(252, ui::keyboardHeight());

  // Resetting restores the default height and hides the keyboard.
  ui::Responder::resetForTesting();
  EXPECT_EQ(ui::kKeyboardHeight, ui::keyboardHeight()) << "each test starts with the default keyboard";
  EXPECT_FALSE(ui::isKeyboardVisible());
}

}  // namespace
