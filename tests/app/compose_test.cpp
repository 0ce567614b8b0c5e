// The compose screen as a person uses it: opened by the home page's write button, typed into,
// its background changed, a photo taken or picked, and published to the operator's server on
// loopback (the picture to its storage).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/foundation/random.h"
#include "platform/foundation/utf16.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/ui/action_sheet.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "src/global/qm_vendor_entry.h"
#include "src/postsecret/qm_custom_camera_view.h"
#include "src/postsecret/qm_post_secret_view_controller.h"
#include "src/storage/qm_store_keys.h"
#include "tests/app/launch_fixture.h"

namespace qmtest {
namespace {

// Fixture for the compose screen. Each test starts signed in, with the app launched and the home
// page settled, and opens the screen through open.
class ComposeTest : public LaunchTest {
 protected:
  ComposeTest() : LaunchTest(1) {
    signIn();
    launch();
    settle();
  }
  // Resets the image picker's test state, including a library set with setLibraryForTesting, so it
  // does not carry into the next test.
  ~ComposeTest() override { ui::ImagePickerController::resetForTesting(); }

  // The write button with the random source answering start, and the keyboard up.
  std::shared_ptr<QMPostSecretViewController> open(uint32_t start = 0) {
    // A one-value random sequence fixes the start background, which the screen takes from start %
    // 15.
    ns::ScopedRandom random(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{start}));
    home()->writeAction();
    // The write button presents a navigation controller whose first view controller is the compose
    // screen. Anything else fails the expectation and yields null.
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(home()->presentedViewController());
    EXPECT_TRUE(nav);
    if (!nav) return nullptr;
    auto screen = std::dynamic_pointer_cast<QMPostSecretViewController>(nav->viewControllers().front());
    // 0.3 seconds let the screen bring its keyboard up.
    clock_->advance(0.3);
    return screen;
  }
  static PHTextView& text(QMPostSecretViewController& screen) { return *screen.contentTextView(); }
  static ui::BarButtonItem& publishButton(QMPostSecretViewController& screen) {
    return *screen.navigationItem()->rightBarButtonItem();
  }
  // Publishes and waits for the toast that every outcome but an expired login ends in (the
  // server keeps the secret before its reply reaches the screen, so that is no sign of the end).
  void publish(QMPostSecretViewController& screen) {
    screen.publishAction();
    waitFor([&] { return !toasts().empty(); });
    // settle then lets any remaining replies and timers finish after the toast.
    settle();
  }
  static std::string letters(size_t count) { return std::string(count, 'a'); }
  static long count(const std::vector<std::string>& events, const std::string& event) {
    // Counts exact matches, so the tests can check that an analytics event was recorded once and
    // not more.
    return std::count(events.begin(), events.end(), event);
  }
  // The control labelled label in root's tree.
  static std::shared_ptr<ui::Control> control(ui::View& root, const std::string& label) {
    // Depth-first in subview order, returning the first match. The root itself is never tested.
    for (const auto& child : root.subviews()) {
      auto found = std::dynamic_pointer_cast<ui::Control>(child);
      if (found && found->accessibilityLabel() == label) return found;
      if (auto deeper = control(*child, label)) return deeper;
    }
    return nullptr;
  }
};

TEST_F(ComposeTest, TheStartBackgroundAndItsTickAgree) {
  // 18 wraps around: 18 % 15 = 3, so background 4, "l4.jpg" and thumbnail tag 103.
  for (uint32_t start : {0u, 6u, 14u, 15u + 3u}) {
    SCOPED_TRACE(start);
    auto screen = open(start);
    ASSERT_TRUE(screen);
    const int32_t n = static_cast<int32_t>(start % 15);
    EXPECT_EQ(screen->postSecretInfo()->colorID(), n + 1);
    EXPECT_EQ(screen->backgroundImageView()->image()->name(), "l" + std::to_string(n + 1) + ".jpg");
    auto picker = screen->colorChosenView();
    // Thumbnails are tagged 100 plus their index, and the tick sits exactly over the chosen one.
    auto thumbnail = picker->contentScrollView()->viewWithTag(100 + n);
    ASSERT_TRUE(thumbnail);
    EXPECT_FALSE(picker->checkButton()->isHidden());
    EXPECT_EQ(picker->checkButton()->frame(), thumbnail->frame());
    EXPECT_TRUE(text(*screen).isFirstResponder());
    // Dismissal is unanimated, so the next case starts with the home page free.
    home()->dismissViewControllerAnimated(false);
  }
}

TEST_F(ComposeTest, TheBackgroundButtonSwapsKeyboardAndPickerUnderTheToolBar) {
  auto screen = open();
  auto& button = *screen->switchBackgroundButton();
  auto picker = screen->colorChosenView();
  ASSERT_TRUE(text(*screen).isFirstResponder());
  clock_->advance(1);
  // The keyboard (216 high) takes the area under the tool bar.
  EXPECT_EQ(screen->middleView()->frame().origin.y, 568 - 216 - 44);
  // The scroll view runs from the 64-point top down to the tool bar: 568 - 64 - 216 - 44 = 244.
  EXPECT_EQ(screen->contentScrollView()->frame().size.height, 568 - 64 - 216 - 44);

  // The picker replaces the keyboard at 568 - 216 = 352, so the tool bar stays at 308. The button
  // then shows the keyboard icon to bring the keyboard back.
  screen->chooseColorAction(button);
  clock_->advance(1);
  EXPECT_FALSE(text(*screen).isFirstResponder());
  EXPECT_EQ(picker->frame().origin.y, 568 - 216);
  EXPECT_EQ(screen->middleView()->frame().origin.y, 568 - 216 - 44);
  EXPECT_EQ(button.imageForState(ui::UIControlStateNormal)->name(), "keyboard.png");

  // A second press swaps back: the picker leaves to 568, the keyboard returns and the icon is
  // restored.
  screen->chooseColorAction(button);
  clock_->advance(1);
  EXPECT_TRUE(text(*screen).isFirstResponder());
  EXPECT_EQ(picker->frame().origin.y, 568);
  EXPECT_EQ(screen->middleView()->frame().origin.y, 568 - 216 - 44);
  EXPECT_EQ(button.imageForState(ui::UIControlStateNormal)->name(), "background_icon.png");
  EXPECT_TRUE(screen->isShowKeyboardOrView());
}

TEST_F(ComposeTest, DraggingPutsTheKeyboardOrPickerAwayAndRestsTheScreen) {
  // The nib's resting frames: the scroll view and the tool bar, the text view and its mask.
  const gfx::Rect scrollRest{{0, 64}, {320, 320}};
  // The tool bar's resting place is the screen's foot: 568 - 44 = 524.
  const gfx::Rect toolBarRest{{0, 524}, {320, 44}};
  const gfx::Rect textRest{{12, 240}, {296, 60}};
  struct Case {
    const char* name;
    std::string text;
    // This field chooses the background picker over the keyboard.
    bool pickerUp;  // the background picker instead of the keyboard
  };
  const Case cases[] = {
      {"keyboard, no text", "", false},
      {"keyboard, a line", "a line to rest", false},
      {"picker, three lines", "one\ntwo\nthree", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open();
    ASSERT_TRUE(screen);
    PHTextView& view = text(*screen);
    if (!c.text.empty()) ASSERT_TRUE(view.insertText(c.text));
    if (c.pickerUp) screen->chooseColorAction(*screen->switchBackgroundButton());
    clock_->advance(1);
    ASSERT_TRUE(screen->isShowKeyboardOrView());

    auto scroll = screen->contentScrollView();
    // A 30-point drag is enough to put the keyboard or picker away and rest every frame.
    scroll->simulateDrag({0, 30});
    clock_->advance(1);
    EXPECT_FALSE(view.isFirstResponder());
    EXPECT_FALSE(ui::isKeyboardVisible());
    EXPECT_FALSE(screen->isShowKeyboardOrView());
    EXPECT_EQ(screen->colorChosenView()->frame().origin.y, 568);
    EXPECT_EQ(screen->switchBackgroundButton()->imageForState(ui::UIControlStateNormal)->name(), "background_icon.png");
    EXPECT_EQ(scroll->frame(), scrollRest);
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 0}));
    EXPECT_EQ(screen->middleView()->frame(), toolBarRest);
    const gfx::Rect textFrame = view.frame();
    // Without text the text view keeps the nib's frame. With text it is sized to its content and
    // anchored so its bottom is at 300.
    if (c.text.empty()) {
      EXPECT_EQ(textFrame, textRest);
    } else {
      // Bottom-anchored on its content, 20 points above the scroll view's foot.
      EXPECT_EQ(textFrame.size.height, view.contentSize().height);
      EXPECT_EQ(textFrame.origin.y + textFrame.size.height, 320 - 20);
    }
    const gfx::Rect mask = screen->maskView()->frame();
    // The mask starts at the text view's top and reaches 20 points further down.
    EXPECT_EQ(mask.origin.y, textFrame.origin.y);
    EXPECT_EQ(mask.size.height, textFrame.size.height + 20);
    // The rested screen no longer listens to the scroll view: a drag now changes nothing.
    EXPECT_EQ(scroll->delegate(), nullptr);

