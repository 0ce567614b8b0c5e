// GLSideMenu: a side menu that slides in over the current screen: a column of round items
// (GLMenuItemView), each a picture with a caption under it, over a strip of the screen's own
// picture blurred and tinted so the screen shows through frosted.
//
// The menu is a child controller of the controller it is shown in; its view covers that
// controller's view and a tap anywhere on it is the menu's: on an item or the words of its caption
// it reports the item to the delegate (and, when border colours were given, toggles the item's
// selection with a border and a ripple), in the column between items it does nothing, outside the
// column it dismisses the menu.
// The menu never dismisses itself on an item; the delegate does when it wants. The column
// (contentView) scrolls vertically and callers may add their own views to it.
//
// At most one menu is on screen: showing a menu first dismisses, unanimated, the one shown last
// (visibleSidebar), even when that is the same menu. visibleSidebar is held weakly, so a dismissed
// menu its owner let go of is not kept alive by it.
//
// Ownership: shared_ptr; the owner keeps the menu alive (the parent controller does while it is
// shown); the delegate is held weakly. Threads: main thread only. Failure: a picture that can't
// be blurred leaves the strip empty and the column still works; border colours or captions
// missing for an item leave that item without border or caption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizers.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"
#include "src/uikit/gl_menu_item_view.h"

class GLSideMenu;

// What the menu tells its owner. Every method is optional.
class GLSideMenuDelegate {
 public:
  virtual ~GLSideMenuDelegate() = default;
  virtual void sidebarWillShowOnScreenAnimated(GLSideMenu& /*sidebar*/, bool /*animated*/) {}
  virtual void sidebarDidShowOnScreenAnimated(GLSideMenu& /*sidebar*/, bool /*animated*/) {}
  virtual void sidebarWillDismissFromScreenAnimated(GLSideMenu& /*sidebar*/, bool /*animated*/) {}
  virtual void sidebarDidDismissFromScreenAnimated(GLSideMenu& /*sidebar*/, bool /*animated*/) {}
  // Every tap on an item, then sidebarDidEnableItemAtIndex right after it.
  virtual void sidebarDidTapItemAtIndex(GLSideMenu& /*sidebar*/, size_t /*index*/) {}
  // enabled: the item was not among the selected ones before the tap.
  virtual void sidebarDidEnableItemAtIndex(GLSideMenu& /*sidebar*/, bool /*enabled*/, size_t /*index*/) {}
};

class GLSideMenu : public ui::ViewController {
  NS_DECLARE_CLASS(GLSideMenu)
 public:
  using Completion = std::function<void(bool finished)>;

  // The answer of indexOfTap when no item is under the point (the largest index, as the
  // platform's lookups answer "not found").
  static constexpr size_t kNotFound = static_cast<size_t>(-1);
  // Where the first item sits on the 568-point-high screen.
  static constexpr double kTallScreenHeight = 568;
  static constexpr double kTallScreenTopPadding = 65;
  // The strip's blur: radius in points and saturation factor.
  static constexpr double kBlurRadius = 5.0;
  static constexpr double kBlurSaturation = 1.8;
  static constexpr double kRippleDuration = 0.5;
  static constexpr double kRippleScale = 2.5;
  // All orientations.
  static constexpr unsigned kAllInterfaceOrientations = 30;

  // labels and borderColors, when given, hold one entry per image. Without borderColors no
  // selection is shown and selectedIndices stays as given.
  static std::shared_ptr<GLSideMenu> initWithImages(std::vector<gfx::ImagePtr> images,
                                                    std::optional<std::vector<std::string>> labels,
                                                    std::optional<std::set<size_t>> selectedIndices,
                                                    std::optional<std::vector<gfx::Color>> borderColors);
  static std::shared_ptr<GLSideMenu> initWithImages(std::vector<gfx::ImagePtr> images,
                                                    std::optional<std::set<size_t>> selectedIndices,
                                                    std::optional<std::vector<gfx::Color>> borderColors);
  static std::shared_ptr<GLSideMenu> initWithImages(std::vector<gfx::ImagePtr> images,
                                                    std::optional<std::set<size_t>> selectedIndices);
  static std::shared_ptr<GLSideMenu> initWithImages(std::vector<gfx::ImagePtr> images);
  // Use initWithImages.
  GLSideMenu();

  // The menu shown last (see the contract above), or nullptr.
  static std::shared_ptr<GLSideMenu> visibleSidebar();
  static void resetVisibleSidebarForTesting();

  // Over the top-most controller presented from the key window's root controller; nothing when
  // there is no key window with a root controller.
  void show() { showAnimated(true); }
  void showAnimated(bool animated);
  void showInViewController(const std::shared_ptr<ui::ViewController>& controller, bool animated);
  void dismiss() { dismissAnimated(true, nullptr); }
  void dismissAnimated(bool animated) { dismissAnimated(animated, nullptr); }
  void dismissAnimated(bool animated, Completion completion);

