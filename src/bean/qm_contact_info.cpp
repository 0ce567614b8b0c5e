/*
 * Writes a QMContactInfo's four texts into a keyed archive under fixed keys and reads them back.
 * An absent text is stored as a nil object.
 */
#include "src/bean/qm_contact_info.h"

#include "platform/foundation/keyed_archiver.h"
#include "src/bean/qm_archive_text.h"

NS_DEFINE_CODABLE_CLASS(QMContactInfo, ns::Object)

void QMContactInfo::encodeWithCoder(ns::KeyedArchiver& coder) const {
  // The base object's part is handled first in both directions, so its keys sit beside these.
  ns::Object::encodeWithCoder(coder);
  qm_archive::encodeText(coder, phone(), "phone");
  qm_archive::encodeText(coder, name(), "name");
  qm_archive::encodeText(coder, phonetic(), "phonetic");
  qm_archive::encodeText(coder, firstLetter(), "firstLetter");
}

bool QMContactInfo::initWithCoder(ns::KeyedUnarchiver& coder) {
  if (!ns::Object::initWithCoder(coder)) return false;
  setPhone(qm_archive::decodeText(coder, "phone"));
  setName(qm_archive::decodeText(coder, "name"));
  setPhonetic(qm_archive::decodeText(coder, "phonetic"));
  setFirstLetter(qm_archive::decodeText(coder, "firstLetter"));
  // A missing key or a non-string reads as absent; only a failed coder makes the whole read fail.
  return !coder.failed();
}
