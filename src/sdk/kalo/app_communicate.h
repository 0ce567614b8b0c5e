// AppCommunicate: which pasteboard carries a Kalo exchange record, and how it is written, read
// and blanked. Every item is stored under the pasteboard type "content".
//
// From system version 7 (KaloApiUtil::isiOS7plus) the general pasteboard carries one binary
// property list {application id: record}, the record's bytes inside it as "fileData"; writing
// replaces whatever the general pasteboard held. Below 7 the named persistent pasteboard
// "kalo_data" carries {application id: record} for every application that exchanges with Kalo,
// and "kalo_file" the bytes of the last record (one slot for all). Records are single-use:
// reading one takes it off the pasteboard that carried it.
//
// Class functions only; main thread. Failure: nullopt, nil or false, no message. Content that is
// not a property list is left where it is and reads as nil; a list that is not a dictionary is
// blanked and reads as nil; an entry that is not a dictionary reads as no record.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"

namespace ui {
class Pasteboard;
}
class AppCommunicateData;

class AppCommunicate {
 public:
  static std::string getDataPasteboardName() { return "kalo_data"; }
  static std::string getFilePasteboardName() { return "kalo_file"; }
  // The named pasteboards, made when missing and made persistent.
  static std::shared_ptr<ui::Pasteboard> getDataPasteboard();
  static std::shared_ptr<ui::Pasteboard> getFilePasteboard();
  static std::shared_ptr<ui::Pasteboard> getDataPasteboardForiOS7Plus();

  // The whole dictionary, read and blanked; nil when there is none.
  static ns::Value propertyListForAllApp();
  static ns::Value propertyListForAllAppForiOS7Plus();
  // The entry of one application, read and blanked; nil for a nil id. Below 7 the other
  // applications' entries stay on "kalo_data".
  static ns::Value propertyListForAppID(const std::optional<std::string>& appID);
  static ns::Value propertyListForAppIDForiOS7Plus(const std::optional<std::string>& appID);

  // false when either argument is nil or the list cannot be written.
  static bool setPropertyList(const ns::Value& propertyList, const std::optional<std::string>& appID);
  static bool setPropertyListForiOS7Plus(const ns::Value& propertyList, const std::optional<std::string>& appID);
  // The file slot gets data, or empty data for none; false only for a nil id.
  static bool setFileData(const std::optional<ns::Data>& data, const std::optional<std::string>& appID);
  // The record where this system carries it.
  static bool setAppCommunicateData(const AppCommunicateData& record, const std::optional<std::string>& appID);
  static bool setAppCommunicateDataForiOS7Plus(const AppCommunicateData& record, const std::optional<std::string>& appID);

  // The file slot's bytes, read and blanked; empty bytes (the slot's "nothing") read as nullopt.
  static std::optional<ns::Data> fileDataForAppID(const std::optional<std::string>& appID);
  // The record of one application where this system carries it, read and blanked; nullptr when
  // there is none.
  static std::shared_ptr<AppCommunicateData> appCommunicateDataForAppID(const std::optional<std::string>& appID);
  static std::shared_ptr<AppCommunicateData> appCommunicateDataForAppIDForiOS7Plus(const std::optional<std::string>& appID);
};
