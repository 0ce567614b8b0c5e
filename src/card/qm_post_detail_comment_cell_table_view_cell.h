// QMPostDetailCommentCellTableViewCell: one comment of a secret's thread: the writer's anonymous
// avatar, the text, the floor and time line, and the comment's likes with a button to like it.
//
// Loaded from the nib "QMPostDetailCommentCellTableViewCell" (first object, reuse identifier
// kReuseIdentifier) with the sheet as owner, so the cell finds its parts by their tags when the
// nib wakes it. The sheet fills it; the cell itself likes and unlikes its comment, writes the
// change into the comment and tells the server, whose answer is not looked at.
//
// Held by its table; the comment is held strongly. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "src/bean/qm_comment_info.h"
#include "src/uikit/lk_burst_button.h"

class QMPostDetailCommentCellTableViewCell : public ui::TableViewCell {
  NS_DECLARE_CLASS(QMPostDetailCommentCellTableViewCell)
 public:
  static constexpr const char* kReuseIdentifier = "QMPostDetailCommentCellTableViewCell";
  static constexpr const char* kNibName = "QMPostDetailCommentCellTableViewCell";
  // The nib's tags of the cell's parts.
  enum Tag : int64_t {
    kAvatarTag = 1,
    kContentTag,
    kFloorTag,
    kLikeCountTag,
    kHostTag,
    // The like button's, which the sheet also sets when it fills the row.
    kLikeButtonTag = 10001,
  };

  QMPostDetailCommentCellTableViewCell();

  // A like count as the thread writes it: "%d赞" below 1000, else "%dk+赞" of whole thousands.
  static std::string likeText(int64_t count);

  void awakeFromNib();
  // The like button: likes or unlikes the comment.
  void likeAction();

  const std::shared_ptr<QMCommentInfo>& commentInfo() const { return commentInfo_; }
  void setCommentInfo(std::shared_ptr<QMCommentInfo> comment) { commentInfo_ = std::move(comment); }
  int64_t postAuthotID() const { return postAuthotID_; }
  void setPostAuthotID(int64_t id) { postAuthotID_ = id; }
  int64_t secretID() const { return secretID_; }
  void setSecretID(int64_t id) { secretID_ = id; }
  int32_t likeCount() const { return likeCount_; }
  // Rewrites the like count label.
  void setLikeCount(int32_t count);
  bool isLike() const { return isLike_; }
  void setIsLike(bool like) { isLike_ = like; }

  const std::shared_ptr<ui::ImageView>& avatarImageView() const { return avatarImageView_; }
  const std::shared_ptr<ui::Label>& commentContentLabel() const { return commentContentLabel_; }
  const std::shared_ptr<ui::Label>& floorNum() const { return floorNum_; }
  const std::shared_ptr<ui::Label>& likeCountLabel() const { return likeCountLabel_; }
  const std::shared_ptr<ui::Label>& hostLabel() const { return hostLabel_; }
  const std::shared_ptr<LKBurstButton>& likeButton() const { return likeButton_; }

 private:
  std::shared_ptr<ui::ImageView> avatarImageView_;
  std::shared_ptr<ui::Label> commentContentLabel_;
  std::shared_ptr<ui::Label> floorNum_;
  std::shared_ptr<ui::Label> likeCountLabel_;
  std::shared_ptr<ui::Label> hostLabel_;
  std::shared_ptr<LKBurstButton> likeButton_;

  std::shared_ptr<QMCommentInfo> commentInfo_;
  int64_t postAuthotID_ = 0;
  int64_t secretID_ = 0;
  int32_t likeCount_ = 0;
  bool isLike_ = false;
};
