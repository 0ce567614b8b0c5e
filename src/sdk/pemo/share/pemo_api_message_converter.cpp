/*
 * Maps an incoming URL to a PemoApiMessage. It checks the web-view kit first, then decodes host,
 * path and query with PemoApiURLDecoder and dispatches on the host. Query values are plain or
 * Base64 text, read through item and base64Text. Binary content comes instead from the large-data
 * dictionary in PemoApiDatastore, which setPasteBoardPrevImageData writes. The set* writers do the
 * encoding side of the same Base64 query values.
 */
#include "src/sdk/pemo/share/pemo_api_message_converter.h"

#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "src/sdk/pemo/share/pemo_api_url.h"
#include "src/sdk/pemo/share/pemo_open_api_utility.h"
#include "src/sdk/pemo/share/pemo_web_view_kit.h"

namespace {

constexpr const char* kRequestHost = "request_from_pemo";
constexpr const char* kResponseHost = "response_from_pemo";
constexpr const char* kPreviewImageData = "previewimagedata";
constexpr const char* kFileData = "file_data";
constexpr const char* kImageDataList = "image_data_list";

// Only a string value counts; an absent key or a value of another kind gives none.
std::optional<std::string> item(const ns::Dictionary& query, const char* key) {
  const ns::Value value = query.get(key);
  if (const std::string* text = value.asString()) return *text;
  return std::nullopt;
}

// A missing item is passed on as none to the decoder.
std::optional<std::string> base64Text(const ns::Dictionary& query, const char* key) {
  return PemoOpenApiUtility::UTF8StringWithBase64String(item(query, key));
}

std::optional<ns::Data> dataEntry(const ns::Value& dictionary, const char* key) {
  // A large value that is not a dictionary, or an entry that is not data, gives none.
  const ns::Value value = dictionary.asDictionary() ? dictionary.asDictionary()->get(key) : ns::Value();
  if (const ns::Data* data = value.asData()) return *data;
  return std::nullopt;
}

}  // namespace

std::shared_ptr<PemoApiMessage> PemoApiMessageAndUrlConverter::messageWithUrl(const std::optional<ns::URL>& url) {
  // Always takes the query-only path; the pasteboard message is reached only through
  // messageWithUrlUsedClipboard.
  return messageWithUrlNoClipboard(url);
}

std::shared_ptr<PemoApiMessage> PemoApiMessageAndUrlConverter::messageWithUrlNoClipboard(
    const std::optional<ns::URL>& url) {
  if (PemoWebViewKit::canHanleOpenUrlFromSafari(url)) return PemoWebViewKit::messageWithSafariUrl(url);
  const auto decoder = PemoApiURLDecoder::decoderWithUrl(url);
  // A URL that does not decode, has no host, or carries an empty query gives no message before the
  // host is looked at, so even a /pick request needs at least one query item.
  if (!decoder || !decoder->host() || decoder->queryItem().size() == 0) return nullptr;
  // Hosts are compared exactly: request_from_pemo goes to the request branch, response_from_pemo
  // to the response branch, and any other host gives none.
  if (*decoder->host() == kRequestHost) return messageWithRequestFromPemo(decoder->path(), decoder->queryItem());
  if (*decoder->host() == kResponseHost) return messageWithResponseFromPemo(decoder->queryItem());
  return nullptr;
}

std::shared_ptr<PemoApiMessage> PemoApiMessageAndUrlConverter::messageWithUrlUsedClipboard(
    const std::optional<ns::URL>& url) {
  if (PemoWebViewKit::canHanleOpenUrlFromSafari(url)) return PemoWebViewKit::messageWithSafariUrl(url);
  const auto decoder = PemoApiURLDecoder::decoderWithUrl(url);
  // A missing NeedToGetData compares as none, which is not equal to "true", so it gives no
  // message. Host and path are not checked on this path.
  if (!decoder || item(decoder->queryItem(), "NeedToGetData") != "true") return nullptr;
  return PemoApiDatastore::instance()->getApiMessage();
}

std::shared_ptr<PemoApiMessage> PemoApiMessageAndUrlConverter::messageWithRequestFromPemo(const std::string& path,
                                                                              const ns::Dictionary& query) {
  // /pick carries no object. /view must build one or gives none. Any other path gives none.
  if (path == "/pick") return PemoApiMessage::messageWithObject(nullptr, kPemoApiMessageTypePick);
  if (path != "/view") return nullptr;
  auto object = getObjectByUrl(query);
  return object ? PemoApiMessage::messageWithObject(std::move(object), kPemoApiMessageTypeView) : nullptr;
}

std::shared_ptr<PemoApiMessage> PemoApiMessageAndUrlConverter::messageWithResponseFromPemo(const ns::Dictionary& query) {
  // A result is built even when every field is absent. error is taken as sent; description and
  // extend info are Base64-decoded.
  auto result = std::make_shared<PemoApiResultObject>();
  result->setError(item(query, "error"));
  result->setErrorDescription(base64Text(query, "error_description"));
  result->setExtendInfo(base64Text(query, "error_extend_info"));
  return PemoApiMessage::messageWithObject(std::move(result), kPemoApiMessageTypeResponse);
}

