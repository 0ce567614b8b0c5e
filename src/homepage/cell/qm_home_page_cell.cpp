/*
 * Builds the home feed's secret card and fills it with one secret. awakeFromNib first moves the
 * nib's loose subviews into the content view, then finds each part there by its tag and keeps it.
 * fillWithSecret sets the relation icon and origin text, the background picture, the text, the
 * counts and the like state, then calls layoutBand. layoutBand sizes the button band to the text
 * and stretches the gradient view, drawn by QMBackgroundChangeView, down to the band's top. Any
 * part may be missing, so every use checks it first; if awakeFromNib has not run, fill only stores
 * the secret's state.
 */
#include "src/homepage/cell/qm_home_page_cell.h"

#include "platform/graphics/context.h"
#include "platform/ui/font.h"
#include "src/uikit/grv_image_view.h"

NS_DEFINE_CLASS(QMBackgroundChangeView, ui::View)
NS_DEFINE_CLASS(QMHomePageCell, ui::TableViewCell)

namespace {

// Set in awakeFromNib and again before each text change in fillWithSecret.
constexpr double kContentFontSize = 20;
// The band reaches this far past the text, and ends this far above the card's bottom.
constexpr double kBandPadding = 50;
constexpr double kBandBottomMargin = 50;
constexpr double kPictureFadeDuration = 0.3;

}  // namespace

// part() searches only the content view, so every nib part must be moved there before the lookups
// in awakeFromNib.
void moveNibPartsIntoContentView(ui::TableViewCell& cell) {
  auto content = cell.contentView();
  // The list is copied first because each move changes the cell's own subviews while the loop
  // runs; the content view itself is skipped.
  const std::vector<ui::ViewPtr> laid = cell.subviews();
  for (const auto& view : laid) {
    if (view == content) continue;
    view->removeFromSuperview();
    content->addSubview(view);
  }
}

// Fills the view top to bottom with black, from 15% opacity to 26%, along its vertical centre
// line; without a current context nothing is drawn.
void QMBackgroundChangeView::drawRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  auto gradient = gfx::Gradient::between(gfx::Color::rgba(0, 0, 0, 0.15), gfx::Color::rgba(0, 0, 0, 0.26));
  context->drawLinearGradient(gradient, {rect.size.width / 2, 0}, {rect.size.width / 2, rect.size.height}, 0);
}

// The static initializer runs once per process, on the first construction, and registers
// awakeFromNib under its name so nib loading can call it by name.
QMHomePageCell::QMHomePageCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  static const bool named = [] {
    staticClass().addMethod("awakeFromNib", [](ns::Object& self, const ns::Array&) {
      static_cast<QMHomePageCell&>(self).awakeFromNib();
      return ns::Value();
    });
    return true;
  }();
  (void)named;
}

// Counts below 1000 print as they are; from 1000 the thousands are truncated and marked, e.g. 999
// gives "999", 1000 gives "1k+", 12345 gives "12k+".
std::string QMHomePageCell::countText(int64_t count) {
  if (count < 1000) return std::to_string(count);
  return std::to_string(count / 1000) + "k+";
}

// Types 0 and 4 share the friend text and icon, 1 gets friend-of-friend, and 2 shows the secret's
// city, or empty text if it has none. Any other type returns empty text and an empty icon name,
// which fillWithSecret turns into no icon.
QMHomePageCell::Relation QMHomePageCell::relationOf(const QMSecretInfo& secret) {
  switch (secret.type()) {
    case 0:
    case 4:
      return {"朋友", "relation_friend.png"};
    case 1:
      return {"朋友的朋友", "relation_friend.png"};
    case 2:
      return {secret.localCity().value_or(""), "relation_location.png"};
    default:
      return {};
  }
}

// Gives null when no view has the tag or the view is of another type; const_cast is needed because
// contentView is not const.
template <class T>
std::shared_ptr<T> QMHomePageCell::part(Tag tag) const {
  return std::dynamic_pointer_cast<T>(const_cast<QMHomePageCell*>(this)->contentView()->viewWithTag(tag));
}

void QMHomePageCell::awakeFromNib() {
  moveNibPartsIntoContentView(*this);
  backgroundImageView_ = part<ui::ImageView>(kBackgroundImageTag);
  contentLabel_ = part<STLabel>(kContentLabelTag);
  originLabel_ = part<ui::Label>(kOriginLabelTag);
  relationImageView_ = part<ui::ImageView>(kRelationImageTag);
  operationButton_ = part<ui::Button>(kOperationButtonTag);
  commentButton_ = part<ui::Button>(kCommentButtonTag);
  likeButton_ = part<ui::Button>(kLikeButtonTag);
  commentCountLabel_ = part<ui::Label>(kCommentCountTag);
  likeCountLabel_ = part<ui::Label>(kLikeCountTag);
  buttonBackgroundView_ = part<ui::View>(kButtonBackgroundTag);
  backgroundChangeView_ = part<ui::View>(kBackgroundChangeTag);
  notificationButton_ = part<ui::Button>(kNotificationButtonTag);

  if (contentLabel_) {
    contentLabel_->setFont(ui::Font::systemFontOfSize(kContentFontSize));
    contentLabel_->setTextColor(gfx::Color::whiteColor());
  }
  if (operationButton_) operationButton_->setImage(gfx::Image::imageNamed("more_icon.png"), ui::UIControlStateNormal);
  if (commentButton_) commentButton_->setImage(gfx::Image::imageNamed("comment_icon.png"), ui::UIControlStateNormal);
  // Gives the like button its normal picture before any secret is filled in.
  setIsLike(false);
}

