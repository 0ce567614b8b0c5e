#include "src/bean/qm_secret_info.h"

#include "src/api/zarn_records.h"

NS_DEFINE_CLASS(QMSecretInfo, ns::Object)

std::shared_ptr<QMSecretInfo> QMSecretInfo::fromGuideWire(const ZARNSecretInfo& wire) {
  auto secret = std::make_shared<QMSecretInfo>();
  secret->setSecretID(wire.tbe_lSId());
  secret->setUserID(wire.tbe_lUId());
  secret->setColorID(wire.tbe_iColorId());
  secret->setPictureURL(wire.tbe_sBitUrl());
  secret->setContent(wire.tbe_sContent());
  secret->setType(wire.tbe_iType());
  secret->setLocalCity(wire.tbe_sLocal());
  secret->setCommentCount(wire.tbe_iCmtNum());
  secret->setFavorCount(wire.tbe_iFavorNum());
  secret->setIsFavor(wire.tbe_isFavor() != 0);
  secret->setIsRead(wire.tbe_isRead() != 0);
  secret->setIsRemove(wire.tbe_isRemove());
  secret->setNotReadCount(wire.tbe_iNotRead());
  return secret;
}

std::shared_ptr<QMSecretInfo> QMSecretInfo::fromWire(const ZARNSecretInfo& wire) {
  auto secret = fromGuideWire(wire);
  secret->setNotificationType(wire.tbe_iNtfyType());
  return secret;
}
