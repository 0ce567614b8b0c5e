/*
 * Builds the first-run tip. The constructor makes the parts, and assemble() stacks them once, from
 * drawRect or showInView. The two type setters look the type up in the feed or detail table, set
 * the picture and pointer image, and place the tip. showInView fades the view in over a host view.
 * The close button's backgroundAction stores each nonzero type in the database, posts the feed's
 * dismissal notification, fades out and removes the view. Both types stay 0 until set, and a 0
 * type is neither stored nor announced.
 */
#include "src/guide/qm_guide_view.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/font.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/uikit/blur_effects.h"

NS_DEFINE_CLASS(QMGuideView, ui::View)

namespace {

// placeTip moves the tip box but always keeps this size.
constexpr gfx::Size kTipSize{300, 80};
constexpr gfx::Size kPictureSize{300, 60};
constexpr gfx::Size kPointerSize{10, 8};
// The feed's tips hang below the relation label, their pointer up at it.
constexpr gfx::Point kFeedTip{10, 50};
// The pointer sits 35 points in from the tip's left edge, on its top edge.
constexpr gfx::Point kFeedPointer{35, 0};
// The feed picture sits 80 - 72 = 8 points down inside the tip.
constexpr double kFeedPictureGap = 72;

struct FeedGuide {
  int32_t type;
  const char* picture;
};
// setGuideViewType looks types up here; a type not listed changes no layout.
constexpr FeedGuide kFeedGuides[] = {
    {QMGuideView::kFriend, "friend_guide.png"},
    {QMGuideView::kFriendOfFriend, "friend_of_friend_guide.png"},
    {QMGuideView::kNearby, "origin_guide.png"},
};

struct DetailGuide {
  int32_t type;
  const char* picture;
  gfx::Point pointer;
  gfx::Point tip;
};
// Each detail guide carries its own pointer and tip positions, unlike the feed guides, which share
// one placement.
constexpr DetailGuide kDetailGuides[] = {
    {QMGuideView::kDetailLike, "like_guide.png", {93, 60}, {10, 260}},
    {QMGuideView::kDetailComments, "head_image_tip.png", {20, 60}, {10, 320}},
};

}  // namespace

QMGuideView::QMGuideView(const gfx::Rect& frame) : ui::View(frame) {
  setBackgroundColor(gfx::Color::clearColor());
  // The backdrop covers the whole frame; only the detail guides tint it.
  backImageView_ = std::make_shared<ui::ImageView>(gfx::Rect{{0, 0}, frame.size});
  tipView_ = std::make_shared<ui::View>(gfx::Rect{{0, 0}, kTipSize});
  guideImageView_ = std::make_shared<ui::ImageView>(gfx::Rect{{0, 0}, kPictureSize});
  bubbleView_ = std::make_shared<ui::ImageView>(gfx::Rect{{10, 60}, kPointerSize});
  guideLabel_ = std::make_shared<ui::Label>(gfx::Rect{{32, 25}, {126, 21}});
}

void QMGuideView::drawRect(const gfx::Rect&) { assemble(); }

void QMGuideView::assemble() {
  // Headless, a view is drawn only when a picture of the screen is taken; the close button must be
  // there to be found and tapped before that.
  if (assembled_ || !backImageView_) return;
  // A view made with the default constructor has no parts, so the check above leaves it
  // unassembled; the flag keeps repeated drawRect calls from adding the parts again.
  assembled_ = true;
  addSubview(backImageView_);
  guideLabel_->setBackgroundColor(gfx::Color::clearColor());
  guideLabel_->setTextAlignment(ui::TextAlignment::Left);
  guideLabel_->setTextColor(gfx::Color::whiteColor());
  guideLabel_->setFont(ui::Font::systemFontOfSize(17));
  // Reapplies guideText_, which is empty unless setGuideText ran first.
  guideLabel_->setText(guideText_);
  addSubview(guideLabel_);
  tipView_->setBackgroundColor(gfx::Color::clearColor());
  addSubview(tipView_);
  tipView_->addSubview(guideImageView_);
  tipView_->addSubview(bubbleView_);

  // The close button covers the tip's right end, x 235 to 300 of the 300-point tip.
  closeButton_ = std::make_shared<ui::Button>(gfx::Rect{{235, 0}, {65, 60}});
  closeButton_->setBackgroundColor(gfx::Color::clearColor());
  closeButton_->setAccessibilityLabel(kCloseLabel);
  // shared_from_this needs the view to be held by a shared_ptr already; the weak capture keeps the
  // button's handler from holding the view alive.
  std::weak_ptr<QMGuideView> weak = std::static_pointer_cast<QMGuideView>(shared_from_this());
  closeButton_->addTarget(
      this, [weak](ui::Control&) { if (auto self = weak.lock()) self->backgroundAction(); },
      ui::UIControlEventTouchUpInside);
  tipView_->addSubview(closeButton_);
}

