// The navigation bar's contents as views, finding on screen, alerts and sheets over the window,
// tint dimming, table view controllers, extended layout, and window snapshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/bitmap_context.h"
#include "platform/ui/action_sheet.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/describe.h"
#include "platform/ui/find.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/table_view_controller.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Color;
using gfx::Rect;

// Gives each test a fresh 320x568 window and a settle() that finishes animated pushes and pops
// before the test reads the screen.
class ScreenNavigation : public qmtest::MainLoopTest {
 protected:
  ScreenNavigation() {
    // The shared UI state is cleared before the window is made, so alerts, sheets, responders and
    // bar appearance left by another test do not leak in. The destructor clears it again, which
    // keeps this file's appearance settings (such as the background picture) from reaching later
    // tests.
    reset();
    window_ = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  }
  ~ScreenNavigation() override { reset(); }
  static void reset() {
    ui::Application::resetForTesting();
    ui::Responder::resetForTesting();
    ui::AlertView::resetForTesting();
    ui::ActionSheet::resetForTesting();
    ui::NavigationBar::resetAppearanceForTesting();
  }
  // Lets animated transitions end.
  void settle() {
    // Moves the test clock forward so transitions that are due can end. The loop then runs the
    // main run loop until runOnce reports nothing left, and pending layout passes are flushed
    // last.
    clock_->advance(1);
    while (ns::RunLoop::main().runOnce()) {
    }
    ui::View::flushPendingPasses();
  }
  std::shared_ptr<ui::Window> window_;
};

// A picture of one colour with alpha, for template images.
gfx::ImagePtr picture(double width, double height) {
  // The pixels are opaque black. The tint check on the snapshot expects white at the item's
  // centre, and only tinting can put it there.
  gfx::Bitmap pixels(static_cast<int>(width), static_cast<int>(height));
  pixels.fill({0, 0, 0, 255});
  return std::make_shared<const gfx::Image>(pixels, 1, "cancel_button.png");
}

TEST_F(ScreenNavigation, ThePushedScreensBackButtonIsFoundAndPopsTheStack) {
  auto root = std::make_shared<ui::ViewController>();
  root->setTitle("首页");
  auto navigation = std::make_shared<ui::NavigationController>(root);
  window_->setRootViewController(navigation);
  window_->makeKeyAndVisible();
  auto pushed = std::make_shared<ui::ViewController>();
  pushed->setTitle("设置");
  auto publish = std::make_shared<ui::BarButtonItem>("发表", ui::BarButtonItem::Style::Plain, [](ui::BarButtonItem&) {});
  publish->setEnabled(false);
  pushed->navigationItem()->setRightBarButtonItem(publish);
  navigation->pushViewController(pushed, true);
  settle();

  // The back button names the screen below; the item shows it can't be tapped yet.
  auto back = ui::find("首页");
  ASSERT_TRUE(back.has_value());
  // The back button is found by its text, yet it is a navigation button control, not a label.
  EXPECT_EQ("UINavigationButton", back->view->className());
  // The substring starts at the "  bar" line and runs to the end. The expectation therefore also
  // requires the bar line to be the last line of the description.
  EXPECT_EQ("  bar left=\"首页\" title=\"设置\" right=\"发表\"\n",
            ui::describe(*navigation).substr(ui::describe(*navigation).find("  bar")));
  auto right = std::dynamic_pointer_cast<ui::Control>(ui::find("发表")->view);
  ASSERT_TRUE(right);
  EXPECT_FALSE(right->isEnabled());
  publish->setEnabled(true);
  // Only the item is changed here, and the control already on the bar follows it.
  EXPECT_TRUE(right->isEnabled()) << "the bar follows its items";
  std::string outline = ui::describe(*window_);
  EXPECT_NE(std::string::npos, outline.find("UINavigationBar")) << outline;
  EXPECT_NE(std::string::npos, outline.find("text=\"设置\"")) << outline;

  // settle() lets the pop animation end, so the stack count and the bar's titles are read after
  // the transition.
  window_->tap(back->center);
  settle();
  EXPECT_EQ(1u, navigation->viewControllers().size());
  EXPECT_FALSE(ui::find("设置").has_value());
  EXPECT_TRUE(ui::find("首页").has_value()) << "the root's title is on the bar again";

  // Below a screen without a title the back button says "返回".
  root->setTitle("");
  navigation->pushViewController(std::make_shared<ui::ViewController>(), true);
  settle();
  auto plainBack = ui::find("返回");
  ASSERT_TRUE(plainBack.has_value());
  // A y below 64 puts the button inside the status bar and bar strip at the top of the window.
  EXPECT_LT(plainBack->center.y, 64);
  window_->tap(plainBack->center);
  settle();
  EXPECT_EQ(1u, navigation->viewControllers().size());
}

