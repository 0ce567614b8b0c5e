// The view additions: addition values and their sweep, the HUD shortcuts across windows, the
// toolkit HUD's keyboard move, and the subview searches.
#include <gtest/gtest.h>

#include "platform/foundation/random.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/label.h"
#include "platform/ui/responder.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "src/util/grv_string.h"
#include "src/uikit/grv_view.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

// Draws that never trigger the sweep (999 % 1000 is not below 5).
constexpr uint32_t kNoSweep = 999;

// Each test starts and ends with the application and the view addition table reset.
class GRVViewTest : public qmtest::MainLoopTest {
 protected:
  GRVViewTest() {
    ui::Application::resetForTesting();
    GRVView::resetAdditionValuesForTesting();
  }
  ~GRVViewTest() override {
    // Also drops the keyboard and first-responder state that the keyboard test leaves behind.
    ui::detail::forgetKeyboard();
    ui::Responder::resetForTesting();
    ui::Application::resetForTesting();
    GRVView::resetAdditionValuesForTesting();
  }

  static ui::ViewPtr makeView() { return std::make_shared<ui::View>(Rect(0, 0, 320, 568)); }
  // Made key and visible, so it counts among the windows the HUD shortcuts look at.
  static std::shared_ptr<ui::Window> shownWindow() {
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    return window;
  }
};

TEST_F(GRVViewTest, FirstValueGivesTheViewARandomIdentifier) {
  // Sweep draw, then three identifier draws (the second prints as -1).
  ns::ScopedRandom random(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{kNoSweep, 1, 0xFFFFFFFF, 42}));
  auto view = makeView();
  view->setAccessibilityIdentifier("avatar");
  // The first value replaces the existing "avatar" identifier with the MD5 of the three identifier
  // draws printed in order: "1", "-1" and "42" give "1-142".
  GRVView::setAdditionValue(view, ns::Value("a"), "first");
  EXPECT_EQ(view->accessibilityIdentifier(), GRVString::stringByMD5Hash("1-142"));

  // The next value joins the same entry; the identifier stays.
  std::string identifier = view->accessibilityIdentifier();
  GRVView::setAdditionValue(view, ns::Value(7), "second");
  EXPECT_EQ(view->accessibilityIdentifier(), identifier);
  EXPECT_EQ(GRVView::valueForAdditionKey(*view, "first"), ns::Value("a"));
  EXPECT_EQ(GRVView::valueForAdditionKey(*view, "second"), ns::Value(7));
  EXPECT_TRUE(GRVView::valueForAdditionKey(*view, "third").isNil());

  // Setting an existing key replaces its value.
  GRVView::setAdditionValue(view, ns::Value("b"), "first");
  EXPECT_EQ(GRVView::valueForAdditionKey(*view, "first"), ns::Value("b"));

  auto other = makeView();
  // A fresh view reads nil for a key set on another view.
  EXPECT_TRUE(GRVView::valueForAdditionKey(*other, "first").isNil());
}

TEST_F(GRVViewTest, SweepDropsTheValuesOfViewsThatAreGone) {
  // Each of the two sets consumes one sweep draw (999, so no sweep) and three identifier draws.
  auto random = std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{kNoSweep, 1, 2, 3, kNoSweep, 4, 5, 6});
  ns::ScopedRandom scoped(random);
  std::string identifier;
  {
    // This view is destroyed at the end of the block, but its entry stays in the table until a
    // sweep.
    auto gone = makeView();
    GRVView::setAdditionValue(gone, ns::Value("kept"), "key");
    identifier = gone->accessibilityIdentifier();
  }
  auto alive = makeView();
  GRVView::setAdditionValue(alive, ns::Value("mine"), "key");
  // A view that carries the dead view's identifier still reads its values until a sweep.
  auto lookalike = makeView();
  // Values are found by identifier, so a different view with the same identifier reads the dead
  // view's entry.
  lookalike->setAccessibilityIdentifier(identifier);
  EXPECT_EQ(GRVView::valueForAdditionKey(*lookalike, "key"), ns::Value("kept"));

  // 1003 % 1000 = 3: this set sweeps first.
  ns::ScopedRandom sweeping(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{1003}));
  // The sweep runs during this set and removes the entry the lookalike was reading, while the live
  // view's values survive.
  GRVView::setAdditionValue(alive, ns::Value("again"), "other");
  EXPECT_TRUE(GRVView::valueForAdditionKey(*lookalike, "key").isNil());
  EXPECT_EQ(GRVView::valueForAdditionKey(*alive, "key"), ns::Value("mine"));
}

