/*
 * Checks GLSideMenu, a column of round items that slides in from the left or right edge over a
 * blurred strip of the screen, reports taps and selection changes to its delegate, and dismisses
 * on a tap outside the column. It also checks GLMenuItemView's darkening on touch, gl_Blur's blur,
 * saturation, tint and mask, and gl_Screenshot. The SideMenu fixture builds a window at scale 1
 * around a plain root controller. It resets the application, screen, device, responder and
 * recorded visible sidebar before and after each test. Recorder turns delegate callbacks into
 * strings so whole sequences can be compared, and homeMenu builds the four-item menu most tests
 * use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/find.h"
#include "platform/ui/responder.h"
#include "platform/ui/screen.h"
#include "platform/ui/shape_layer.h"
#include "platform/ui/window.h"
#include "src/uikit/gl_image_effects.h"
#include "src/uikit/gl_side_menu.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

// The scale makes pixel size and point size differ: a 1 x 10 bitmap at scale 2 is half a point
// wide, which the blur tests use as a picture that is too small.
gfx::ImagePtr solidImage(int width, int height, gfx::Pixel colour, double scale = 1) {
  gfx::Bitmap pixels(width, height);
  pixels.fill(colour);
  return std::make_shared<const gfx::Image>(std::move(pixels), scale);
}

// std::to_string prints the bools as 1 and 0, so willShow 1 is an animated show and enable 0 2
// reports item 2 turned off.
class Recorder : public GLSideMenuDelegate {
 public:
  std::vector<std::string> events;
  void sidebarWillShowOnScreenAnimated(GLSideMenu&, bool a) override { add("willShow", a); }
  void sidebarDidShowOnScreenAnimated(GLSideMenu&, bool a) override { add("didShow", a); }
  void sidebarWillDismissFromScreenAnimated(GLSideMenu&, bool a) override { add("willDismiss", a); }
  void sidebarDidDismissFromScreenAnimated(GLSideMenu&, bool a) override { add("didDismiss", a); }
  void sidebarDidTapItemAtIndex(GLSideMenu&, size_t i) override { events.push_back("tap " + std::to_string(i)); }
  void sidebarDidEnableItemAtIndex(GLSideMenu&, bool enabled, size_t i) override {
    events.push_back("enable " + std::to_string(enabled) + " " + std::to_string(i));
  }
  // Returns the events so far and clears them, so each check sees only what happened since the
  // last one.
  std::vector<std::string> take() { return std::exchange(events, {}); }

 private:
  void add(const char* what, bool animated) { events.push_back(std::string(what) + " " + std::to_string(animated)); }
};

using Events = std::vector<std::string>;

class SideMenu : public qmtest::MainLoopTest {
 protected:
  SideMenu() {
    reset();
    makeWindow({320, 568});
  }
  ~SideMenu() override { reset(); }

  static void reset() {
    ui::Application::resetForTesting();
    ui::Screen::resetForTesting();
    ui::Device::resetForTesting();
    ui::Responder::resetForTesting();
    // GLSideMenu keeps the last shown menu globally, so it is cleared between tests along with the
    // platform singletons.
    GLSideMenu::resetVisibleSidebarForTesting();
  }

  // Called again by a test to rebuild the window for another screen height; each call replaces
  // window_ and root_.
  void makeWindow(gfx::Size screen) {
    ui::Screen::mainScreen()->setSizeForTesting(screen);
    // Every showing blurs a screenful; at scale 1 that stays quick.
    ui::Screen::mainScreen()->setScaleForTesting(1);
    window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
    root_ = std::make_shared<ui::ViewController>();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    root_->view()->setBackgroundColor(gfx::Color::rgba(0.2, 0.4, 0.8));
  }

  // The home screen's menu: four items of 56 points in a column 159 wide.
  std::shared_ptr<GLSideMenu> homeMenu(std::optional<std::vector<gfx::Color>> colours = std::nullopt,
                                       std::optional<std::set<size_t>> selected = std::nullopt) {
    // Four copies of one white 8x8 picture; the captions, initial selection and border colours
    // pass through to the menu unchanged.
    std::vector<gfx::ImagePtr> images(4, solidImage(8, 8, {255, 255, 255, 255}));
    auto menu = GLSideMenu::initWithImages(images, std::vector<std::string>{"通知", "邀请", "一键", "设置"},
                                           std::move(selected), std::move(colours));
    menu->setItemSize({56, 56});
    menu->setWidth(159);
    menu->setDelegate(recorder_);
    return menu;
  }

  // Converts the item's centre from the scrolling column's coordinates to the window's, so it
  // follows the column's side and its scroll offset.
  static gfx::Point itemCentreInWindow(const GLSideMenu& menu, size_t i) {
    return menu.contentView()->convertPointToView(menu.itemViews()[i]->center(), nullptr);
  }
  static std::vector<std::shared_ptr<ui::ShapeLayer>> ripples(GLSideMenu& menu) {
    std::vector<std::shared_ptr<ui::ShapeLayer>> found;
    // Ripples are shape layers added to the menu's root layer; the tests expect them to pile up,
    // one per drawn ripple.
    for (const auto& layer : menu.view()->layer()->sublayers()) {
      if (auto shape = std::dynamic_pointer_cast<ui::ShapeLayer>(layer)) found.push_back(shape);
    }
    return found;
  }

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

// Border colours by item index: item 1's selection border is green.
const std::vector<gfx::Color> kColours = {gfx::Color::redColor(), gfx::Color::greenColor(), gfx::Color::blueColor(),
                                          gfx::Color::yellowColor()};

TEST_F(SideMenu, DefaultsOfANewMenu) {
  auto menu = GLSideMenu::initWithImages({solidImage(4, 4, {})});
  EXPECT_EQ(150, menu->width());
  EXPECT_EQ(gfx::Size(75, 75), menu->itemSize());
  EXPECT_EQ(0.25, menu->animationDuration());
  EXPECT_EQ(gfx::Color::white(0.2, 0.73), menu->tintColor());
  EXPECT_EQ(gfx::Color::rgba(1, 1, 1, 0.25), menu->itemBackgroundColor());
  EXPECT_EQ(2u, menu->borderWidth());
  EXPECT_FALSE(menu->showFromRight());
  EXPECT_FALSE(menu->isSingleSelect());
  EXPECT_FALSE(menu->blurView());
  EXPECT_TRUE(menu->contentView()->alwaysBounceVertical());
  EXPECT_FALSE(menu->contentView()->alwaysBounceHorizontal());
  EXPECT_FALSE(menu->contentView()->clipsToBounds());
  EXPECT_FALSE(menu->contentView()->showsVerticalScrollIndicator());
  ASSERT_EQ(1u, menu->itemViews().size());
  EXPECT_EQ(menu->contentView(), menu->itemViews()[0]->superview());
  EXPECT_EQ(gfx::Color::clearColor(), menu->itemViews()[0]->layer()->borderColor());
  EXPECT_EQ(30u, menu->supportedInterfaceOrientations());
}

TEST_F(SideMenu, ItemLayoutOnTheTallAndTheShortScreen) {
  struct Case {
    double screenHeight, firstTop, secondTop;
  } cases[] = {{568, 65, 186}, {480, 51.5, 159}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screenHeight);
    makeWindow({320, c.screenHeight});
    auto menu = homeMenu();
    menu->showAnimated(false);
    const auto& items = menu->itemViews();
    // The column is 159 wide and an item 56, so x = (159 - 56) / 2 = 51.5 centres it. The gap
    // between item tops, 186 - 65 = 121 and 159 - 51.5 = 107.5, is the item height plus the top
    // margin on each screen.
    EXPECT_EQ(Rect(51.5, c.firstTop, 56, 56), items[0]->frame());
    EXPECT_EQ(Rect(51.5, c.secondTop, 56, 56), items[1]->frame());
    // The corner radius is half the 56-point item, which makes the item round.
    EXPECT_EQ(28, items[3]->layer()->cornerRadius());
    EXPECT_EQ(gfx::Size(0, 481.5), menu->contentView()->contentSize()) << "left padding, whatever the screen";
    EXPECT_EQ(Rect(0, 0, 159, c.screenHeight), menu->contentView()->frame());
  }
}

TEST_F(SideMenu, ItemViewPutsThePictureInTheMiddleAndTheCaptionUnderIt) {
  auto menu = homeMenu();
  menu->showAnimated(false);
  auto item = menu->itemViews()[1];
  item->layoutIfNeeded();
  // The picture is inset 3.5 on each side, since 56 - 49 = 7. The caption starts at 46,
  // overlapping the item's bottom and running 40 points below it.
  EXPECT_EQ(Rect(3.5, 3.5, 49, 49), item->imageView()->frame());
  EXPECT_EQ(ui::ContentMode::ScaleAspectFit, item->imageView()->contentMode());
  EXPECT_EQ(Rect(0, 46, 56, 50), item->label()->frame());
  EXPECT_EQ("邀请", item->label()->text());
  EXPECT_EQ(ui::TextAlignment::Center, item->label()->textAlignment());
  EXPECT_EQ(gfx::Color::whiteColor(), item->label()->textColor());
  EXPECT_EQ(14, item->label()->font().pointSize());
}

TEST_F(SideMenu, ShowSlidesTheColumnInOverAGrowingFrostedStrip) {
  auto menu = homeMenu();
  const double start = clock_->now();
  menu->show();
  EXPECT_EQ(Events{"willShow 1"}, recorder_->take());
  EXPECT_EQ(root_, menu->parentViewController());
  EXPECT_EQ(root_->view(), menu->view()->superview());
  EXPECT_EQ(root_->view()->bounds(), menu->view()->frame());
  // The newly shown menu becomes the one GLSideMenu records as visible.
  EXPECT_EQ(menu, GLSideMenu::visibleSidebar());

  auto strip = menu->blurView();
  ASSERT_TRUE(strip);
  ASSERT_EQ(2u, menu->view()->subviews().size());
  EXPECT_EQ(strip, menu->view()->subviews()[0]) << "below the column";
  ASSERT_TRUE(strip->image());
  // The strip holds a picture of the whole 320 x 568 screen but, clipped and anchored top left,
  // shows only the part under the 159-point column.
  EXPECT_EQ(gfx::Size(320, 568), strip->image()->size());
  EXPECT_EQ(ui::ContentMode::TopLeft, strip->contentMode());
  EXPECT_TRUE(strip->clipsToBounds());
  EXPECT_EQ(Rect(0, 0, 159, 568), strip->frame());
  EXPECT_EQ(Rect(0, 0, 159, 568), menu->contentView()->frame());
  // On screen both start at the left edge: the column outside it, the strip with no width.
  auto column = std::get<gfx::Point>(menu->contentView()->presentationValue("position", start));
  // At the start the column's centre is at -79.5, putting the whole column just left of the screen
  // while the strip has no width.
  EXPECT_DOUBLE_EQ(-159.0 / 2, column.x);
  auto stripBounds = std::get<gfx::Rect>(strip->presentationValue("bounds", start));
  EXPECT_DOUBLE_EQ(0, stripBounds.size.width);

  // Only willShow is reported at once; didShow waits until the 0.25-second slide is over, hence
  // the move of 0.26.
  clock_->advance(0.26);
  EXPECT_EQ(Events{"didShow 1"}, recorder_->take());
}

TEST_F(SideMenu, FromTheRightTheColumnAndStripEndAtTheRightEdge) {
  auto menu = homeMenu();
  menu->setShowFromRight(true);
  menu->showAnimated(false);
  EXPECT_EQ((Events{"willShow 0", "didShow 0"}), recorder_->take());
  // From the right the column starts at 320 - 159 = 161, and a later layout pass must keep it
  // there.
  EXPECT_EQ(Rect(161, 0, 159, 568), menu->contentView()->frame());
  EXPECT_EQ(Rect(161, 0, 159, 568), menu->blurView()->frame());
  EXPECT_EQ(ui::ContentMode::TopRight, menu->blurView()->contentMode());
  menu->layoutSubviews();
  EXPECT_EQ(Rect(161, 0, 159, 568), menu->contentView()->frame());
}

TEST_F(SideMenu, ItemsSpringInOneAfterAnother) {
  auto menu = homeMenu();
  const double start = clock_->now();
  menu->showAnimated(false);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& item = menu->itemViews()[i];
    EXPECT_EQ(1, item->alpha());
    EXPECT_TRUE(item->layer()->transform().isIdentity());
    EXPECT_EQ(menu->itemBackgroundColor(), item->originalBackgroundColor());
    EXPECT_EQ(menu->itemBackgroundColor(), item->backgroundColor());
    EXPECT_EQ(2, item->layer()->borderWidth());
    auto fade = std::dynamic_pointer_cast<ui::BasicAnimation>(item->layer()->animationForKey("opacity"));
    ASSERT_TRUE(fade);
    // Item i starts fading in at 0.1 + 0.1 * i seconds and takes 0.5, so the fourth ends at 0.9
    // and all are done by 1.1, even though the menu itself was shown without animation.
    EXPECT_NEAR(start + 0.1 + 0.1 * static_cast<double>(i), fade->beginTime(), 1e-6) << "one after another";
    EXPECT_DOUBLE_EQ(0.5, fade->duration());
    EXPECT_EQ(1, ui::numberOf(fade->toValue()));
  }
  clock_->advance(1.1);
  for (const auto& item : menu->itemViews()) EXPECT_TRUE(item->layer()->animationKeys().empty());
}

TEST_F(SideMenu, WithoutSpringsItemsPopPastTheirSizeAndSettleBack) {
  // With this older system version the items start at 1.1 times their size and shrink back to
  // identity, the last item later than the first.
  ui::Device::currentDevice()->setSystemVersion("6.1");
  auto menu = homeMenu();
  menu->showAnimated(false);
  const auto& first = menu->itemViews()[0];
  EXPECT_DOUBLE_EQ(1.1, first->layer()->transform().m11);
  clock_->advance(0.31);  // its delay and the pop
  EXPECT_TRUE(first->layer()->transform().isIdentity());
  EXPECT_DOUBLE_EQ(1.1, menu->itemViews()[3]->layer()->transform().m11) << "the last item pops later";
  clock_->advance(1);
  EXPECT_TRUE(menu->itemViews()[3]->layer()->transform().isIdentity());
}

TEST_F(SideMenu, TapOutsideTheColumnDismissesWithAnimation) {
  auto menu = homeMenu();
  menu->showAnimated(false);
  recorder_->take();
  // Point (300, 300) lies right of the 159-point column, so the tap dismisses; the frames already
  // hold the end values while the slide is still running.
  window_->tap({300, 300});
  EXPECT_EQ(Events{"willDismiss 1"}, recorder_->take());
  EXPECT_EQ(root_, menu->parentViewController()) << "still sliding out";
  EXPECT_EQ(Rect(-159, 0, 159, 568), menu->contentView()->frame());
  EXPECT_EQ(Rect(0, 0, 0, 568), menu->blurView()->frame());
  clock_->advance(0.26);
  EXPECT_EQ(Events{"didDismiss 1"}, recorder_->take());
  EXPECT_EQ(nullptr, menu->parentViewController());
  EXPECT_EQ(nullptr, menu->view()->superview());
  EXPECT_EQ(menu, GLSideMenu::visibleSidebar()) << "the last shown menu stays recorded";
}

TEST_F(SideMenu, TapInTheColumnButOnNoItemDoesNothing) {
  auto menu = homeMenu();
  menu->showAnimated(false);
  recorder_->take();
  // The three points lie between the first and second items (65 to 121, then 186), left of the
  // items inside the column, and below the last item; none may report or dismiss.
  for (gfx::Point p : {gfx::Point{79.5, 65 + 56 + 30}, gfx::Point{10, 100}, gfx::Point{79.5, 560}}) {
    window_->tap(p);
    EXPECT_EQ(Events{}, recorder_->take()) << p.x << ", " << p.y;
  }
  EXPECT_EQ(root_, menu->parentViewController());
}

TEST_F(SideMenu, ATapOnACaptionsWordsReportsItsItem) {
  auto menu = homeMenu();
  menu->showAnimated(false);
  window_->layoutIfNeeded();
  recorder_->take();
  // Where a person (and the host's script) taps a caption: the middle of its words, below the
  // item's round picture.
  const auto found = ui::find("一键", window_);
  ASSERT_TRUE(found);
  // The found caption's centre lies outside item 2's frame, below its picture, yet tapping it
  // reports item 2.
  EXPECT_FALSE(menu->itemViews()[2]->frame().contains(
      menu->contentView()->convertPointFromView(found->center, nullptr)));
  ui::tapFound("一键", window_);
  EXPECT_EQ((Events{"tap 2", "enable 1 2"}), recorder_->take());
  // Beside the words, still within the caption's wide frame, is the column's.
  const gfx::Rect caption = menu->itemViews()[0]->label()->convertRectToView(menu->itemViews()[0]->label()->bounds(), nullptr);
  window_->tap({caption.midX(), caption.maxY() - 2});
  EXPECT_EQ(Events{}, recorder_->take());
  EXPECT_EQ(root_, menu->parentViewController());
}

TEST_F(SideMenu, WithoutBorderColoursEveryTapReportsTheInitialSelection) {
  auto menu = homeMenu(std::nullopt, std::set<size_t>{1});
  menu->showAnimated(false);
  recorder_->take();
  // Without colours each tap reports a change relative to the initial selection {1}: item 2, not
  // in it, gives enable 1 2 every time and item 1 gives enable 0 1. The selection still stays {1},
  // and no ripple is drawn.
  for (size_t i : {2, 2, 1}) window_->tap(itemCentreInWindow(*menu, i));
  EXPECT_EQ((Events{"tap 2", "enable 1 2", "tap 2", "enable 1 2", "tap 1", "enable 0 1"}), recorder_->take());
  EXPECT_EQ(std::set<size_t>{1}, menu->selectedIndices());
  EXPECT_TRUE(ripples(*menu).empty());
  EXPECT_EQ(root_, menu->parentViewController()) << "the menu never dismisses itself on an item";
}

TEST_F(SideMenu, MultipleSelectionTogglesAnItemWithBorderAndRipple) {
  auto menu = homeMenu(kColours);
  menu->showAnimated(false);
  recorder_->take();
  const auto& item = menu->itemViews()[1];

  window_->tap(itemCentreInWindow(*menu, 1));
  EXPECT_EQ((Events{"tap 1", "enable 1 1"}), recorder_->take());
  // The border takes the item's colour from kColours and animates to it; each toggle, on or off,
  // adds a ripple, so two taps leave two.
  EXPECT_EQ(gfx::Color::greenColor(), item->layer()->borderColor());
  EXPECT_TRUE(item->layer()->animationForKey("borderColor"));
  EXPECT_EQ(std::set<size_t>{1}, menu->selectedIndices());
  ASSERT_EQ(1u, ripples(*menu).size());

  window_->tap(itemCentreInWindow(*menu, 1));
  EXPECT_EQ((Events{"tap 1", "enable 0 1"}), recorder_->take());
  EXPECT_EQ(gfx::Color::clearColor(), item->layer()->borderColor());
  EXPECT_TRUE(menu->selectedIndices().empty());
  EXPECT_EQ(2u, ripples(*menu).size());
}

TEST_F(SideMenu, SingleSelectionMovesTheSelectionAndKeepsItOnASecondTap) {
  auto menu = homeMenu(kColours, std::set<size_t>{0});
  menu->setIsSingleSelect(true);
  // An initial selection is drawn before the menu is shown.
  EXPECT_EQ(gfx::Color::redColor(), menu->itemViews()[0]->layer()->borderColor()) << "selected from the start";
  menu->showAnimated(false);
  recorder_->take();

  window_->tap(itemCentreInWindow(*menu, 1));
  EXPECT_EQ((Events{"tap 1", "enable 1 1"}), recorder_->take());
  EXPECT_EQ(gfx::Color::clearColor(), menu->itemViews()[0]->layer()->borderColor());
  EXPECT_EQ(gfx::Color::greenColor(), menu->itemViews()[1]->layer()->borderColor());
  EXPECT_EQ(std::set<size_t>{1}, menu->selectedIndices());

  window_->tap(itemCentreInWindow(*menu, 1));
  // A second tap on the selected item still reports enable 0 1 but keeps the selection and its
  // green border.
  EXPECT_EQ((Events{"tap 1", "enable 0 1"}), recorder_->take());
  EXPECT_EQ(gfx::Color::greenColor(), menu->itemViews()[1]->layer()->borderColor());
  EXPECT_EQ(std::set<size_t>{1}, menu->selectedIndices());
  EXPECT_EQ(2u, ripples(*menu).size());
}

TEST_F(SideMenu, AnItemBeyondTheCaptionsAndColoursGivenHasNeither) {
  std::vector<gfx::ImagePtr> images(3, solidImage(8, 8, {255, 255, 255, 255}));
  auto menu = GLSideMenu::initWithImages(images, std::vector<std::string>{"一"}, std::set<size_t>{2},
                                         std::vector<gfx::Color>{gfx::Color::redColor()});
  menu->setDelegate(recorder_);
  // Only item 0 has a caption and a colour, so item 2 has an empty caption and a clear border even
  // though it is initially selected.
  EXPECT_EQ("", menu->itemViews()[2]->label()->text());
  EXPECT_EQ(gfx::Color::clearColor(), menu->itemViews()[2]->layer()->borderColor());
  menu->showAnimated(false);
  recorder_->take();
  // Tapping the selected item 2 reports it turned off but draws no ripple, having no colour; item
  // 0, which has red, does get one.
  window_->tap(itemCentreInWindow(*menu, 2));
  EXPECT_EQ((Events{"tap 2", "enable 0 2"}), recorder_->take());
  EXPECT_TRUE(ripples(*menu).empty());
  window_->tap(itemCentreInWindow(*menu, 0));
  EXPECT_EQ((Events{"tap 0", "enable 1 0"}), recorder_->take());
  EXPECT_EQ(1u, ripples(*menu).size());
}

TEST_F(SideMenu, TheRippleGrowsFromTheItemWhereverTheColumnIsAndScrolled) {
  auto menu = homeMenu(kColours);
  menu->setShowFromRight(true);
  menu->showAnimated(false);
  menu->contentView()->setContentOffset({0, 20});
  const double start = clock_->now();
  window_->tap(itemCentreInWindow(*menu, 0));
  auto found = ripples(*menu);
  ASSERT_EQ(1u, found.size());
  const auto& ripple = *found[0];
  // From the right the column starts at 161 and item 0's centre is 51.5 + 28 = 79.5 across, while
  // its centre height 65 + 28 rises by the 20-point scroll, giving (240.5, 73).
  EXPECT_EQ(gfx::Point(161 + 79.5, 65 + 28 - 20), ripple.position());
  // The path is the item's 56-point rounded square centred on the layer's position, with the
  // item's 28-point radius.
  EXPECT_EQ((ui::RoundedRectPath{Rect(-28, -28, 56, 56), 28}), ripple.path());
  EXPECT_EQ(gfx::Color::redColor(), ripple.strokeColor());
  EXPECT_EQ(gfx::Color::clearColor(), ripple.fillColor());
  EXPECT_EQ(2, ripple.lineWidth());
  EXPECT_EQ(0, ripple.opacity()) << "invisible once the animation is over";
  EXPECT_NEAR(1, ui::numberOf(ripple.presentationValue("opacity", start)), 1e-6);
  EXPECT_NEAR(1, ui::numberOf(ripple.presentationValue("transform.scale", start)), 1e-6);
  // The ripple grows from the item's size to 2.5 times it over about half a second.
  EXPECT_NEAR(2.5, ui::numberOf(ripple.presentationValue("transform.scale", start + 0.4999)), 1e-2);
}

TEST_F(SideMenu, ShowingTheSameMenuTwiceDismissesItFirst) {
  auto menu = homeMenu();
  menu->showAnimated(false);
  // Showing an already shown menu first dismisses it with animation, then shows it again without a
  // second child controller or a second strip.
  menu->showAnimated(false);
  EXPECT_EQ((Events{"willShow 0", "didShow 0", "willDismiss 1", "didDismiss 1", "willShow 0", "didShow 0"}),
            recorder_->take());
  EXPECT_EQ(1u, root_->childViewControllers().size());
  ASSERT_EQ(2u, menu->view()->subviews().size()) << "one strip, one column";
  EXPECT_EQ(menu->blurView(), menu->view()->subviews()[0]);
}

TEST_F(SideMenu, ShowingAnotherMenuDismissesTheOneShownBefore) {
  auto first = homeMenu();
  first->showAnimated(false);
  auto other = std::make_shared<Recorder>();
  auto second = homeMenu();
  second->setDelegate(other);
  second->show();
  // The second menu's show dismisses the first, whose delegate hears the dismissal; the second's
  // delegate hears only its own willShow.
  EXPECT_EQ((Events{"willShow 0", "didShow 0", "willDismiss 1", "didDismiss 1"}), recorder_->take());
  EXPECT_EQ(nullptr, first->parentViewController());
  EXPECT_EQ(second, GLSideMenu::visibleSidebar());
  EXPECT_EQ(Events{"willShow 1"}, other->take());
}

TEST_F(SideMenu, ShowGoesOverThePresentedController) {
  auto presented = std::make_shared<ui::ViewController>();
  root_->presentViewController(presented, false);
  auto menu = homeMenu();
  menu->showAnimated(false);
  // The menu attaches to the controller root_ presents rather than to root_ itself.
  EXPECT_EQ(presented, menu->parentViewController());
}

TEST_F(SideMenu, DismissCompletionHearsWhetherTheSlideFinished) {
  auto menu = homeMenu();
  menu->showAnimated(false);
  std::vector<bool> finished;
  // An unanimated dismissal calls the completion before returning; an animated one calls it after
  // the 0.25-second slide, both times with true.
  menu->dismissAnimated(false, [&](bool f) { finished.push_back(f); });
  EXPECT_EQ(std::vector<bool>{true}, finished);
  menu->showAnimated(false);
  menu->dismissAnimated(true, [&](bool f) { finished.push_back(f); });
  EXPECT_EQ(1u, finished.size());
  clock_->advance(0.26);
  EXPECT_EQ((std::vector<bool>{true, true}), finished);
}

TEST_F(SideMenu, RotationRetakesTheStripForTheNewSize) {
  auto menu = homeMenu();
  menu->showAnimated(false);
  auto before = menu->blurView()->image();
  root_->view()->setFrame(Rect(0, 0, 568, 320));
  menu->view()->setFrame(Rect(0, 0, 568, 320));
  // The test resizes the views itself, then expects the rotation hook to retake the strip at 568 x
  // 320 and refit the column and strip to the new height.
  menu->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft, 0.4);
  auto after = menu->blurView()->image();
  ASSERT_TRUE(after);
  EXPECT_NE(before, after);
  EXPECT_EQ(gfx::Size(568, 320), after->size());
  EXPECT_EQ(1, menu->view()->alpha());
  EXPECT_EQ(Rect(0, 0, 159, 320), menu->contentView()->frame());
  EXPECT_EQ(Rect(0, 0, 159, 320), menu->blurView()->frame());

  auto offScreen = homeMenu();
  // A menu that was never shown has no strip, and rotation does not create one.
  offScreen->willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft, 0.4);
  EXPECT_FALSE(offScreen->blurView());
}

TEST_F(SideMenu, ATouchedItemDarkensUntilTheFingerLifts) {
  auto menu = homeMenu();
  menu->showAnimated(false);
  const auto& item = menu->itemViews()[0];
  gfx::Point centre = itemCentreInWindow(*menu, 0);
  window_->touchDown(centre);
  // Touching an item lowers each colour channel of its 1, 1, 1, 0.25 background by 0.3 and keeps
  // alpha; lifting the finger restores the menu's item colour.
  EXPECT_EQ(gfx::Color::rgba(0.7, 0.7, 0.7, 0.25), item->backgroundColor());
  window_->touchUp(centre);
  EXPECT_EQ(menu->itemBackgroundColor(), item->backgroundColor());
}

TEST(MenuItemColour, DarkensEachComponentByAThirdOfTenAndStopsAtZero) {
  struct Case {
    std::optional<gfx::Color> colour, darkened;
  } cases[] = {
      {gfx::Color::rgba(1, 0.5, 0.2, 0.6), gfx::Color::rgba(0.7, 0.2, 0, 0.6)},
      {gfx::Color::white(0.2, 1), gfx::Color::rgba(0, 0, 0, 1)},
      {gfx::Color::white(0.9, 0.5), gfx::Color::rgba(0.6, 0.6, 0.6, 0.5)},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The expected values take 0.3 from red, green and blue, stop at 0 and keep alpha: 0.5 - 0.3 =
    // 0.2, while 0.2 - 0.3 stops at 0. No colour stays no colour.
    auto got = GLMenuItemView::darkenedColor(c.colour);
    ASSERT_EQ(c.darkened.has_value(), got.has_value());
    if (!got) continue;
    auto want = c.darkened->getRGBA(), have = got->getRGBA();
    EXPECT_NEAR(want.red, have.red, 1e-9);
    EXPECT_NEAR(want.green, have.green, 1e-9);
    EXPECT_NEAR(want.blue, have.blue, 1e-9);
    EXPECT_NEAR(want.alpha, have.alpha, 1e-9);
  }
}

TEST(MenuItemColour, AnItemWithNoColourKeepsItsBackgroundOnTouch) {
  auto item = GLMenuItemView::init();
  // With no background colour the item has nothing to darken or restore.
  item->touchesBegan({});
  EXPECT_EQ(std::nullopt, item->backgroundColor());
  item->touchesCancelled({});
  EXPECT_EQ(std::nullopt, item->backgroundColor());
}

// --- The strip's picture

class FrostedPicture : public ::testing::Test {
 protected:
  // The blurred picture takes the screen's scale, so the screen is reset after each test.
  ~FrostedPicture() override { ui::Screen::resetForTesting(); }
};

TEST_F(FrostedPicture, PicturesWithNothingToBlurGiveNothing) {
  auto red = solidImage(4, 4, {255, 0, 0, 255});
  // Each call lacks something to work on: no picture, a picture without pixels, one narrower than
  // a point, or a mask without pixels; each gives nullptr.
  EXPECT_EQ(nullptr, gl_Blur::applyBlurWithRadius(nullptr, 5, std::nullopt, 1.8, nullptr));
  EXPECT_EQ(nullptr,
            gl_Blur::applyBlurWithRadius(std::make_shared<const gfx::Image>(gfx::Size{10, 10}), 5, std::nullopt, 1.8,
                                         nullptr))
      << "no pixels";
  EXPECT_EQ(nullptr, gl_Blur::applyBlurWithRadius(solidImage(1, 10, {255, 0, 0, 255}, 2), 5, std::nullopt, 1.8,
                                                  nullptr))
      << "half a point wide";
  EXPECT_EQ(nullptr, gl_Blur::applyBlurWithRadius(red, 5, std::nullopt, 1.8,
                                                  std::make_shared<const gfx::Image>(gfx::Size{4, 4})))
      << "a mask without pixels";
}

TEST_F(FrostedPicture, BoxSideFromTheRadiusIsOdd) {
  struct Case {
    double radius;
    int box;
  } cases[] = {{10, 19}, {2, 5}, {0, 1}, {1, 3}};
  // Every expected side is odd, so the box has a centre pixel; a radius of 0 still gives a box of
  // 1.
  for (const auto& c : cases) EXPECT_EQ(c.box, gl_Blur::boxSizeForRadius(c.radius)) << c.radius;
}

TEST_F(FrostedPicture, BlurSaturationMaskAndTint) {
  const gfx::Pixel red{255, 0, 0, 255};
  struct Case {
    const char* what;
    double radius, saturation;
    std::optional<gfx::Color> tint;
    bool leftHalfMask;
    gfx::Pixel left, right;
  } cases[] = {
      {"untouched", 0, 1, std::nullopt, false, red, red},
      {"greyed under a blur", 1, 0, std::nullopt, false, {54, 54, 54, 255}, {54, 54, 54, 255}},
      {"saturation alone is not drawn", 0, 0, std::nullopt, false, red, red},
      {"greyed where the mask is opaque", 1, 0, std::nullopt, true, {54, 54, 54, 255}, red},
      {"tinted", 0, 1, gfx::Color::white(0, 0.5), false, {128, 0, 0, 255}, {128, 0, 0, 255}},
  };
  // The 20 x 10 red picture is at scale 1 but the output is at scale 2, so pixels (4, 10) and (36,
  // 10) are points (2, 5) and (18, 5), one in each half of the mask.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::ImagePtr mask;
    if (c.leftHalfMask) {
      gfx::Bitmap m(20, 10);
      for (int y = 0; y < 10; ++y) {
        // Only the left half of the mask is opaque; the right half stays clear, and that case
        // expects its right side untouched.
        for (int x = 0; x < 10; ++x) m.setPixel(x, y, {0, 0, 0, 255});
      }
      mask = std::make_shared<const gfx::Image>(std::move(m));
    }
    // The tint of black at half alpha over red gives 255 * 0.5, about 128, in the red channel.
    auto out = gl_Blur::applyBlurWithRadius(solidImage(20, 10, red), c.radius, c.tint, c.saturation, mask);
    ASSERT_TRUE(out);
    EXPECT_EQ(gfx::Size(20, 10), out->size());
    EXPECT_EQ(2, out->scale()) << "at the screen's scale";
    // Colour channels may differ by 3, but alpha must match exactly.
    auto near = [](gfx::Pixel a, gfx::Pixel b) {
      return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3 && a.a == b.a;
    };
    gfx::Pixel left = out->colorAtPixel(4, 10), right = out->colorAtPixel(36, 10);
    EXPECT_TRUE(near(c.left, left)) << int(left.r) << " " << int(left.g) << " " << int(left.b);
    EXPECT_TRUE(near(c.right, right)) << int(right.r) << " " << int(right.g) << " " << int(right.b);
  }
}

TEST_F(FrostedPicture, ABlurSpreadsAnEdge) {
  gfx::Bitmap pixels(40, 10);
  pixels.fill({255, 255, 255, 255});
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) pixels.setPixel(x, y, {0, 0, 0, 255});
  }
  auto out = gl_Blur::applyBlurWithRadius(std::make_shared<const gfx::Image>(std::move(pixels)), 5, std::nullopt, 1,
                                          nullptr);
  ASSERT_TRUE(out);
  // At the output scale of 2, pixel 38 is point 19, just left of the edge at 20, so it comes out
  // grey; pixel 0, far from the edge, stays black.
  EXPECT_GT(out->colorAtPixel(38, 10).r, 60);
  EXPECT_LT(out->colorAtPixel(38, 10).r, 190);
  EXPECT_EQ(0, out->colorAtPixel(0, 10).r);
}

TEST(MenuScreenshot, IsAJpegCopyOfTheViewAtScaleOne) {
  auto view = std::make_shared<ui::View>(Rect(0, 0, 16, 8));
  view->setBackgroundColor(gfx::Color::redColor());
  auto picture = gl_Screenshot::gl_screenshot(*view);
  ASSERT_TRUE(picture);
  EXPECT_EQ(gfx::Size(16, 8), picture->size());
  EXPECT_EQ(1, picture->scale());
  gfx::Pixel p = picture->colorAtPixel(8, 4);
  // Checked within limits rather than exactly, which allows for JPEG's lossy compression; a view
  // of zero size gives no picture.
  EXPECT_GT(p.r, 240);
  EXPECT_LT(p.g, 16);
  EXPECT_EQ(nullptr, gl_Screenshot::gl_screenshot(*std::make_shared<ui::View>(Rect(0, 0, 0, 0))));
}

}  // namespace