TEST_F(ScreenNavigation, TheBarsBackgroundPictureIsAViewReachingBehindTheStatusBar) {
  // The picture is set on the appearance before any bar exists, and the bar created next takes it
  // up.
  ui::NavigationBar::appearance().setBackgroundImage(picture(320, 64), ui::BarMetrics::Default);
  auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window_->setRootViewController(navigation);
  window_->makeKeyAndVisible();
  ui::View::flushPendingPasses();
  auto bar = navigation->navigationBar();
  ASSERT_EQ(bar, bar->backgroundView()->superview());
  EXPECT_EQ(bar->backgroundView(), bar->subviews().front()) << "behind the title and the items";
  // The picture is 64 tall while the bar starts 20 below the window's top. The view therefore sits
  // at y -20 so that it reaches the window's top edge.
  EXPECT_EQ(Rect(0, -20, 320, 64), bar->backgroundView()->frame());
  // A 44-tall picture set on the bar itself replaces the appearance's picture and fits the bar
  // exactly. layoutIfNeeded makes the frame current before it is read.
  bar->setBackgroundImage(picture(320, 44), ui::BarMetrics::Default);
  bar->layoutIfNeeded();
  EXPECT_EQ(Rect(0, 0, 320, 44), bar->backgroundView()->frame()) << "its own picture before the appearance's";
}

TEST_F(ScreenNavigation, APictureItemIsFoundByItsAccessibilityLabelAndRunsItsAction) {
  auto root = std::make_shared<ui::ViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(root);
  window_->setRootViewController(navigation);
  window_->makeKeyAndVisible();
  auto pushed = std::make_shared<ui::ViewController>();
  int cancelled = 0;
  // The action pops without animation, so after the tap the stack count can be checked without
  // settling.
  auto cancel = std::make_shared<ui::BarButtonItem>(picture(20, 20), ui::BarButtonItem::Style::Done,
                                                    [&](ui::BarButtonItem&) {
                                                      ++cancelled;
                                                      navigation->popViewControllerAnimated(false);
                                                    });
  // The item has a picture and no title, so find matches this label.
  cancel->setAccessibilityLabel("返回");
  cancel->setTintColor(Color::whiteColor());
  pushed->navigationItem()->setLeftBarButtonItem(cancel);
  pushed->navigationItem()->setTitleView(std::make_shared<ui::View>(Rect(0, 0, 100, 30)));
  navigation->pushViewController(pushed, false);
  ui::View::flushPendingPasses();

  auto found = ui::find("返回");
  ASSERT_TRUE(found.has_value());
  // Tints: the item's own first, then the bar's, then the appearance's.
  ui::NavigationBar::appearance().tintColor = Color::greenColor();
  auto titled = std::make_shared<ui::BarButtonItem>("完成", ui::BarButtonItem::Style::Done, nullptr);
  pushed->navigationItem()->setRightBarButtonItem(titled);
  EXPECT_EQ(Color::greenColor(), *ui::find("完成")->view->tintColor());
  navigation->navigationBar()->setTintColor(Color::redColor());
  // The item is set again after the bar's tint changes, and its control then carries red: the
  // bar's tint wins over the appearance's.
  pushed->navigationItem()->setRightBarButtonItem(titled);
  EXPECT_EQ(Color::redColor(), *ui::find("完成")->view->tintColor());
  // The picture item keeps its own white, which wins over both the bar's and the appearance's
  // tint.
  EXPECT_EQ(Color::whiteColor(), *found->view->tintColor());
  EXPECT_EQ(Rect(0, 0, 100, 30).size, navigation->navigationBar()->titleView()->frame().size);
  // The picture is a template: drawn in the item's tint.
  auto shot = ui::snapshotView(*window_, 1);
  ASSERT_TRUE(shot);
  // The centre pixel of the black template picture comes out with full red and blue, as the white
  // tint would draw it.
  gfx::Pixel ink = shot->bitmap()->pixel(static_cast<int>(found->center.x), static_cast<int>(found->center.y));
  EXPECT_EQ(255, ink.r);
  EXPECT_EQ(255, ink.b);
  // The action runs inside the tap itself, with no pumping of the loop.
  window_->tap(found->center);
  EXPECT_EQ(1, cancelled);
  EXPECT_EQ(1u, navigation->viewControllers().size());
}

