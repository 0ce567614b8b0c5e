// RezidarMessageParse: recognises an exchange URL (a scheme of the application's
// "rezidarApiIdentifier" URL type, host "kDidoreReqContent", path "kRezidarReqContent" or
// "kRezidarRespContent"), takes the message off the general pasteboard (reading consumes it) and
// unarchives it.
//
// The archive comes from another application, so it is read with the exchange's classes only
// (plus property-list values): a class it names that this application lacks, or that is not an
// exchange class, decodes as the nearest exchange class in its recorded chain (this object is the
// unarchiver's delegate for that), and one with no such ancestor fails the whole archive. Data
// that does not decode is a missing message (nullptr), never a crash. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/object.h"
#include "src/sdk/pemo/redov/rezidar_url_decoder.h"

class RezidarMessageParse : public ns::KeyedUnarchiverDelegate {
 public:
  // The request or response an exchange URL carries; nullptr for another URL or no message.
  static std::shared_ptr<ns::Object> parseRezidarMessage(const std::string& url);
  // Whether url is an exchange URL carrying a request or a response (nothing is read).
  static bool isExchangeURL(const std::string& url);
  // The message under the URL's "kPastboardType", consumed from the general pasteboard.
  static std::shared_ptr<ns::Object> getReqFromUrl(const RezidarUrlDecoder& decoder);
  static std::shared_ptr<ns::Object> getRespFromUrl(const RezidarUrlDecoder& decoder);
  // The message archived in data under "object", read with the exchange's classes only.
  static std::shared_ptr<ns::Object> unarchiveMessage(const ns::Data& data);

  // The classes an exchange archive may hold.
  static const std::vector<const ns::Class*>& exchangeClasses();

  // The first name of the archived chain (most derived first) that is an exchange class.
  const ns::Class* cannotDecodeObjectOfClassName(ns::KeyedUnarchiver& unarchiver, const std::string& name,
                                                 const std::vector<std::string>& classNames) override;
};
