/*
 * Builds GRVHTTPResult values that only hold the request, response and body they are given, and
 * works out the text and JSON views from the stored body on each call, without caching them.
 */
#include "src/transport/grv_http_result.h"

#include "platform/foundation/utf16.h"
#include "src/json/json_decoder.h"

NS_DEFINE_CLASS(GRVHTTPResult, ns::Object)

std::shared_ptr<GRVHTTPResult> GRVHTTPResult::createHTTPResultWithRequest(std::optional<ns::URLRequest> request,
                                                                          std::optional<ns::HTTPURLResponse> response,
                                                                          std::optional<ns::Data> data) {
  auto result = std::make_shared<GRVHTTPResult>();
  result->request_ = std::move(request);
  result->response_ = std::move(response);
  result->data_ = std::move(data);
  return result;
}

std::optional<std::string> GRVHTTPResult::textUsingStringEncoding(StringEncoding encoding) const {
  if (!data_) return std::nullopt;
  std::string bytes = ns::stringFromData(*data_);
  switch (encoding) {
    case StringEncoding::UTF8:
      if (!ns::utf16::isValidUtf8(bytes)) return std::nullopt;
      return bytes;
    case StringEncoding::ASCII:
      // Any byte above 0x7f fails ASCII; otherwise the bytes come back unchanged, as they do for
      // UTF-8 once the validity check passes.
      for (unsigned char c : bytes) {
        if (c > 0x7f) return std::nullopt;
      }
      return bytes;
    case StringEncoding::ISOLatin1: {
      std::string text;
      // Each byte is handed to appendUtf8 as one code point, so this case never returns nullopt
      // once there is data.
      for (unsigned char c : bytes) ns::utf16::appendUtf8(text, c);
      return text;
    }
  }
  // Reached only for a value outside the three enumerators.
  return std::nullopt;
}

ns::Value GRVHTTPResult::JSONObj() const {
  if (!data_) return {};
  return JSONCodecDeserializing::objectFromJSONData(*data_);
}