  void handleTap(ui::GestureRecognizer& recognizer);
  void didTapItemAtIndex(size_t index);
  // The first item whose frame holds point (contentView's coordinates), or kNotFound.
  size_t indexOfTap(gfx::Point point) const;
  void layoutSubviews();
  void layoutItems();

  void gl_addToParentViewController(const std::shared_ptr<ui::ViewController>& parent, bool callingAppearanceMethods);
  void gl_removeFromParentViewControllerCallingAppearanceMethods(bool callingAppearanceMethods);

  void loadView() override;
  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override { return kAllInterfaceOrientations; }
  // Retakes the strip's picture for the new orientation.
  void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration);

  // --- Properties: plain get and set.
  double width() const { return width_; }
  void setWidth(double width) { width_ = width; }
  const std::shared_ptr<ui::ScrollView>& contentView() const { return contentView_; }
  void setContentView(std::shared_ptr<ui::ScrollView> view) { contentView_ = std::move(view); }
  bool showFromRight() const { return showFromRight_; }
  void setShowFromRight(bool right) { showFromRight_ = right; }
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double duration) { animationDuration_ = duration; }
  gfx::Size itemSize() const { return itemSize_; }
  void setItemSize(gfx::Size size) { itemSize_ = size; }
  const gfx::Color& tintColor() const { return tintColor_; }
  void setTintColor(const gfx::Color& color) { tintColor_ = color; }
  const gfx::Color& itemBackgroundColor() const { return itemBackgroundColor_; }
  void setItemBackgroundColor(const gfx::Color& color) { itemBackgroundColor_ = color; }
  uint32_t borderWidth() const { return borderWidth_; }
  void setBorderWidth(uint32_t width) { borderWidth_ = width; }
  bool isSingleSelect() const { return singleSelect_; }
  void setIsSingleSelect(bool single) { singleSelect_ = single; }
  std::shared_ptr<GLSideMenuDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<GLSideMenuDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<ui::ImageView>& blurView() const { return blurView_; }
  void setBlurView(std::shared_ptr<ui::ImageView> view) { blurView_ = std::move(view); }
  const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture() const { return tapGesture_; }
  void setTapGesture(std::shared_ptr<ui::TapGestureRecognizer> tap) { tapGesture_ = std::move(tap); }
  const std::vector<gfx::ImagePtr>& images() const { return images_; }
  void setImages(std::vector<gfx::ImagePtr> images) { images_ = std::move(images); }
  const std::optional<std::vector<std::string>>& labels() const { return labels_; }
  void setLabels(std::optional<std::vector<std::string>> labels) { labels_ = std::move(labels); }
  const std::optional<std::vector<gfx::Color>>& borderColors() const { return borderColors_; }
  void setBorderColors(std::optional<std::vector<gfx::Color>> colors) { borderColors_ = std::move(colors); }
  const std::vector<std::shared_ptr<GLMenuItemView>>& itemViews() const { return itemViews_; }
  void setItemViews(std::vector<std::shared_ptr<GLMenuItemView>> views) { itemViews_ = std::move(views); }
  const std::set<size_t>& selectedIndices() const { return selectedIndices_; }
  void setSelectedIndices(std::set<size_t> indices) { selectedIndices_ = std::move(indices); }

 private:
  std::shared_ptr<GLSideMenu> self();
  // The strip's picture: the controller's view, taken and frosted.
  gfx::ImagePtr frostedPictureOf(ui::View& view) const;
  // The border colour of item i, when selection is shown and there is one for it.
  std::optional<gfx::Color> borderColorAt(size_t index) const;
  void animateItemsIn();
  void addRipple(const GLMenuItemView& item, const gfx::Color& stroke);

  double width_ = 150;
  std::shared_ptr<ui::ScrollView> contentView_;
  bool showFromRight_ = false;
  double animationDuration_ = 0.25;
  gfx::Size itemSize_{75, 75};
  gfx::Color tintColor_ = gfx::Color::white(0.2, 0.73);
  gfx::Color itemBackgroundColor_ = gfx::Color::rgba(1, 1, 1, 0.25);
  uint32_t borderWidth_ = 2;
  bool singleSelect_ = false;
  std::weak_ptr<GLSideMenuDelegate> delegate_;
  std::shared_ptr<ui::ImageView> blurView_;
  std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
  std::vector<gfx::ImagePtr> images_;
  std::optional<std::vector<std::string>> labels_;
  std::optional<std::vector<gfx::Color>> borderColors_;
  std::vector<std::shared_ptr<GLMenuItemView>> itemViews_;
  std::set<size_t> selectedIndices_;
};
