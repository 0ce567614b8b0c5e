// Two model holders that nothing in the application fills or reads; kept as part of the model set.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/object.h"
#include "src/bean/qm_comment_info.h"
#include "src/bean/qm_property.h"

// QMSecretDetailInfo: a secret's like and comment counts with its comments.
class QMSecretDetailInfo : public ns::Object {
  NS_DECLARE_CLASS(QMSecretDetailInfo)
  QM_PROPERTY(int32_t, SecretFavorCount, setSecretFavorCount, 0)
  QM_PROPERTY(int32_t, commentCount, setCommentCount, 0)
  QM_PROPERTY(std::optional<std::vector<std::shared_ptr<QMCommentInfo>>>, commentInfoArray, setCommentInfoArray)
};

// QMCommentListInfo: which comment list to fetch.
class QMCommentListInfo : public ns::Object {
  NS_DECLARE_CLASS(QMCommentListInfo)
  QM_PROPERTY(int64_t, authorID, setAuthorID, 0)
  QM_PROPERTY(int64_t, postID, setPostID, 0)
};
