/*
 * Builds QMSecretInfo values from the server's secret records and keeps them in keyed archives. A
 * helper sets the numeric fields. copiedFrom then copies the three texts from a record the caller
 * keeps, while takenFrom moves them out of a record it gives up; listFromWire uses takenFrom for
 * whole reply lists. Guide items skip notificationType, and encodeWithCoder and initWithCoder both
 * leave it out.
 */
#include "src/bean/qm_secret_info.h"

#include "platform/foundation/keyed_archiver.h"
#include "src/api/zarn_records.h"
#include "src/bean/qm_archive_text.h"

NS_DEFINE_CODABLE_CLASS(QMSecretInfo, ns::Object)

namespace {

// Every field but the texts, which the caller sets: copied from a wire secret that stays, taken
// from one that goes.
std::shared_ptr<QMSecretInfo> secretOf(const ZARNSecretInfo& wire, bool guide) {
  auto secret = std::make_shared<QMSecretInfo>();
  secret->setSecretID(wire.tbe_lSId());
  secret->setUserID(wire.tbe_lUId());
  secret->setColorID(wire.tbe_iColorId());
  secret->setType(wire.tbe_iType());
  secret->setCommentCount(wire.tbe_iCmtNum());
  secret->setFavorCount(wire.tbe_iFavorNum());
  secret->setIsFavor(wire.tbe_isFavor() != 0);
  secret->setIsRead(wire.tbe_isRead() != 0);
  secret->setIsRemove(wire.tbe_isRemove());
  secret->setNotReadCount(wire.tbe_iNotRead());
  // A guide record leaves notificationType at 0, whatever the wire holds.
  if (!guide) secret->setNotificationType(wire.tbe_iNtfyType());
  return secret;
}

std::shared_ptr<QMSecretInfo> copiedFrom(const ZARNSecretInfo& wire, bool guide) {
  auto secret = secretOf(wire, guide);
  secret->setPictureURL(wire.tbe_sBitUrl());
  secret->setContent(wire.tbe_sContent());
  secret->setLocalCity(wire.tbe_sLocal());
  return secret;
}

// Uses the record's take accessors instead of copying, so only a record the caller has given up
// may come here.
std::shared_ptr<QMSecretInfo> takenFrom(ZARNSecretInfo& wire, bool guide) {
  auto secret = secretOf(wire, guide);
  secret->setPictureURL(wire.takeTbe_sBitUrl());
  secret->setContent(wire.takeTbe_sContent());
  secret->setLocalCity(wire.takeTbe_sLocal());
  return secret;
}

}  // namespace

std::shared_ptr<QMSecretInfo> QMSecretInfo::fromGuideWire(const ZARNSecretInfo& wire) { return copiedFrom(wire, true); }

std::shared_ptr<QMSecretInfo> QMSecretInfo::fromWire(const ZARNSecretInfo& wire) { return copiedFrom(wire, false); }

std::vector<std::shared_ptr<QMSecretInfo>> QMSecretInfo::listFromWire(
    std::optional<std::vector<std::shared_ptr<ZARNSecretInfo>>>&& wire, bool guides) {
  std::vector<std::shared_ptr<QMSecretInfo>> secrets;
  // An absent list gives an empty vector, not an error.
  if (!wire) return secrets;
  secrets.reserve(wire->size());
  for (const std::shared_ptr<ZARNSecretInfo>& element : *wire) {
    // Null elements are skipped and the order is kept: three elements with a null in the middle
    // give two secrets.
    if (element) secrets.push_back(takenFrom(*element, guides));
  }
  return secrets;
}

void QMSecretInfo::encodeWithCoder(ns::KeyedArchiver& coder) const {
  ns::Object::encodeWithCoder(coder);
  coder.encodeInt64(secretID(), "secretID");
  coder.encodeInt64(userID(), "userID");
  // The int32 fields go through the integer encoder and are narrowed back on read. They were int32
  // when written, so the round trip keeps them.
  coder.encodeInteger(colorID(), "colorID");
  qm_archive::encodeText(coder, pictureURL(), "pictureURL");
  qm_archive::encodeText(coder, content(), "content");
  coder.encodeInteger(type(), "type");
  qm_archive::encodeText(coder, localCity(), "localCity");
  coder.encodeInteger(commentCount(), "commentCount");
  coder.encodeInteger(favorCount(), "favorCount");
  coder.encodeBool(isFavor(), "isFavor");
  coder.encodeBool(isRead(), "isRead");
  // isRemove is an integer, not a flag, so it is archived as one.
  coder.encodeInteger(isRemove(), "isRemove");
  coder.encodeInteger(notReadCount(), "notReadCount");
}

bool QMSecretInfo::initWithCoder(ns::KeyedUnarchiver& coder) {
  if (!ns::Object::initWithCoder(coder)) return false;
  // Each value is looked up by its key, so the reads need not follow the order of the writes.
  setSecretID(coder.decodeInt64ForKey("secretID"));
  setUserID(coder.decodeInt64ForKey("userID"));
  setColorID(static_cast<int32_t>(coder.decodeIntegerForKey("colorID")));
  setPictureURL(qm_archive::decodeText(coder, "pictureURL"));
  setContent(qm_archive::decodeText(coder, "content"));
  setType(static_cast<int32_t>(coder.decodeIntegerForKey("type")));
  setLocalCity(qm_archive::decodeText(coder, "localCity"));
  setCommentCount(static_cast<int32_t>(coder.decodeIntegerForKey("commentCount")));
  setFavorCount(static_cast<int32_t>(coder.decodeIntegerForKey("favorCount")));
  setIsFavor(coder.decodeBoolForKey("isFavor"));
  setIsRead(coder.decodeBoolForKey("isRead"));
  setIsRemove(static_cast<int32_t>(coder.decodeIntegerForKey("isRemove")));
  setNotReadCount(static_cast<int32_t>(coder.decodeIntegerForKey("notReadCount")));
  // Every property is set before the failure check, so when this returns false the secret is only
  // partly filled and the caller must drop it.
  return !coder.failed();
}