TEST_F(ScreenNavigation, ViewsExtendUnderTheBarWithScrollInsetsOrStartBelowIt) {
  auto table = std::make_shared<ui::TableViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(table);
  window_->setRootViewController(navigation);
  window_->makeKeyAndVisible();
  ui::View::flushPendingPasses();
  // Under the translucent bar: the whole screen, the table inset by status bar and bar.
  EXPECT_EQ(Rect(0, 0, 320, 568), table->view()->frame());
  EXPECT_EQ(64, table->tableView()->contentInset().top);

  auto below = std::make_shared<ui::TableViewController>();
  below->setEdgesForExtendedLayout(ui::UIRectEdgeNone);
  navigation->pushViewController(below, false);
  ui::View::flushPendingPasses();
  // With no extended edges the view starts under the bar: y 64, height 568 - 64 = 504. No inset is
  // needed there.
  EXPECT_EQ(Rect(0, 64, 320, 504), below->view()->frame());
  EXPECT_EQ(0, below->tableView()->contentInset().top);

  auto kept = std::make_shared<ui::TableViewController>();
  // With automatic adjustment off, the inset stays 0 even under the bar.
  kept->setAutomaticallyAdjustsScrollViewInsets(false);
  navigation->pushViewController(kept, false);
  ui::View::flushPendingPasses();
  EXPECT_EQ(0, kept->tableView()->contentInset().top);
  // The table controller serves as its own table's data source.
  EXPECT_EQ(kept->tableView()->dataSource().get(), static_cast<ui::TableViewDataSource*>(kept.get()));
}

