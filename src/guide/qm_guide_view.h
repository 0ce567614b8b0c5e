// QMGuideView: a first-run tip laid over one card of the all-secrets feed (the relation labels:
// nearby, friend, friend of a friend) or over the whole detail sheet (the like button, the
// anonymous comment avatars). A picture in a bubble with a pointer explains what lies under it;
// the bubble's right end is the one control that closes the tip.
//
// Closing remembers the type for ever ("kPreviosGuideType" for the feed's types, which also posts
// "kGuideDismiss"; "kDetailPreviousGuideType" for the sheet's), so each tip is shown until the
// user has closed it once. The caller makes the view, puts it in place with showInView and may let
// it go: the view removes itself from its superview when closed. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

class QMGuideView : public ui::View {
  NS_DECLARE_CLASS(QMGuideView)
 public:
  // The feed's types: the relation kinds they explain.
  static constexpr int32_t kFriend = 4;
  static constexpr int32_t kFriendOfFriend = 1;
  static constexpr int32_t kNearby = 2;
  // The detail sheet's types.
  static constexpr int32_t kDetailLike = 10;
  static constexpr int32_t kDetailComments = 11;
  static constexpr double kShowDuration = 0.5;
  static constexpr double kCloseDuration = 0.4;
  static constexpr const char* kCloseLabel = "关闭";

  QMGuideView() = default;
  explicit QMGuideView(const gfx::Rect& frame);

  // Fades in over view as the feed guide of type (0 for the detail sheet, which then sets its
  // own type).
  void showInView(const ui::ViewPtr& view, int32_t type);
  // The close button's action: forgets the backdrop, remembers the type, fades out and leaves.
  void backgroundAction();

  int32_t guideViewType() const { return guideViewType_; }
  // Lays the tip out for a feed type; other values are only kept.
  void setGuideViewType(int32_t type);
  int32_t detailGuideViewType() const { return detailGuideViewType_; }
  void setDetailGuideViewType(int32_t type);
  const std::string& guideText() const { return guideText_; }
  void setGuideText(const std::string& text);

  const std::shared_ptr<ui::ImageView>& backImageView() const { return backImageView_; }
  const std::shared_ptr<ui::View>& tipView() const { return tipView_; }
  const std::shared_ptr<ui::ImageView>& guideImageView() const { return guideImageView_; }
  const std::shared_ptr<ui::ImageView>& bubbleView() const { return bubbleView_; }
  const std::shared_ptr<ui::Label>& guideLabel() const { return guideLabel_; }
  const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }

  // Puts the parts together, once (showInView does it as well).
  void drawRect(const gfx::Rect& rect) override;

 private:
  void assemble();
  // Places the tip and the pointer, each keeping its size.
  void placeTip(gfx::Point tip, gfx::Point pointer);

  int32_t guideViewType_ = 0;
  int32_t detailGuideViewType_ = 0;
  std::string guideText_;
  std::shared_ptr<ui::ImageView> backImageView_;
  std::shared_ptr<ui::View> tipView_;
  std::shared_ptr<ui::ImageView> guideImageView_;
  std::shared_ptr<ui::ImageView> bubbleView_;
  std::shared_ptr<ui::Label> guideLabel_;
  std::shared_ptr<ui::Button> closeButton_;
  bool assembled_ = false;
};
