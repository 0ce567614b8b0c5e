/*
 * Moves Kalo exchange records between applications over pasteboards, choosing the carrier by
 * system version through KaloApiUtil::isiOS7plus. Below 7 a dictionary keyed by application id
 * sits on the persistent "kalo_data" pasteboard and the bytes sit on "kalo_file". From 7 a
 * one-entry dictionary with its bytes inside goes on the general pasteboard. Every read goes
 * through readAndBlank or fileDataForAppID, which empty the item after taking it. The record
 * functions keep a fixed order: the list is read and written before the bytes, and a failed list
 * stops the bytes.
 */
#include "src/sdk/kalo/app_communicate.h"

#include "platform/ui/pasteboard.h"
#include "src/sdk/kalo/app_communicate_data.h"
#include "src/sdk/kalo/kalo_api_util.h"

namespace {

constexpr const char* kContentType = "content";

std::shared_ptr<ui::Pasteboard> persistentPasteboard(const std::string& name) {
  auto board = ui::Pasteboard::pasteboardWithName(name, true);
  // A null board is passed through; each caller checks it before use.
  if (board) board->setPersistent(true);
  return board;
}

// The dictionary on board, blanked once its content decodes; nil when there is none.
ns::Value readAndBlank(const std::shared_ptr<ui::Pasteboard>& board) {
  if (!board) return {};
  ns::Value content = KaloApiUtil::propertyListFromData(board->dataForPasteboardType(kContentType));
  if (content.isNil()) return {};
  // Blanking comes before the dictionary check, so a decodable list of the wrong shape is consumed
  // as well as a good one.
  board->setData(ns::Data(), kContentType);
  return content.isDictionary() ? content : ns::Value();
}

ns::Value entryFor(const ns::Value& all, const std::optional<std::string>& appID) {
  if (!appID) return {};
  return all[*appID];
}

bool writeList(const std::shared_ptr<ui::Pasteboard>& board, const ns::Dictionary& list) {
  auto data = KaloApiUtil::dataFromPropertyList(list);
  // A missing board or a list that does not encode leaves the pasteboard untouched and gives
  // false.
  if (!board || !data) return false;
  board->setData(*data, kContentType);
  return true;
}

// A record from an entry; only a dictionary makes one.
std::shared_ptr<AppCommunicateData> recordFrom(const ns::Value& entry) {
  if (!entry.isDictionary()) return nullptr;
  return AppCommunicateData::initWithPropertList(entry);
}

}  // namespace

std::shared_ptr<ui::Pasteboard> AppCommunicate::getDataPasteboard() { return persistentPasteboard(getDataPasteboardName()); }

std::shared_ptr<ui::Pasteboard> AppCommunicate::getFilePasteboard() { return persistentPasteboard(getFilePasteboardName()); }

std::shared_ptr<ui::Pasteboard> AppCommunicate::getDataPasteboardForiOS7Plus() { return ui::Pasteboard::generalPasteboard(); }

ns::Value AppCommunicate::propertyListForAllApp() { return readAndBlank(getDataPasteboard()); }

ns::Value AppCommunicate::propertyListForAllAppForiOS7Plus() { return readAndBlank(getDataPasteboardForiOS7Plus()); }

ns::Value AppCommunicate::propertyListForAppID(const std::optional<std::string>& appID) {
  if (!appID) return {};
  const ns::Value all = propertyListForAllApp();
  const ns::Dictionary* entries = all.asDictionary();
  if (!entries) return {};
  // Only this application's record is taken: records Kalo left for other applications go back,
  // or they would be lost before their applications come to read them.
  ns::Dictionary rest = *entries;
  // remove reports whether the id was present. When it was the only entry, nothing is written back
  // and the board stays blank.
  if (rest.remove(*appID) && !rest.empty()) writeList(getDataPasteboard(), rest);
  // The entry is taken from the unmodified copy, since rest no longer holds it.
  return entries->get(*appID);
}

ns::Value AppCommunicate::propertyListForAppIDForiOS7Plus(const std::optional<std::string>& appID) {
  if (!appID) return {};
  // Nothing is written back here: setPropertyListForiOS7Plus puts only one entry on the general
  // pasteboard.
  return entryFor(propertyListForAllAppForiOS7Plus(), appID);
}

