/*
 * Runs a comment row: the constructor makes the nib's awakeFromNib call reach the C++ method,
 * awakeFromNib finds the parts by tag and wires the burst like button, and likeAction toggles the
 * like, rewrites the count, stores both back into the comment and sends the change to the server
 * without reading the reply.
 */
#include "src/card/qm_post_detail_comment_cell_table_view_cell.h"

#include <algorithm>

#include "src/bean/qm_request_inputs.h"
#include "src/global/qm_http_manager.h"
#include "src/card/qm_home_page_cell.h"

NS_DEFINE_CLASS(QMPostDetailCommentCellTableViewCell, ui::TableViewCell)

namespace {

constexpr double kCommentPopInDuration = 0.5;
constexpr double kCommentPopOutDuration = 0.4;
constexpr int32_t kFavorTypeComment = 1;

}  // namespace

QMPostDetailCommentCellTableViewCell::QMPostDetailCommentCellTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  // The static initialiser registers the method once per process, however many rows are built.
  static const bool named = [] {
    staticClass().addMethod("awakeFromNib", [](ns::Object& self, const ns::Array&) {
      static_cast<QMPostDetailCommentCellTableViewCell&>(self).awakeFromNib();
      return ns::Value();
    });
    return true;
  }();
  (void)named;
}

// Example: 1500 becomes "1k+" followed by the suffix, and 999 becomes "999" followed by it.
std::string QMPostDetailCommentCellTableViewCell::likeText(int64_t count) {
  return QMHomePageCell::countText(count) + "赞";
}

void QMPostDetailCommentCellTableViewCell::awakeFromNib() {
  // The parts must move into the content view first, since the lookups below search only
  // contentView().
  ui::moveNibPartsIntoContentView(*this);
  auto content = contentView();
  // A part that is missing or of another type leaves its pointer empty; likeAction and
  // setLikeCount check the label and button before using them.
  avatarImageView_ = std::dynamic_pointer_cast<ui::ImageView>(content->viewWithTag(kAvatarTag));
  commentContentLabel_ = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kContentTag));
  floorNum_ = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kFloorTag));
  likeCountLabel_ = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kLikeCountTag));
  hostLabel_ = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kHostTag));
  likeButton_ = std::dynamic_pointer_cast<LKBurstButton>(content->viewWithTag(kLikeButtonTag));
  if (likeButton_) {
    likeButton_->setParticleImage(gfx::Image::imageNamed(QMHomePageCell::kLikeParticleImage));
    std::weak_ptr<QMPostDetailCommentCellTableViewCell> weak =
        std::static_pointer_cast<QMPostDetailCommentCellTableViewCell>(shared_from_this());
    likeButton_->addTarget(
        this, [weak](ui::Control&) { if (auto self = weak.lock()) self->likeAction(); },
        ui::UIControlEventTouchUpInside);
  }
  // Seeds the like state from a comment already set by this point; with none set it stays false
  // until setIsLike is called.
  isLike_ = commentInfo_ && commentInfo_->isFavor();
}

void QMPostDetailCommentCellTableViewCell::setLikeCount(int32_t count) {
  likeCount_ = count;
  if (likeCountLabel_) likeCountLabel_->setText(likeText(count));
}

void QMPostDetailCommentCellTableViewCell::likeAction() {
  if (!commentInfo_) return;
  const bool like = !isLike_;
  if (likeButton_) {
    if (like) {
      likeButton_->popOutsideWithDuration(kCommentPopOutDuration);
      likeButton_->setImage(gfx::Image::imageNamed("like_press_icon.png"), ui::UIControlStateNormal);
    } else {
      likeButton_->popInsideWithDuration(kCommentPopInDuration);
      likeButton_->setImage(gfx::Image::imageNamed("like_normal_icon.png"), ui::UIControlStateNormal);
      likeButton_->animate();
    }
  }
  isLike_ = like;
  // As for a secret: a count already at 0 stays there.
  setLikeCount(like ? likeCount_ + 1 : std::max(0, likeCount_ - 1));
  if (likeCountLabel_) likeCountLabel_->setHidden(likeCount_ <= 0);
  commentInfo_->setIsFavor(isLike_);
  commentInfo_->setCommentFavorCount(likeCount_);

  QMPostFavorInfo info;
  // The operation sent is 0 when liking and 1 when unliking.
  info.setFavOpeartion(like ? 0 : 1);
  info.setType(kFavorTypeComment);
  info.setSecretID(secretID_);
  info.setCommentID(commentInfo_->commentID());
  info.setFavoredAuthorID(postAuthotID_);
  QMHTTPManager::defaultManager()->postFavorWithInfo(info, [](int32_t, int32_t, const ns::ErrorPtr&) {});
}
