// One comment of a secret's detail.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "src/bean/qm_property.h"

class ZARNContentInfo;

// QMCommentInfo: one comment. isHost: written by the secret's author; headImageID: the writer's
// anonymous avatar number; floorNum: the comment's floor, known only for a comment just posted.
// A plain value holder, not archivable; one thread at a time.
class QMCommentInfo : public ns::Object {
  NS_DECLARE_CLASS(QMCommentInfo)
  QM_PROPERTY(int64_t, commentID, setCommentID, 0)
  QM_PROPERTY(int64_t, secretID, setSecretID, 0)
  QM_PROPERTY(int64_t, commentUserID, setCommentUserID, 0)
  QM_PROPERTY(bool, isHost, setIsHost, false)
  QM_PROPERTY(std::optional<std::string>, commentTime, setCommentTime)
  QM_PROPERTY(std::optional<std::string>, commentContent, setCommentContent)
  QM_PROPERTY(int32_t, commentFavorCount, setCommentFavorCount, 0)
  QM_PROPERTY(bool, isFavor, setIsFavor, false)
  QM_PROPERTY(int32_t, headImageID, setHeadImageID, 0)
  QM_PROPERTY(bool, isMe, setIsMe, false)
  QM_PROPERTY(int32_t, floorNum, setFloorNum, 0)
  QM_PROPERTY(int32_t, isRemoved, setIsRemoved, 0)

 public:
  // A row of a secret's comment list: everything but the floor, which stays 0.
  static std::shared_ptr<QMCommentInfo> fromListWire(const ZARNContentInfo& wire);
  // The comment the server returns after posting: with its floor, without the removed mark.
  static std::shared_ptr<QMCommentInfo> fromNewCommentWire(const ZARNContentInfo& wire);
};
