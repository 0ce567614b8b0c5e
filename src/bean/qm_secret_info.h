// The secret as the feeds, the notification list, the guide list and the detail show it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "src/bean/qm_property.h"

class ZARNSecretInfo;

// QMSecretInfo: one secret. type is the viewer's relation to it (0 a friend's, 1 a friend of a
// friend's, 2 nearby, 3 a guide item, 4 the viewer's own); the screens also use it for row kinds
// of their own (-100, -200). notificationType: 1 "@Ta", 2 a like, other values new comments.
// Texts are absent when the wire secret had none. A plain value holder; one thread at a time.
//
// Keyed archives hold every property under its own name except notificationType, which an
// unarchived secret has as 0; a key missing from an archive reads as 0, false or absent. The
// feeds keep their pages this way.
class QMSecretInfo : public ns::Object {
  NS_DECLARE_CLASS(QMSecretInfo)
  QM_PROPERTY(int64_t, secretID, setSecretID, 0)
  QM_PROPERTY(int64_t, userID, setUserID, 0)
  QM_PROPERTY(int32_t, colorID, setColorID, 0)
  QM_PROPERTY(std::optional<std::string>, pictureURL, setPictureURL)
  QM_PROPERTY(std::optional<std::string>, content, setContent)
  QM_PROPERTY(int32_t, type, setType, 0)
  QM_PROPERTY(std::optional<std::string>, localCity, setLocalCity)
  QM_PROPERTY(int32_t, commentCount, setCommentCount, 0)
  QM_PROPERTY(int32_t, favorCount, setFavorCount, 0)
  QM_PROPERTY(bool, isFavor, setIsFavor, false)
  QM_PROPERTY(bool, isRead, setIsRead, false)
  QM_PROPERTY(int32_t, isRemove, setIsRemove, 0)
  QM_PROPERTY(int32_t, notReadCount, setNotReadCount, 0)
  QM_PROPERTY(int32_t, notificationType, setNotificationType, 0)

 public:
  // A secret of a feed or of the notification list, notificationType included. The wire's report
  // count is dropped.
  static std::shared_ptr<QMSecretInfo> fromWire(const ZARNSecretInfo& wire);
  // A guide item: the same without notificationType, which stays 0.
  static std::shared_ptr<QMSecretInfo> fromGuideWire(const ZARNSecretInfo& wire);
  // The secrets of a reply's list, in order (guide items when guides), with absent elements left
  // out; none for an absent list. The caller gives the list up with what it holds (a reply read
  // once, takeTbe_vSecrets()): its wire secrets hand their texts over instead of copying them.
  static std::vector<std::shared_ptr<QMSecretInfo>> listFromWire(
      std::optional<std::vector<std::shared_ptr<ZARNSecretInfo>>>&& wire, bool guides = false);

  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;
};