std::shared_ptr<PemoApiObject> PemoApiMessageAndUrlConverter::getObjectByUrl(const ns::Dictionary& query) {
  const auto type = item(query, "file_type");
  // Without file_type no object is made, whatever else the query holds.
  if (!type) return nullptr;
  const auto title = base64Text(query, "title");
  const auto description = base64Text(query, "description");
  const auto address = base64Text(query, "url");
  // A URL is built only from a decoded address; otherwise the audio, video, news and url objects
  // get none.
  const std::optional<ns::URL> url = address ? ns::URL::URLWithString(*address) : std::nullopt;
  // The large data is read once for every type, though text ignores it and common passes all of it
  // on.
  const ns::Value large = PemoApiDatastore::instance()->getApiLargeData();
  const auto preview = dataEntry(large, kPreviewImageData);

  if (*type == "text") {
    // Text takes its content Base64-encoded from the query's file_data, not from the large data.
    auto text = PemoApiTextObject::objectWithText(base64Text(query, kFileData));
    text->setTitle(title);
    text->setDescription(description);
    return text;
  }
  // Both spellings give an image object built from the large data's file_data and preview.
  if (*type == "img" || *type == "image") {
    return PemoApiExtendObject::objectWithData<PemoApiImageObject>(dataEntry(large, kFileData), preview, title,
                                                                  description);
  }
  if (*type == "file") return PemoApiExtendObject::objectWithData(dataEntry(large, kFileData), preview, title, description);
  if (*type == "audio") return PemoApiAudioObject::objectWithURL(url, title, description, preview);
  if (*type == "video") return PemoApiVideoObject::objectWithURL(url, title, description, preview);
  if (*type == "news") return PemoApiNewsObject::objectWithURL(url, title, description, preview);
  if (*type == "url") {
    return PemoApiURLObject::objectWithURL(url, title, description, preview, PemoApiURLTargetTypeLink);
  }
  // The whole large value goes to objectWithDictionary, which gives none unless it is a dictionary
  // holding a text or picture list.
  if (*type == "common") return PemoApiCommonContentObject::objectWithDictionary(large);
  // An unrecognized file_type gives none.
  return nullptr;
}

void PemoApiMessageAndUrlConverter::setPasteBoardPrevImageData(const std::optional<ns::Data>& previewImageData,
                                                               const std::optional<ns::Data>& fileData,
                                                               const std::optional<std::vector<ns::Data>>& imageDataArray) {
  // Only the given parts become entries; with all three absent, an empty dictionary is still
  // handed to setApiLargeData.
  ns::Dictionary large;
  if (previewImageData) large.set(kPreviewImageData, *previewImageData);
  if (fileData) large.set(kFileData, *fileData);
  // The images become one ns::Array under image_data_list, kept in their given order.
  if (imageDataArray) large.set(kImageDataList, ns::Array(imageDataArray->begin(), imageDataArray->end()));
  PemoApiDatastore::instance()->setApiLargeData(large);
}

void PemoApiMessageAndUrlConverter::setString(const std::optional<std::string>& text,
                                              const std::optional<std::string>& key, ns::Dictionary& queryItem) {
  // Both key and text are needed; the text is stored as the Base64 of its UTF-8.
  if (!text || !key) return;
  queryItem.set(*key, *PemoOpenApiUtility::base64EncodedStringWithUTF8String(text));
}

void PemoApiMessageAndUrlConverter::setTitle(const std::optional<std::string>& title,
                                             const std::optional<std::string>& description,
                                             ns::Dictionary& queryItem) {
  setString(title, "title", queryItem);
  setString(description, "description", queryItem);
}

void PemoApiMessageAndUrlConverter::setTitle(const std::optional<std::string>& title,
                                             const std::optional<std::string>& description,
                                             const std::optional<std::string>& appName, ns::Dictionary& queryItem) {
  setTitle(title, description, queryItem);
  // Adds the display name after title and description, under its own key.
  setString(appName, "thirdAppDisplayName", queryItem);
}

void PemoApiMessageAndUrlConverter::setPreviewImageData(const std::optional<ns::Data>& data,
                                                        ns::Dictionary& queryItem) {
  // Data is Base64-encoded directly, not through UTF-8 as setString does for text.
  if (data) queryItem.set("previewimageData", PemoOpenApiUtility::base64EncodedStringWithData(*data));
}

void PemoApiMessageAndUrlConverter::setURL(const std::optional<ns::URL>& url, const std::optional<std::string>& key,
                                           ns::Dictionary& queryItem) {
  // The URL's absolute text is then encoded like any other string, so no URL writes nothing.
  setString(smartURLString(url), key, queryItem);
}

std::optional<std::string> PemoApiMessageAndUrlConverter::smartURLString(const std::optional<ns::URL>& url) {
  // No URL gives none, which setString turns into no entry.
  if (!url) return std::nullopt;
  return url->absoluteString();
}