    // A tap on the text brings the keyboard and its layout back.
    ASSERT_TRUE(view.becomeFirstResponder());
    // With the keyboard back, the tool bar returns to 308 and the scroll view's height to 244.
    clock_->advance(1);
    EXPECT_TRUE(screen->isShowKeyboardOrView());
    EXPECT_EQ(screen->middleView()->frame().origin.y, 568 - 216 - 44);
    EXPECT_EQ(scroll->frame().size.height, 568 - 64 - 216 - 44);
    home()->dismissViewControllerAnimated(false);
  }
}

TEST_F(ComposeTest, TheTypingRulesHoldTheTextToItsLimits) {
  auto screen = open();
  PHTextView& view = text(*screen);

  // At location 99 of 100 units a change is taken and 101 units stay.
  view.setText(letters(100));
  // The text is at 100 units, not beyond it, so a change at 99 is taken even though the result is
  // 101 units.
  EXPECT_TRUE(view.replaceText({99, 0}, "b"));
  EXPECT_EQ(ns::utf16::length(view.text()), 101u);
  // From location 100 on only deletions.
  EXPECT_FALSE(view.replaceText({100, 0}, "c"));
  EXPECT_TRUE(view.replaceText({100, 1}, ""));
  EXPECT_EQ(ns::utf16::length(view.text()), 100u);
  // A change reaching 102 units cuts the text to 100.
  view.setText(letters(101));
  // Inserting at 10 makes 102 units, and the text is cut to its first 100: 10 letters, "d" and 89
  // letters.
  EXPECT_TRUE(view.replaceText({10, 0}, "d"));
  EXPECT_EQ(view.text(), std::string(10, 'a') + "d" + std::string(89, 'a'));

  // The sixth line break is refused; deleting one lets a new one in.
  view.setText("1\n2\n3\n4\n5\n");
  // The text already holds five breaks, so a sixth is refused. Deleting the last one lets one back
  // in, giving the same text.
  EXPECT_FALSE(view.insertText("\n"));
  EXPECT_TRUE(view.deleteBackward());
  EXPECT_TRUE(view.insertText("\n"));
  EXPECT_EQ(view.text(), "1\n2\n3\n4\n5\n");
}