bool AppCommunicate::setPropertyList(const ns::Value& propertyList, const std::optional<std::string>& appID) {
  if (propertyList.isNil() || !appID) return false;
  // Other applications' records stay where they are.
  ns::Dictionary all;
  // Reading the old list blanks the board, and the merged list written below refills it; a nil old
  // list starts an empty dictionary. Example: {A: x} plus id B and y gives {A: x, B: y}, while
  // writing id A again replaces x.
  const ns::Value old = propertyListForAllApp();
  if (const ns::Dictionary* entries = old.asDictionary()) all = *entries;
  all.set(*appID, propertyList);
  return writeList(getDataPasteboard(), all);
}

bool AppCommunicate::setPropertyListForiOS7Plus(const ns::Value& propertyList, const std::optional<std::string>& appID) {
  if (propertyList.isNil() || !appID) return false;
  // The whole general pasteboard item is replaced by a single-entry dictionary.
  return writeList(getDataPasteboardForiOS7Plus(), ns::Dictionary{{*appID, propertyList}});
}

bool AppCommunicate::setFileData(const std::optional<ns::Data>& data, const std::optional<std::string>& appID) {
  if (!appID) return false;
  auto board = getFilePasteboard();
  if (!board) return false;
  // nullopt writes empty data, which fileDataForAppID reads back as nullopt; the id is only
  // checked, never used as a key.
  board->setData(data.value_or(ns::Data()), kContentType);
  return true;
}

bool AppCommunicate::setAppCommunicateData(const AppCommunicateData& record, const std::optional<std::string>& appID) {
  if (KaloApiUtil::isiOS7plus()) return setAppCommunicateDataForiOS7Plus(record, appID);
  const ns::Dictionary* list = record.propertList();
  // The list goes first, and its failure returns before the file slot is touched. The file write's
  // result is not used; it fails only for a nil id, which setPropertyList already rejected, or a
  // missing board.
  if (!list || !setPropertyList(*list, appID)) return false;
  setFileData(record.fileData(), appID);
  return true;
}

bool AppCommunicate::setAppCommunicateDataForiOS7Plus(const AppCommunicateData& record,
                                                      const std::optional<std::string>& appID) {
  const ns::Dictionary* list = record.propertList();
  // No separate byte write is needed: from 7 putMediaBytes has already placed the bytes in the
  // list as "fileData".
  return list && setPropertyListForiOS7Plus(*list, appID);
}

std::optional<ns::Data> AppCommunicate::fileDataForAppID(const std::optional<std::string>& /*appID*/) {
  auto board = getFilePasteboard();
  if (!board) return std::nullopt;
  std::optional<ns::Data> data = board->dataForPasteboardType(kContentType);
  // The slot is blanked whether or not it held anything, and the id is not consulted.
  board->setData(ns::Data(), kContentType);
  // Blanking and setFileData without bytes both leave empty data, so empty maps to nullopt.
  if (data && data->empty()) return std::nullopt;
  return data;
}

std::shared_ptr<AppCommunicateData> AppCommunicate::appCommunicateDataForAppID(const std::optional<std::string>& appID) {
  if (KaloApiUtil::isiOS7plus()) return appCommunicateDataForAppIDForiOS7Plus(appID);
  // When no record can be made, the file slot is left unread and so not blanked.
  auto record = recordFrom(propertyListForAppID(appID));
  if (!record) return nullptr;
  record->setFileData(fileDataForAppID(appID));
  return record;
}

std::shared_ptr<AppCommunicateData> AppCommunicate::appCommunicateDataForAppIDForiOS7Plus(
    const std::optional<std::string>& appID) {
  const ns::Value entry = propertyListForAppIDForiOS7Plus(appID);
  auto record = recordFrom(entry);
  if (!record) return nullptr;
  // A "fileData" value that is not data leaves the record without bytes.
  if (const ns::Data* bytes = entry["fileData"].asData()) record->setFileData(*bytes);
  return record;
}