TEST_F(GRVViewTest, SubviewSearchesGoDepthFirstWhenRecursive) {
  auto root = makeView();
  auto label = std::make_shared<ui::Label>();
  auto container = makeView();
  auto inner = std::make_shared<ui::TextField>();
  auto sibling = std::make_shared<ui::TextField>();
  // The tree: root holds label, container (which holds inner) and sibling, in that order.
  root->addSubview(label);
  root->addSubview(container);
  container->addSubview(inner);
  root->addSubview(sibling);
  label->setTag(5);
  inner->setTag(7);
  sibling->setTag(7);

  // Without recursion only root's direct children are checked, so sibling is found; with recursion
  // container is searched before sibling, giving inner.
  EXPECT_EQ(GRVView::subviewWithClass(*root, ui::TextField::staticClass()), sibling);
  EXPECT_EQ(GRVView::subviewWithClass(*root, ui::TextField::staticClass(), true), inner);
  EXPECT_EQ(GRVView::subviewWithClass<ui::TextField>(*root, true), inner);
  // label comes first and matches, because a Label is a View.
  EXPECT_EQ(GRVView::subviewWithClass(*root, ui::View::staticClass()), label);  // subclasses match
  EXPECT_EQ(GRVView::subviewWithClass(*root, ui::TextView::staticClass(), true), nullptr);

  EXPECT_EQ(GRVView::subviewWithTagId(*root, 7), sibling);
  EXPECT_EQ(GRVView::subviewWithTagId(*root, 7, true), inner);
  EXPECT_EQ(GRVView::subviewWithTagId(*root, 5, true), label);
  EXPECT_EQ(GRVView::subviewWithTagId(*root, 9, true), nullptr);

  // Only root's direct children are detached; inner stays inside container.
  GRVView::removeAllSubviews(*root);
  EXPECT_TRUE(root->subviews().empty());
  EXPECT_EQ(container->superview(), nullptr);
  EXPECT_EQ(inner->superview(), container);
}

TEST_F(GRVViewTest, ShowHUDUsesTheSecondWindowAndHideHUDTheLast) {
  auto view = makeView();
  // No window, or one: over the view itself.
  auto hud = GRVView::showHUD(view);
  EXPECT_EQ(hud->superview(), view);
  GRVView::hideHUD(view);
  // Advancing 0.3 s lets the hide finish and remove the HUD.
  clock_->advance(0.3);
  EXPECT_EQ(hud->superview(), nullptr);

  auto first = shownWindow();
  auto second = shownWindow();
  // With two windows shown, the HUD goes into the second one.
  hud = GRVView::showHUD(view);
  EXPECT_EQ(hud->superview(), second);
  EXPECT_DOUBLE_EQ(hud->yOffset(), 0);  // a window host is not raised
  GRVView::hideHUD(view);
  clock_->advance(0.3);
  EXPECT_EQ(hud->superview(), nullptr);

  // With three, showing still uses the second, while hiding looks only in the last and the view.
  auto third = shownWindow();
  hud = GRVView::showHUD(view);
  EXPECT_EQ(hud->superview(), second);
  // Extra HUDs on the view and on the third window, to see where hideHUD looks.
  auto onView = GRVProgressHUD::showHUDAddedTo(view, false);
  auto onLast = GRVProgressHUD::showHUDAddedTo(third, false);
  GRVView::hideHUD(view);
  clock_->advance(0.3);
  // The HUD in the second window survives, because hiding never looks there when three windows are
  // shown.
  EXPECT_EQ(hud->superview(), second);
  EXPECT_EQ(onView->superview(), nullptr);
  EXPECT_EQ(onLast->superview(), nullptr);
}