TEST_F(ComposeTest, TheCutNeverSplitsASurrogatePair) {
  auto screen = open();
  PHTextView& view = text(*screen);
  // A character of two units that typing pushes past the cut whole, and one that it leaves
  // across the cut, which goes whole.
  view.setText(letters(99) + "😀");
  // 99 + 2 units plus "x" makes 102. The cut at 100 keeps "x" and the 99 letters; the pair now
  // lies wholly past the cut and is dropped.
  EXPECT_TRUE(view.replaceText({0, 0}, "x"));
  EXPECT_EQ(view.text(), "x" + letters(99));
  view.setText(letters(98) + "😀" + "b");
  // 98 + 2 + 1 units plus "x" makes 102. The pair now spans units 99 and 100, across the cut, so
  // it goes whole and 99 units stay.
  EXPECT_TRUE(view.replaceText({0, 0}, "x"));
  EXPECT_EQ(view.text(), "x" + letters(98));
  EXPECT_TRUE(ns::utf16::isValidUtf8(view.text()));
}

TEST_F(ComposeTest, PublishingChecksTheTrimmedLength) {
  struct Case {
    std::string text;
    const char* toast;  // nullptr: sent
  };
  // The trimmed length must be from 5 to 110. "abcd" with 4 is too short, while "秘密" plus 3
  // letters, 5 units, is sent. 110 letters are sent, 111 are too long.
  const Case cases[] = {
      {"  abcd \n", QMPostSecretViewController::kTooShort},
      {"", QMPostSecretViewController::kTooShort},
      {" \n" + letters(110) + "  ", nullptr},
      {letters(111), QMPostSecretViewController::kTooLong},
      {"秘密" + letters(3), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto screen = open();
    const size_t before = server().secrets().size();
    text(*screen).setText(c.text);
    publish(*screen);
    if (c.toast) {
      EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
      EXPECT_EQ(server().secrets().size(), before);
    } else {
      ASSERT_EQ(server().secrets().size(), before + 1);
      // The test's own trim of spaces and newlines at both ends gives the text the server is
      // expected to hold.
      std::string sent = c.text;
      sent.erase(0, sent.find_first_not_of(" \n"));
      sent.erase(sent.find_last_not_of(" \n") + 1);
      EXPECT_EQ(server().secrets().back().content, sent);
    }
    // Five seconds let any timed work this case started run out before the screen is dismissed.
    clock_->advance(5);
    home()->dismissViewControllerAnimated(false);
  }
}

TEST_F(ComposeTest, BlanksOnlyEnableTheButtonThenGiveTheTooShortToast) {
  auto screen = open();
  // The button starts disabled on an empty text. Any text, blanks included, enables it, and only
  // publishing checks the trimmed length.
  EXPECT_FALSE(publishButton(*screen).isEnabled());
  ASSERT_TRUE(text(*screen).insertText("   "));
  EXPECT_TRUE(publishButton(*screen).isEnabled());
  EXPECT_TRUE(publishButton(*screen).press());
  EXPECT_EQ(toasts(), std::vector<std::string>{QMPostSecretViewController::kTooShort});
  ASSERT_TRUE(text(*screen).deleteBackward());
  ASSERT_TRUE(text(*screen).deleteBackward());
  ASSERT_TRUE(text(*screen).deleteBackward());
  EXPECT_FALSE(publishButton(*screen).isEnabled());
}

TEST_F(ComposeTest, AThumbnailSendsItsNumberWithoutUploadEvenAfterAPhoto) {
  // Start 2 gives background 3 before the photo replaces it.
  auto screen = open(2);
  // A photo from the library first.
  screen->actionSheetClickedButtonAtIndex(*std::make_shared<ui::ActionSheet>(), 1);
  ASSERT_TRUE(screen->imagePicker());
  ASSERT_TRUE(screen->imagePicker()->pickLibraryPicture(0));
  ASSERT_TRUE(screen->pictureData());
  // A picked photo sets the colour id to 0 and hides the tick.
  EXPECT_EQ(screen->postSecretInfo()->colorID(), 0);
  EXPECT_TRUE(screen->colorChosenView()->checkButton()->isHidden());

  // Then thumbnail 7 (number 8) from the picker.
  screen->chooseColorAction(*screen->switchBackgroundButton());
  // Tag 107 is thumbnail index 7, which is colour 8.
  auto thumbnail = std::dynamic_pointer_cast<ui::Control>(screen->colorChosenView()->contentScrollView()->viewWithTag(107));
  ASSERT_TRUE(thumbnail);
  thumbnail->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  EXPECT_EQ(screen->postSecretInfo()->colorID(), 8);
  EXPECT_EQ(count(QMAnalytics::recordedEvents(), "1750_click_color_block_btn"), 1);
  // Choosing a thumbnail drops the photo, so the post carries colour 8 with no picture URL and
  // nothing is uploaded.
  EXPECT_FALSE(screen->pictureData());
  EXPECT_EQ(screen->backgroundImageView()->image()->name(), "l8.jpg");
  EXPECT_FALSE(screen->colorChosenView()->checkButton()->isHidden());

  text(*screen).setText("a secret over eight");
  publish(*screen);
  ASSERT_FALSE(server().secrets().empty());
  EXPECT_EQ(server().secrets().back().colorID, 8);
  EXPECT_EQ(server().secrets().back().pictureURL, "");
  EXPECT_TRUE(server().pictureStorage().uploads().empty());
}

TEST_F(ComposeTest, ACameraPhotoIsUploadedAsA480SquareAndAFailedUploadKeepsIt) {
  auto screen = open();
  // The camera action records its event once, then offers camera and library in an action sheet.
  screen->takePhotoAction(*screen->switchBackgroundButton());
  EXPECT_EQ(count(QMAnalytics::recordedEvents(), "1700_click_camera_btn"), 1);
  auto sheets = ui::ActionSheet::visibleActionSheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets.back()->buttonTitleAtIndex(0), "拍照");
  EXPECT_EQ(sheets.back()->buttonTitleAtIndex(1), "从手机相册选取");
  ASSERT_TRUE(sheets.back()->pressButton(0));
  ASSERT_TRUE(screen->imagePicker());
  EXPECT_EQ(screen->imagePicker()->sourceType(), ui::ImagePickerSourceType::Camera);
  EXPECT_FALSE(screen->imagePicker()->showsCameraControls());
  EXPECT_FALSE(screen->imagePicker()->allowsEditing());
  // The fake camera's picture is portrait (640 x 960); the overlay's shutter takes it.
  auto overlay = std::dynamic_pointer_cast<QMCustomCameraView>(screen->imagePicker()->cameraOverlayView());
  ASSERT_TRUE(overlay);
  // The overlay is drawn first so its controls exist before they are searched for.
  overlay->drawRect(overlay->bounds());
  auto shutter = control(*overlay, "拍摄");
  ASSERT_TRUE(shutter);
  shutter->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  // The shutter disables itself after one press, so a second press cannot take another picture
  // while the first is processed.
  EXPECT_FALSE(shutter->isEnabled());
  waitFor([&] { return screen->pictureData().has_value(); });
  EXPECT_EQ(screen->postSecretInfo()->colorID(), 0);

  text(*screen).setText("a secret over a photo");
  qmop::CallScript broken;
  // The storage call fails with HTTP 500. Publishing then gives the failure toast and keeps the
  // picture.
  broken.httpStatus = 500;
  server().script("/api_storage.php", broken);
  publish(*screen);
  EXPECT_EQ(toasts(), std::vector<std::string>{QMPostSecretViewController::kPostFailed});
  EXPECT_TRUE(screen->pictureData());
  // The post is counted only when it goes out, after the picture is stored.
  EXPECT_EQ(count(QMAnalytics::recordedEvents(), "1800_click_post_new_secret_btn"), 0);
  // The secret count before the retry lets the wait below detect the new secret.
  const size_t before = server().secrets().size();

  // An empty script restores the storage call's normal answer.
  server().script("/api_storage.php", qmop::CallScript{});
  clock_->advance(5);
  screen->publishAction();
  waitFor([&] { return server().secrets().size() > before; });
  auto uploads = server().pictureStorage().uploads();
  ASSERT_FALSE(uploads.empty());
  // The uploaded bytes decode as a 480 by 480 JPEG. The secret is stored with colour 0 and a
  // picture URL, and the post event is counted once.
  auto picture = gfx::Image::imageWithData(ns::Data(uploads.back().picture.begin(), uploads.back().picture.end()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(gfx::Image::formatOfData(ns::Data(uploads.back().picture.begin(), uploads.back().picture.end())),
            gfx::ImageFormat::JPEG);
  EXPECT_EQ(picture->size(), (gfx::Size{480, 480}));
  EXPECT_EQ(server().secrets().back().colorID, 0);
  EXPECT_FALSE(server().secrets().back().pictureURL.empty());
  EXPECT_EQ(count(QMAnalytics::recordedEvents(), "1800_click_post_new_secret_btn"), 1);
}

TEST_F(ComposeTest, ASquareReachingPastThePictureKeepsOnlyWhatIsInside) {
  gfx::BitmapContext context(gfx::Size{320, 320}, 1);
  auto square = context.image();
  // A square picture scaled to 480 has nothing below 480, so the camera's cut at 96 keeps 384 rows.
  auto cut = QMPostSecretViewController::squarePicture(square, true, 320);
  ASSERT_TRUE(cut);
  // The source is 320 points at scale 1, scaled to 480. The camera cut starts at 96 and may take
  // up to 480 rows, but only 480 - 96 = 384 exist.
  EXPECT_EQ(cut->size(), (gfx::Size{480, 384}));
  auto library = QMPostSecretViewController::squarePicture(square, false, 320);
  ASSERT_TRUE(library);
  // The library path makes no cut from the top and keeps the whole 480 square.
  EXPECT_EQ(library->size(), (gfx::Size{480, 480}));
}

TEST_F(ComposeTest, TheCameraOverlayCyclesTheFlashSwitchesCamerasAndCloses) {
  auto screen = open();
  // Index 0 of the sheet is the camera.
  screen->actionSheetClickedButtonAtIndex(*std::make_shared<ui::ActionSheet>(), 0);
  auto picker = screen->imagePicker();
  ASSERT_TRUE(picker);
  auto overlay = std::dynamic_pointer_cast<QMCustomCameraView>(picker->cameraOverlayView());
  ASSERT_TRUE(overlay);
  overlay->drawRect(overlay->bounds());
  // A clear window as wide as the screen between the bars.
  EXPECT_EQ(overlay->subviews().front()->frame(), (gfx::Rect{{0, 0}, {320, 64}}));
  // A 64-point top bar and a bar from 384 down to 568 leave a clear window 320 points high, square
  // with the screen's width.
  EXPECT_EQ(overlay->subviews().back()->frame(), (gfx::Rect{{0, 384}, {320, 184}}));

  using Mode = ui::ImagePickerCameraFlashMode;
  // Each press moves the flash one step: to On, then Off, then Auto.
  for (Mode next : {Mode::On, Mode::Off, Mode::Auto}) {
    control(*overlay, "闪光灯")->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
    EXPECT_EQ(picker->cameraFlashMode(), next);
  }
  // The camera switch toggles between front and rear.
  control(*overlay, "切换镜头")->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  EXPECT_EQ(picker->cameraDevice(), ui::ImagePickerCameraDevice::Front);
  control(*overlay, "切换镜头")->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  EXPECT_EQ(picker->cameraDevice(), ui::ImagePickerCameraDevice::Rear);

  control(*overlay, "关闭相机")->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  // Closing dismisses the picker within a second and leaves no picture.
  clock_->advance(1);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  EXPECT_FALSE(screen->pictureData());
}

TEST_F(ComposeTest, ASuccessfulPostTellsTheFeedsAndDismissesLater) {
  auto screen = open();
  int reloads = 0;
  // The observer is removed right after publishing, so it counts only this post's reload
  // notifications.
  auto id = ns::NotificationCenter::defaultCenter().addObserverForName(
      "kHomeReloadNotification", nullptr, [&](const ns::Notification&) { ++reloads; });
  text(*screen).setText("the post goes through");
  publish(*screen);
  ns::NotificationCenter::defaultCenter().removeObserver(id);
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().front(), QMPostSecretViewController::kPosted);
  // Publishing put the keyboard away for good.
  EXPECT_FALSE(text(*screen).isFirstResponder());
  EXPECT_FALSE(ui::isKeyboardVisible());
  EXPECT_GE(reloads, 1);
  // After success both bar buttons are disabled and the close button cannot be pressed, so nothing
  // interrupts the delayed dismissal.
  EXPECT_FALSE(publishButton(*screen).isEnabled());
  EXPECT_FALSE(screen->navigationItem()->leftBarButtonItem()->isEnabled());
  EXPECT_FALSE(screen->navigationItem()->leftBarButtonItem()->press());
  // At 1.1 seconds the screen is still presented. The dismissal starts within the next 0.2
  // seconds.
  clock_->advance(1.1);
  EXPECT_TRUE(home()->presentedViewController());
  clock_->advance(0.2);
  // The animated dismissal runs its course.
  clock_->advance(1);
  EXPECT_FALSE(home()->presentedViewController());
}

TEST_F(ComposeTest, AnExpiredLoginRemovesTheTokenAndKeepsTheScreen) {
  auto screen = open();
  qmop::CallScript expired;
  // Status -119 from postSecret removes the stored token and raises the login alert. No toast is
  // shown, which is why publish() is not used here.
  expired.status = -119;
  server().script("postSecret", expired);
  text(*screen).setText("the login has gone");
  screen->publishAction();
  waitFor([] { return ui::AlertView::lastVisibleAlertView() != nullptr; });
  auto alert = ui::AlertView::lastVisibleAlertView();
  EXPECT_EQ(alert->title(), "登录失效");
  EXPECT_EQ(alert->message(), "登录状态已经失效，请重新登录。");
  EXPECT_TRUE(store()->objectForKey(kFetchToken).isNil());
  ASSERT_TRUE(alert->pressButton(0));
  clock_->advance(2);
  // Dismissing the alert leaves the screen and its text as they were.
  EXPECT_TRUE(home()->presentedViewController());
  EXPECT_EQ(text(*screen).text(), "the login has gone");
}

TEST_F(ComposeTest, AFailedPostKeepsTheScreenAndSaysWhatWentWrong) {
  struct Case {
    const char* name;
    qmop::CallScript reply;
    std::vector<std::string> toasts;
  };
  qmop::CallScript broken;
  broken.httpStatus = 500;
  qmop::CallScript positive;
  positive.status = 3;
  qmop::CallScript sensitive;
  sensitive.status = -112;
  qmop::CallScript unknown;
  unknown.status = -50;
  // The unknown negative status gives no toast at all. The test therefore waits for the server
  // call rather than a toast.
  const Case cases[] = {
      {"transport failure (-1)", broken, {QMPostSecretViewController::kPostFailed}},
      {"positive status", positive, {QMPostSecretViewController::kPostFailed}},
      {"known negative status", sensitive, {"发送失败，内容包含敏感词"}},
      {"unknown negative status", unknown, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open();
    ASSERT_TRUE(screen);
    server().script("postSecret", c.reply);
    ASSERT_TRUE(text(*screen).insertText("a secret that fails"));
    const size_t calls = server().callsOf("postSecret").size();
    ASSERT_TRUE(publishButton(*screen).press());
    // Counting calls to postSecret shows when the scripted reply has been handled, whatever toast
    // follows.
    waitFor([&] { return server().callsOf("postSecret").size() > calls; });
    settle();
    EXPECT_EQ(toasts(), c.toasts);
    // Nothing is lost: the screen, its text and both bar buttons stay for another try.
    clock_->advance(5);
    auto loading = QMGlobal::shareInstance()->loadingHUD();
    // The loading overlay must be gone, or it would cover the screen left for another try.
    EXPECT_FALSE(loading && loading->superview());
    EXPECT_EQ(home()->presentedViewController(), screen->navigationController());
    EXPECT_EQ(text(*screen).text(), "a secret that fails");
    EXPECT_TRUE(publishButton(*screen).isEnabled());
    EXPECT_TRUE(screen->navigationItem()->leftBarButtonItem()->isEnabled());
    server().clearScripts();
    home()->dismissViewControllerAnimated(false);
  }
}

TEST_F(ComposeTest, TheSecretTakesTheCityHeardWhileOpenElseTheStoredOne) {
  struct Case {
    const char* name;
    std::optional<dev::Coordinate2D> fix;
    std::optional<std::string> heardCity;  // a city change while the screen is open
    std::string city;
    std::string coordinate;
  };
  const Case cases[] = {
      {"a city heard with a fix", dev::Coordinate2D{31.23, 121.47}, "上海", "上海", "31.230000,121.470000"},
      {"a city heard without a fix", std::nullopt, "杭州", "杭州", "0.000000,0.000000"},
      {"no city heard", std::nullopt, std::nullopt, "北京", "39.900000,116.400000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting the global state clears a fix or city left by the previous case.
    QMGlobal::resetForTesting();
    auto global = QMGlobal::shareInstance();
    if (c.fix) {
      dev::Location fix;
      fix.coordinate = *c.fix;
      // Feeding one location through the manager's delegate gives the global state a fix.
      global->didUpdateLocations(*global->locationManager(), {fix});
    }
    auto screen = open();
    ASSERT_TRUE(screen);
    // A city heard after the screen opens takes precedence over the stored city.
    if (c.heardCity) global->setCurrentCityName(c.heardCity);
    // What the store holds by the time of publishing: read only when no city was heard.
    store()->setObjectForever(ns::Value(std::string("北京")), kCurrentCity);
    // The coordinate is written with six decimals. A heard city without a fix sends
    // 0.000000,0.000000, not the stored coordinate.
    store()->setObjectForever(ns::Value(std::string("39.900000,116.400000")), kCurrentLocation);
    text(*screen).setText("a secret from somewhere");
    publish(*screen);
    ASSERT_FALSE(server().secrets().empty());
    EXPECT_EQ(server().secrets().back().city, c.city);
    EXPECT_EQ(server().secrets().back().coordinate, c.coordinate);
    clock_->advance(5);
    home()->dismissViewControllerAnimated(false);
  }
}

TEST_F(ComposeTest, TheTipTellsWhoWillSeeTheSecret) {
  auto screen = open();
  // The tip is found by its accessibility label.
  auto tip = control(*screen->view(), "谁会看到");
  ASSERT_TRUE(tip);
  tip->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  auto alert = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "谁会看到这个秘密？");
  EXPECT_EQ(alert->message(),
            "你的朋友会看到这个匿名秘密，并知道是他们认识的人发的，但无法知道是谁。如果秘密被赞或分享了，将有更多人看到这个"
            "匿名秘密。");
  ASSERT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
  // The alert has a single button and no delegate, so pressing it only closes the alert and leaves
  // the screen.
  EXPECT_EQ(alert->delegate(), nullptr);
  ASSERT_TRUE(alert->pressButton(0));
  clock_->advance(1);
  EXPECT_TRUE(home()->presentedViewController());
}

TEST_F(ComposeTest, ALibraryPictureIsCutToItsMiddleSquare) {
  // Three bands across the longer side: the middle one is the square the screen keeps.
  const auto bands = [](gfx::Size size, bool across) {
    // outer is half the difference between the sides. For 900 by 300 the bands are red 0 to 300,
    // green 300 to 600 and blue 600 to 900. For 200 by 500 green runs from 150 to 350.
    gfx::BitmapContext context(size, 1);
    const double longer = across ? size.width : size.height;
    const double shorter = across ? size.height : size.width;
    const double outer = (longer - shorter) / 2;
    const gfx::Color colours[] = {gfx::Color::redColor(), gfx::Color::greenColor(), gfx::Color::blueColor()};
    const double starts[] = {0, outer, outer + shorter};
    const double lengths[] = {outer, shorter, outer};
    for (int i = 0; i < 3; ++i) {
      context.setFillColor(colours[i]);
      context.fillRect(across ? gfx::Rect{{starts[i], 0}, {lengths[i], size.height}}
                              : gfx::Rect{{0, starts[i]}, {size.width, lengths[i]}});
    }
    return context.image();
  };
  struct Case {
    const char* name;
    gfx::Size size;
  };
  const Case cases[] = {{"landscape", {900, 300}}, {"portrait", {200, 500}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = bands(c.size, c.size.width > c.size.height);
    // The same picture is given twice for the library entry.
    ui::ImagePickerController::setLibraryForTesting({{picture, picture}});
    auto screen = open();
    ASSERT_TRUE(screen);
    screen->actionSheetClickedButtonAtIndex(*std::make_shared<ui::ActionSheet>(), 1);
    ASSERT_TRUE(screen->imagePicker());
    // Library pictures allow editing, unlike the camera.
    EXPECT_TRUE(screen->imagePicker()->allowsEditing());
    ASSERT_TRUE(screen->imagePicker()->pickLibraryPicture(0));
    ASSERT_TRUE(screen->pictureData());
    auto square = gfx::Image::imageWithData(*screen->pictureData());
    ASSERT_TRUE(square);
    EXPECT_EQ(square->size(), (gfx::Size{480, 480}));
    // Every corner and the middle are of the middle band (JPEG blurs only the edges' neighbours).
    for (auto [x, y] : {std::pair{3, 3}, {476, 3}, {3, 476}, {476, 476}, {240, 240}}) {
      // Each point must read clearly green: green above 200, red and blue below 60. Any red or
      // blue would mean the square was taken off-centre.
      const gfx::Pixel p = square->colorAtPixel(x, y);
      EXPECT_TRUE(p.g > 200 && p.r < 60 && p.b < 60) << x << "," << y << ": " << int(p.r) << " " << int(p.g) << " "
                                                     << int(p.b);
    }
    // Two seconds let the picker's work end before the screen is dismissed.
    clock_->advance(2);
    home()->dismissViewControllerAnimated(false);
  }
}

TEST_F(ComposeTest, ClosingAsksOnlyWhenThereIsText) {
  auto screen = open();
  text(*screen).setText("half written");
  ASSERT_TRUE(screen->navigationItem()->leftBarButtonItem()->press());
  auto alert = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "你要放弃发表吗？");
  // With text, button 0 keeps the screen and button 1 closes it.
  ASSERT_TRUE(alert->pressButton(0));
  clock_->advance(1);
  EXPECT_TRUE(home()->presentedViewController());
  ASSERT_TRUE(screen->navigationItem()->leftBarButtonItem()->press());
  ASSERT_TRUE(ui::AlertView::lastVisibleAlertView()->pressButton(1));
  clock_->advance(1);
  EXPECT_FALSE(home()->presentedViewController());

  auto empty = open();
  // With no text, closing asks nothing and the screen is gone within a second.
  ASSERT_TRUE(empty->navigationItem()->leftBarButtonItem()->press());
  clock_->advance(1);
  EXPECT_FALSE(home()->presentedViewController());
}

}  // namespace
}  // namespace qmtest