void QMGuideView::showInView(const ui::ViewPtr& view, int32_t type) {
  if (!view) return;
  assemble();
  // It starts transparent, and the animation both adds it to view and raises alpha to 1, so it
  // fades in.
  setAlpha(0);
  setGuideViewType(type);
  // The block holds the view until it has been added, even if the caller has already let go.
  auto self = std::static_pointer_cast<ui::View>(shared_from_this());
  ui::View::animateWithDuration(kShowDuration, [self, view] {
    view->addSubview(self);
    self->setAlpha(1);
  });
}

void QMGuideView::placeTip(gfx::Point tip, gfx::Point pointer) {
  tipView_->setFrame({tip, kTipSize});
  bubbleView_->setFrame({pointer, kPointerSize});
}

void QMGuideView::setGuideViewType(int32_t type) {
  guideViewType_ = type;
  for (const FeedGuide& guide : kFeedGuides) {
    if (guide.type != type) continue;
    guideImageView_->setImage(gfx::Image::imageNamed(guide.picture));
    bubbleView_->setImage(gfx::Image::imageNamed("bubble_up.png"));
    placeTip(kFeedTip, kFeedPointer);
    // Only the feed guides move the picture; the detail guides leave it where it was.
    guideImageView_->setFrame({{0, kTipSize.height - kFeedPictureGap}, kPictureSize});
  }
}

void QMGuideView::setDetailGuideViewType(int32_t type) {
  detailGuideViewType_ = type;
  for (const DetailGuide& guide : kDetailGuides) {
    if (guide.type != type) continue;
    guideImageView_->setImage(gfx::Image::imageNamed(guide.picture));
    bubbleView_->setImage(gfx::Image::imageNamed("bubble.png"));
    placeTip(guide.tip, guide.pointer);
    // Only the detail sheet darkens the backdrop, to half-opaque black.
    backImageView_->setBackgroundColor(gfx::Color::rgba(0, 0, 0, 0.5));
  }
}

void QMGuideView::setGuideText(const std::string& text) {
  guideText_ = text;
  guideLabel_->setText(text);
}

void QMGuideView::backgroundAction() {
  // The backdrop loses its blur and picture before the fade starts.
  Effects::unBlur(backImageView_);
  backImageView_->setImage(nullptr);
  auto store = QMDatabaseOperator::defaultOperator();
  // Only a nonzero feed type is announced and stored, so a detail-only guide skips both.
  if (guideViewType_ != 0) {
    ns::NotificationCenter::defaultCenter().postNotificationName("kGuideDismiss");
    store->setObjectForever(ns::Value(int64_t{guideViewType_}), kPreviosGuideType);
  }
  // If both types were set, both are stored.
  if (detailGuideViewType_ != 0)
    store->setObjectForever(ns::Value(int64_t{detailGuideViewType_}), kDetailPreviousGuideType);
  // Both blocks hold the view, so it lives until removeFromSuperview has run, even when nothing
  // else holds it.
  auto self = std::static_pointer_cast<ui::View>(shared_from_this());
  ui::View::animateWithDuration(
      kCloseDuration, [self] { self->setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}
