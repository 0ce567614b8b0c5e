// What the screens fill for the service client to send: a secret, a comment, a like, a sign-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "src/bean/qm_property.h"

// QMPostSecretInfo: a secret to post. The texts start empty rather than absent, so a secret
// without a picture or a place sends empty texts. location is "latitude,longitude" as stored
// for the current location. One thread at a time.
class QMPostSecretInfo : public ns::Object {
  NS_DECLARE_CLASS(QMPostSecretInfo)
  QM_PROPERTY(std::optional<std::string>, pictureURL, setPictureURL, "")
  QM_PROPERTY(int32_t, colorID, setColorID, 0)
  QM_PROPERTY(std::optional<std::string>, content, setContent, "")
  QM_PROPERTY(std::optional<std::string>, city, setCity, "")
  QM_PROPERTY(std::optional<std::string>, location, setLocation, "")
};

// QMPostCommentInfo: a comment to post on the secret postID, whose author is firstId.
class QMPostCommentInfo : public ns::Object {
  NS_DECLARE_CLASS(QMPostCommentInfo)
  QM_PROPERTY(int64_t, postID, setPostID, 0)
  QM_PROPERTY(std::optional<std::string>, commentString, setCommentString)
  QM_PROPERTY(int64_t, firstId, setFirstId, 0)
};

// QMPostFavorInfo: a like. type 0 likes the secret, any other value the comment; favOpeartion 0
// likes, 1 takes the like back; favoredAuthorID is the author of what is liked.
class QMPostFavorInfo : public ns::Object {
  NS_DECLARE_CLASS(QMPostFavorInfo)
  QM_PROPERTY(int64_t, secretID, setSecretID, 0)
  QM_PROPERTY(int64_t, commentID, setCommentID, 0)
  QM_PROPERTY(int32_t, type, setType, 0)
  QM_PROPERTY(int32_t, favOpeartion, setFavOpeartion, 0)
  QM_PROPERTY(int64_t, favoredAuthorID, setFavoredAuthorID, 0)
};

// QMSignUpInfo: what registration sends.
class QMSignUpInfo : public ns::Object {
  NS_DECLARE_CLASS(QMSignUpInfo)
  QM_PROPERTY(std::optional<std::string>, phone, setPhone)
  QM_PROPERTY(std::optional<std::string>, password, setPassword)
  QM_PROPERTY(std::optional<std::string>, smsCode, setSmsCode)
  QM_PROPERTY(std::optional<std::string>, devID, setDevID)
  QM_PROPERTY(std::optional<std::string>, model, setModel)
  QM_PROPERTY(std::optional<std::string>, os, setOs)
};
