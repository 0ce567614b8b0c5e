/*
 * Tests for the alert view and action sheet. Each test builds one, shows it, presses a button
 * through pressButton, and checks the button indices, the delegate or handler callbacks and the
 * static list of visible instances. The fixture clears both static registries before and after
 * every test, so a view left on screen by one test is never seen by the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/action_sheet.h"
#include "platform/ui/alert_view.h"

namespace {

// Logs each delegate callback as a string, so one vector comparison checks both the content and
// the order of click, will-dismiss and did-dismiss.
class AlertRecorder : public ui::AlertViewDelegate {
 public:
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int64_t index) override {
    events.push_back("clicked tag=" + std::to_string(alert.tag()) + " index=" + std::to_string(index));
  }
  void alertViewWillDismissWithButtonIndex(ui::AlertView&, int64_t index) override {
    events.push_back("will " + std::to_string(index));
  }
  void alertViewDidDismissWithButtonIndex(ui::AlertView&, int64_t index) override {
    events.push_back("did " + std::to_string(index));
  }
  std::vector<std::string> events;
};

class Alerts : public ::testing::Test {
 protected:
  Alerts() { reset(); }
  ~Alerts() override { reset(); }
  static void reset() {
    ui::AlertView::resetForTesting();
    ui::ActionSheet::resetForTesting();
  }
};

// The cancel title takes index 0 and the single other title takes 1, so index 2 is out of range
// and pressButton returns false for it.
TEST_F(Alerts, ButtonPressReachesTheDelegateWithTheTag) {
  auto delegate = std::make_shared<AlertRecorder>();
  auto alert = std::make_shared<ui::AlertView>("提醒", "该手机号码已经注册过了，是否直接登录？", delegate, "不了",
                                               std::vector<std::string>{"直接登录"});
  alert->setTag(99999);
  EXPECT_FALSE(alert->pressButton(0)) << "not shown yet";
  alert->show();
  alert.reset();  // the shown alert stays alive
  // The alert is reached again through the static list, which is what keeps it alive after the
  // local pointer is reset.
  auto shown = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(shown);
  EXPECT_EQ("提醒", shown->title());
  EXPECT_EQ(0, shown->cancelButtonIndex());
  EXPECT_EQ(1, shown->firstOtherButtonIndex());
  EXPECT_EQ("直接登录", shown->buttonTitleAtIndex(1));
  EXPECT_FALSE(shown->pressButton(2)) << "out of range";
  EXPECT_TRUE(shown->pressButton(1));
  // The click comes first, then will-dismiss, then did-dismiss, and all three carry the pressed
  // index; the click also carries the tag set before showing.
  EXPECT_EQ((std::vector<std::string>{"clicked tag=99999 index=1", "will 1", "did 1"}), delegate->events);
  EXPECT_TRUE(ui::AlertView::visibleAlertViews().empty());
  EXPECT_FALSE(shown->pressButton(1)) << "a dismissed alert takes no more presses";
}

TEST_F(Alerts, HandlerFormAndButtonIndicesWithoutCancel) {
  // An empty cancel title means no cancel button, so both indices are -1 until addButtonWithTitle
  // appends a button at index 0.
  auto alert = std::make_shared<ui::AlertView>("", "设备不支持短信功能", nullptr, "");
  EXPECT_EQ(-1, alert->cancelButtonIndex());
  EXPECT_EQ(-1, alert->firstOtherButtonIndex());
  EXPECT_EQ(0, alert->addButtonWithTitle("确定"));
  int64_t pressed = -1;
  // With no delegate, the handler receives the pressed index.
  alert->setHandler([&](ui::AlertView&, int64_t index) { pressed = index; });
  alert->show();
  alert->show();  // showing twice records it once
  EXPECT_EQ(1u, ui::AlertView::visibleAlertViews().size());
  EXPECT_TRUE(alert->pressButton(0));
  EXPECT_EQ(0, pressed);
}

class SheetRecorder : public ui::ActionSheetDelegate {
 public:
  void actionSheetClickedButtonAtIndex(ui::ActionSheet&, int64_t index) override { clicked.push_back(index); }
  std::vector<int64_t> clicked;
};

// The destructive button takes 0, the one other title takes 1, and cancel goes last at 2.
TEST_F(Alerts, ActionSheetPutsDestructiveFirstAndCancelLast) {
  auto delegate = std::make_shared<SheetRecorder>();
  auto view = std::make_shared<ui::View>(gfx::Rect(0, 0, 320, 568));
  auto sheet = std::make_shared<ui::ActionSheet>("", delegate, "取消", "拍照", std::vector<std::string>{"从手机相册选取"});
  EXPECT_EQ(0, sheet->destructiveButtonIndex());
  EXPECT_EQ(1, sheet->firstOtherButtonIndex());
  EXPECT_EQ(2, sheet->cancelButtonIndex());
  sheet->showInView(view);
  ASSERT_EQ(1u, ui::ActionSheet::visibleActionSheets().size());
  EXPECT_EQ(view, sheet->shownInView());
  // Pressing through the static list reaches the same sheet, and the press removes it from the
  // list.
  EXPECT_TRUE(ui::ActionSheet::visibleActionSheets().front()->pressButton(1));
  EXPECT_EQ(std::vector<int64_t>{1}, delegate->clicked);
  EXPECT_TRUE(ui::ActionSheet::visibleActionSheets().empty());
}

}  // namespace