TEST_F(GRVViewTest, TextHUDHidesAfterItsDelayOrWaitsForHideHUD) {
  auto view = makeView();
  // Without text no HUD is made and nothing is added to the view.
  EXPECT_EQ(GRVView::showHUDWithText(view, std::nullopt, 1), nullptr);
  EXPECT_TRUE(view->subviews().empty());

  auto toast = GRVView::showHUDWithText(view, "已复制", 1.5);
  EXPECT_EQ(toast->mode(), PGProgressHUDModeText);
  EXPECT_EQ(toast->label()->text(), "已复制");
  EXPECT_DOUBLE_EQ(toast->yOffset(), GRVProgressHUD::kRaisedYOffset);
  clock_->advance(1.5);
  // After the 1.5 s delay the toast is fading out, and 0.3 s later it is finished but still
  // attached.
  EXPECT_DOUBLE_EQ(toast->alpha(), 0.02);
  clock_->advance(0.3);
  EXPECT_TRUE(toast->isFinished());
  EXPECT_EQ(toast->superview(), view);  // a delayed hide does not remove

  // A delay of 0 means no automatic hide, so only hideHUD removes it.
  auto lasting = GRVView::showHUDWithText(view, "常驻", 0);
  clock_->advance(60);
  EXPECT_DOUBLE_EQ(lasting->alpha(), 1);
  GRVView::hideHUD(view);
  clock_->advance(0.3);
  EXPECT_EQ(lasting->superview(), nullptr);

  // The loading form uses indeterminate mode with a fixed loading text.
  auto loading = GRVView::showHUDWithLoadingView(view);
  EXPECT_EQ(loading->mode(), PGProgressHUDModeIndeterminate);
  EXPECT_EQ(loading->label()->text(), "加载中...");
}

TEST_F(GRVViewTest, ToolkitHUDMovesIntoTheLastWindowWhenTheKeyboardComes) {
  auto window = shownWindow();
  auto form = makeView();
  window->addSubview(form);
  auto box = makeView();
  auto field = std::make_shared<ui::TextField>(Rect(10, 10, 200, 30));
  box->addSubview(field);
  form->addSubview(box);

  // The form holds a text field, two levels down, so the HUD listens for the keyboard and is
  // raised to -32.
  auto hud = GRVProgressHUD::showHUDAddedTo(form, false);
  EXPECT_TRUE(hud->isListeningForKeyboard());
  EXPECT_DOUBLE_EQ(hud->yOffset(), -32);
  // When the keyboard comes, the HUD moves into the window with no offset and stops listening.
  field->becomeFirstResponder();
  EXPECT_EQ(hud->superview(), window);
  EXPECT_DOUBLE_EQ(hud->yOffset(), 0);
  EXPECT_FALSE(hud->isListeningForKeyboard());

  // Without a text input the HUD stays where it is.
  field->resignFirstResponder();
  auto plain = makeView();
  window->addSubview(plain);
  // plain has no text input, so its HUD never listens.
  auto still = GRVProgressHUD::showHUDAddedTo(plain, false);
  EXPECT_FALSE(still->isListeningForKeyboard());

  // Hiding stops the listening.
  auto hidden = GRVProgressHUD::showHUDAddedTo(form, false);
  // Hiding ends the listening, so the later first responder leaves this HUD on form.
  hidden->hide(false);
  EXPECT_FALSE(hidden->isListeningForKeyboard());
  field->becomeFirstResponder();
  EXPECT_EQ(hidden->superview(), form);
  EXPECT_EQ(still->superview(), plain);
}

}  // namespace
