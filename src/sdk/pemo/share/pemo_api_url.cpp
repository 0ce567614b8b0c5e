/*
 * Builds URLs by plain string joining and takes incoming URLs apart; the query items come from
 * RezidarUrlDecoder applied to the absolute string, and when it gives no decoder the query stays
 * empty.
 */
#include "src/sdk/pemo/share/pemo_api_url.h"

#include "src/sdk/pemo/redov/rezidar_url_decoder.h"

NS_DEFINE_CLASS(PemoApiURLDecoder, ns::Object)

std::optional<ns::URL> PemoApiURLEncoder::urlWithScheme(const std::optional<std::string>& scheme,
                                                        const std::optional<std::string>& host,
                                                        const std::optional<std::string>& path,
                                                        const ns::Dictionary& queryItem) {
  if (!scheme) return std::nullopt;
  std::string text = *scheme + "://" + host.value_or("") + path.value_or("");
  if (queryItem.size() > 0) {
    text += "?";
    for (const auto& [key, value] : queryItem) {
      const std::string* k = key.asString();
      const std::string* v = value.asString();
      // Keys or values that are not strings are written as their description.
      text += (k ? *k : key.description()) + "=" + (v ? *v : value.description()) + "&";
    }
    // Drops the trailing "&" the loop leaves, so {k: v} ends as "?k=v".
    text.pop_back();
  }
  return ns::URL::URLWithString(text);
}

std::shared_ptr<PemoApiURLDecoder> PemoApiURLDecoder::decoderWithUrl(const std::optional<ns::URL>& url) {
  if (!url) return nullptr;
  auto decoder = std::make_shared<PemoApiURLDecoder>();
  decoder->scheme_ = url->scheme();
  decoder->host_ = url->host();
  decoder->path_ = url->path();
  // The exchange with REdov reads its query items the same way.
  if (auto items = RezidarUrlDecoder::decoderWithUrl(url->absoluteString())) decoder->queryItem_ = items->queryItem();
  return decoder;
}