TEST_F(ScreenNavigation, AnAlertLiesOverTheWindowDimsItsTintAndTakesTapsOnItsButtons) {
  auto field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 40));
  field->setPlaceholder("昵称");
  window_->addSubview(field);
  window_->makeKeyAndVisible();
  // The field's tint before any alert. It is used to show both the dimming and its undoing.
  const Color blue = *field->tintColor();
  std::vector<int64_t> pressed;
  // "知道了" is the cancel button and "重试" the only other one. The test expects that tapping "重试"
  // hands index 1 to the handler.
  auto alert = std::make_shared<ui::AlertView>("登录失效", "登录状态已经失效，请重新登录。", nullptr, "知道了",
                                               std::vector<std::string>{"重试"});
  alert->setHandler([&](ui::AlertView&, int64_t index) { pressed.push_back(index); });
  alert->show();
  EXPECT_NE(blue, *field->tintColor()) << "the window's tint is dimmed under an alert";
  EXPECT_TRUE(ui::find("登录状态已经失效，请重新登录。").has_value());
  auto shot = ui::snapshotView(*window_, 1);
  ASSERT_TRUE(shot);
  auto button = ui::find("重试");
  ASSERT_TRUE(button.has_value());
  // The button lies one container below the alert view, not directly in it.
  EXPECT_EQ(alert.get(), button->view->superview()->superview().get());
  window_->tap(button->center);
  EXPECT_EQ((std::vector<int64_t>{1}), pressed);
  // Tapping a button dismisses the alert: it is no longer listed, it has left the window, and the
  // field's tint is back.
  EXPECT_TRUE(ui::AlertView::visibleAlertViews().empty());
  EXPECT_EQ(nullptr, alert->superview());
  EXPECT_EQ(blue, *field->tintColor());

  auto sheet = std::make_shared<ui::ActionSheet>("", nullptr, "取消", "拍照", std::vector<std::string>{"从手机相册选取"});
  // The sheet is shown from the field rather than from a controller.
  sheet->showInView(field);
  auto cancel = ui::find("取消");
  ASSERT_TRUE(cancel.has_value());
  // A larger y means lower on screen, so the cancel button sits below "拍照".
  EXPECT_GT(cancel->center.y, ui::find("拍照")->center.y) << "the cancel button apart, at the bottom";
  // tapFound finds and taps in one call. The tap on the sheet's other button dismisses it.
  EXPECT_TRUE(ui::tapFound("从手机相册选取"));
  EXPECT_TRUE(ui::ActionSheet::visibleActionSheets().empty());
}

TEST_F(ScreenNavigation, AWindowsSnapshotShowsTheBarTheFieldsAndTheKeyboard) {
  auto root = std::make_shared<ui::ViewController>();
  root->setTitle("秘密");
  auto navigation = std::make_shared<ui::NavigationController>(root);
  window_->setRootViewController(navigation);
  window_->makeKeyAndVisible();
  root->view()->setBackgroundColor(Color::whiteColor());
  auto field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 40));
  field->setText("你好");
  root->view()->addSubview(field);
  auto textView = std::make_shared<ui::TextView>(Rect(10, 160, 300, 100));
  textView->setText("匿名发表秘密");
  root->view()->addSubview(textView);
  ui::View::flushPendingPasses();
  // Reports whether any pixel in the box is dark on all three channels, as text drawn on a light
  // background would be. The box is taken in snapshot pixels, with its max edges excluded.
  auto hasInk = [](const gfx::Image& image, const Rect& box) {
    for (int y = static_cast<int>(box.minY()); y < box.maxY(); ++y) {
      for (int x = static_cast<int>(box.minX()); x < box.maxX(); ++x) {
        gfx::Pixel p = image.bitmap()->pixel(x, y);
        if (p.r < 100 && p.g < 100 && p.b < 100) return true;
      }
    }
    return false;
  };
  auto before = ui::snapshotView(*window_, 1);
  ASSERT_TRUE(before);
  auto title = ui::find("秘密");
  ASSERT_TRUE(title.has_value());
  // The title's bounds are converted out of the title view's own coordinates to match the
  // snapshot's grid.
  EXPECT_TRUE(hasInk(*before, title->view->convertRectToView(title->view->bounds(), nullptr)));
  EXPECT_TRUE(hasInk(*before, field->frame()));
  EXPECT_TRUE(hasInk(*before, textView->frame()));

  // Making the field first responder is what brings up the keyboard.
  field->becomeFirstResponder();
  ASSERT_TRUE(ui::isKeyboardVisible());
  auto typing = ui::snapshotView(*window_, 1);
  // This pixel is 100 points above the bottom centre, inside the keyboard. It is opaque but not
  // the white view's full blue.
  gfx::Pixel panel = typing->bitmap()->pixel(160, 568 - 100);
  EXPECT_EQ(255, panel.a);
  EXPECT_NE(255, panel.b) << "the keyboard covers the white view";
  // A point between the text view and the keyboard is unchanged, so the keyboard covers only its
  // own band.
  EXPECT_EQ(before->bitmap()->pixel(160, 300), typing->bitmap()->pixel(160, 300));
}

}  // namespace
