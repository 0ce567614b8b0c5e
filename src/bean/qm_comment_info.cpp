/*
 * Builds QMCommentInfo values from the server's comment records. An unnamed helper copies the
 * fields that both reply kinds share. Each factory then adds the one field its kind carries: the
 * removed mark for a list row, the floor for a comment just posted.
 */
#include "src/bean/qm_comment_info.h"

#include "src/api/zarn_records.h"

NS_DEFINE_CLASS(QMCommentInfo, ns::Object)

namespace {

// What both forms take.
std::shared_ptr<QMCommentInfo> common(const ZARNContentInfo& wire) {
  auto comment = std::make_shared<QMCommentInfo>();
  comment->setCommentID(wire.tbe_lCId());
  comment->setSecretID(wire.tbe_lSId());
  comment->setCommentUserID(wire.tbe_lUId());
  // The wire's flags are integers, and any non-zero value reads as true here and below.
  comment->setIsHost(wire.tbe_isFirst() != 0);
  comment->setCommentTime(wire.tbe_Time());
  comment->setCommentContent(wire.tbe_sContent());
  comment->setCommentFavorCount(wire.tbe_iFavorNum());
  comment->setIsFavor(wire.tbe_isFavor() != 0);
  comment->setHeadImageID(wire.tbe_iPortrait());
  comment->setIsMe(wire.tbe_bIsMe() != 0);
  return comment;
}

}  // namespace

std::shared_ptr<QMCommentInfo> QMCommentInfo::fromListWire(const ZARNContentInfo& wire) {
  auto comment = common(wire);
  // isRemoved keeps the wire's integer as it is, unlike the flags converted above.
  comment->setIsRemoved(wire.tbe_isRemove());
  return comment;
}

std::shared_ptr<QMCommentInfo> QMCommentInfo::fromNewCommentWire(const ZARNContentInfo& wire) {
  auto comment = common(wire);
  comment->setFloorNum(wire.tbe_iFloor());
  return comment;
}
