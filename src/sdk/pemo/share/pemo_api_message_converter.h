// PemoApiMessageAndUrlConverter: turns a URL the Pemo application opens in this application into
// a PemoApiMessage (the H5 share page's answers first, then "request_from_pemo" /pick and /view,
// "response_from_pemo"), and puts a share's large data on the pasteboard for the Pemo
// application. Every URL and pasteboard value
// it reads is outside input: what does not decode gives no message, never a crash. The URLs sent
// to the Pemo application are made by the kit's script, so urlWithMessage makes none.
// PemoApiMessageUtil is its two-operation front.
// Class operations only; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/share/pemo_api_object.h"

class PemoApiMessageAndUrlConverter {
 public:
  static std::shared_ptr<PemoApiMessage> messageWithUrl(const std::optional<ns::URL>& url);
  static std::shared_ptr<PemoApiMessage> messageWithUrlNoClipboard(const std::optional<ns::URL>& url);
  // The H5 share page's answers first; then the message on the pasteboard when the query's
  // "NeedToGetData" is "true".
  static std::shared_ptr<PemoApiMessage> messageWithUrlUsedClipboard(const std::optional<ns::URL>& url);
  // The object of a "/view" request, by its "file_type".
  static std::shared_ptr<PemoApiObject> getObjectByUrl(const ns::Dictionary& queryItem);
  // {"previewimagedata", "file_data", "image_data_list"} of what is given, onto the large-data
  // pasteboard.
  static void setPasteBoardPrevImageData(const std::optional<ns::Data>& previewImageData,
                                         const std::optional<ns::Data>& fileData,
                                         const std::optional<std::vector<ns::Data>>& imageDataArray);

  // Query writers: each given value goes Base64-encoded into queryItem ("title", "description",
  // "thirdAppDisplayName", "previewimageData", or the key given). A missing key or value writes
  // nothing. Nothing in the kit calls them.
  static void setTitle(const std::optional<std::string>& title, const std::optional<std::string>& description,
                       const std::optional<std::string>& appName, ns::Dictionary& queryItem);
  static void setTitle(const std::optional<std::string>& title, const std::optional<std::string>& description,
                       ns::Dictionary& queryItem);
  static void setPreviewImageData(const std::optional<ns::Data>& data, ns::Dictionary& queryItem);
  static void setString(const std::optional<std::string>& text, const std::optional<std::string>& key,
                        ns::Dictionary& queryItem);
  static void setURL(const std::optional<ns::URL>& url, const std::optional<std::string>& key,
                     ns::Dictionary& queryItem);
  // The URL's absolute text; none for no URL.
  static std::optional<std::string> smartURLString(const std::optional<ns::URL>& url);
  // The kit's script makes the URLs sent to the Pemo application: none here.
  static std::optional<ns::URL> urlWithMessage(const std::shared_ptr<PemoApiMessage>&) { return std::nullopt; }

 private:
  static std::shared_ptr<PemoApiMessage> messageWithRequestFromPemo(const std::string& path, const ns::Dictionary& query);
  static std::shared_ptr<PemoApiMessage> messageWithResponseFromPemo(const ns::Dictionary& query);
};

class PemoApiMessageUtil {
 public:
  static std::shared_ptr<PemoApiMessage> messageWithURL(const std::optional<ns::URL>& url) {
    return PemoApiMessageAndUrlConverter::messageWithUrl(url);
  }
  // The kit's script makes the URLs it sends; there is none to make here.
  static std::optional<ns::URL> URLWithMessage(const std::shared_ptr<PemoApiMessage>& message) {
    return PemoApiMessageAndUrlConverter::urlWithMessage(message);
  }
};
