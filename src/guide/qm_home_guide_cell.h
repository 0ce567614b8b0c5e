// QMHomeGuideCell: the all-secrets feed's row for the operator's questions (guide items, kind 3):
// a strip of pages that scrolls sideways, one question a page over its picture, with a page
// control and two buttons: publish (the compose screen) and answer to friends (the share sheet
// for the question on the page shown).
//
// Loaded from the nib "QMHomeGuideCell" (first object, reuse identifier
// "QMHomeGuideCellIdeitfity"); its parts are found by their tags when the nib wakes it. The feed
// sets the home controller and the items each time it fills the row; every fill rebuilds the
// pages. Held by its table; the home controller is held weakly. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/button.h"
#include "platform/ui/page_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view_controller.h"
#include "src/bean/qm_secret_info.h"

class QMHomeGuideCell : public ui::TableViewCell, public ui::ScrollViewDelegate {
  NS_DECLARE_CLASS(QMHomeGuideCell)
 public:
  static constexpr const char* kReuseIdentifier = "QMHomeGuideCellIdeitfity";
  static constexpr const char* kNibName = "QMHomeGuideCell";
  static constexpr const char* kPageBackground = "system_background.png";
  static constexpr double kPageChangeDuration = 0.3;
  enum Tag : int64_t { kScrollViewTag = 1, kPageControlTag, kPublishButtonTag, kFriendButtonTag };

  QMHomeGuideCell();
  // Registers the classes the nib names, before it loads.
  static void registerNibClasses();
  void awakeFromNib();

  std::shared_ptr<ui::ViewController> homeController() const { return homeController_.lock(); }
  void setHomeController(const std::shared_ptr<ui::ViewController>& controller) { homeController_ = controller; }
  const std::vector<std::shared_ptr<QMSecretInfo>>& guidesArray() const { return guidesArray_; }
  // One page an item; an empty list leaves the pages as they are.
  void setGuidesArray(const std::vector<std::shared_ptr<QMSecretInfo>>& guides);

  // --- What the reader does
  void publishAction();
  void friendAnswerAction();
  void pageChange();
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
  // The current item becomes the one at index.
  void backgroundImageViewChangeWithIndex(int64_t index);
  // A picture of the cell's content for the share sheet.
  void screenCapture();

  int32_t sourceType() const { return sourceType_; }
  int64_t secretID() const { return secretID_; }
  const gfx::ImagePtr& shareImage() const { return shareImage_; }
  std::shared_ptr<ui::ScrollView> contentScrollView() const { return contentScrollView_.lock(); }
  std::shared_ptr<ui::PageControl> pageControl() const { return pageControl_.lock(); }
  std::shared_ptr<ui::Button> publishButton() const { return publishButton_.lock(); }
  std::shared_ptr<ui::Button> friendButton() const { return friendButton_.lock(); }

 private:
  std::weak_ptr<ui::Button> publishButton_;
  std::weak_ptr<ui::Button> friendButton_;
  std::weak_ptr<ui::ScrollView> contentScrollView_;
  std::weak_ptr<ui::PageControl> pageControl_;
  std::weak_ptr<ui::ViewController> homeController_;
  std::vector<std::shared_ptr<QMSecretInfo>> guidesArray_;
  gfx::ImagePtr shareImage_;
  int32_t sourceType_ = 0;
  int64_t secretID_ = 0;
};