// Removes the panel tagged kMoreFunctionViewTag if it is present; with no such panel this does
// nothing.
void QMHomePageCell::moreFunctionViewDismiss() {
  if (auto panel = contentView()->viewWithTag(kMoreFunctionViewTag)) panel->removeFromSuperview();
}

// The like count always uses the shortened form, whatever CountStyle fillWithSecret was given.
void QMHomePageCell::setLikeCount(int64_t count) {
  likeCount_ = count;
  if (likeCountLabel_) likeCountLabel_->setText(countText(count));
}

void QMHomePageCell::setIsLike(bool like) {
  isLike_ = like;
  if (likeButton_)
    likeButton_->setImage(gfx::Image::imageNamed(like ? "like_press_icon.png" : "like_normal_icon.png"),
                          ui::UIControlStateNormal);
}

// secret must not be null, since it is dereferenced at once.
void QMHomePageCell::fillWithSecret(const std::shared_ptr<QMSecretInfo>& secret, const ui::IndexPath& indexPath,
                                    const std::shared_ptr<ui::ViewController>& list, CountStyle counts) {
  const Relation relation = relationOf(*secret);
  if (relationImageView_)
    relationImageView_->setImage(relation.icon.empty() ? nullptr : gfx::Image::imageNamed(relation.icon));

  if (backgroundImageView_) {
    const int32_t colorID = secret->colorID();
    // Ids 1 to 15 use a bundled picture, e.g. 7 gives "l7.jpg". Any other id, such as 0 or 16,
    // shows "l1.jpg" while the secret's picture downloads.
    if (colorID >= 1 && colorID <= 15) {
      backgroundImageView_->setImage(gfx::Image::imageNamed("l" + std::to_string(colorID) + ".jpg"));
    } else {
      GRVImageView::setPlaceHolderImage(backgroundImageView_, gfx::Image::imageNamed("l1.jpg"));
      backgroundImageView_->setImage(gfx::Image::imageNamed("l1.jpg"));
      GRVImageView::loadImageWithURLString(
          backgroundImageView_, secret->pictureURL().value_or(""), nullptr,
          [](const std::shared_ptr<ui::ImageView>& view, const gfx::ImagePtr& image) {
            // A failed download leaves "l1.jpg" in place; a success fades the new picture in from
            // transparent over kPictureFadeDuration.
            if (!image) return;
            view->setAlpha(0);
            view->setImage(image);
            ui::View::animateWithDuration(kPictureFadeDuration, [view] { view->setAlpha(1); });
          });
    }
  }

  indexPath_ = indexPath;
  // Keeps the raw colour id, including ids outside 1 to 15.
  imageID_ = secret->colorID();
  if (contentLabel_) {
    // The font is set again before the text so that layoutBand measures the text in this size.
    contentLabel_->setFont(ui::Font::systemFontOfSize(kContentFontSize));
    contentLabel_->setText(secret->content().value_or(""));
  }
  layoutBand();

  secretInfo_ = secret;
  setIsLike(secret->isFavor());
  homePageController_ = list;
  // Shortened gives, e.g., 1500 as "1k+"; the other style prints "1500".
  if (commentCountLabel_)
    commentCountLabel_->setText(counts == CountStyle::Shortened ? countText(secret->commentCount())
                                                                : std::to_string(secret->commentCount()));
  setLikeCount(secret->favorCount());
  if (originLabel_) originLabel_->setText(relation.text);
}

// Example: text 40 points tall gives a band 90 tall, placed at kCardHeight - 90 - 50. The gradient
// view's height then equals that top edge, so the gradient ends where the band begins.
// setNeedsDisplay redraws the gradient at its new size. Without the label or the band view nothing
// moves.
void QMHomePageCell::layoutBand() {
  if (!contentLabel_ || !buttonBackgroundView_) return;
  const double textHeight = static_cast<double>(contentLabel_->getAttributedStringHeight());
  gfx::Rect band = buttonBackgroundView_->frame();
  band.size.height = textHeight + kBandPadding;
  band.origin.y = kCardHeight - band.size.height - kBandBottomMargin;
  buttonBackgroundView_->setFrame(band);
  if (backgroundChangeView_) {
    gfx::Rect gradient = backgroundChangeView_->frame();
    gradient.size.height = band.origin.y;
    backgroundChangeView_->setFrame(gradient);
    backgroundChangeView_->setNeedsDisplay();
  }
}
