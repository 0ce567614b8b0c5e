/*
 * Parses the text with the platform URL type and copies its parts into a new decoder, splitting
 * the query by hand.
 */
#include "src/sdk/pemo/redov/rezidar_url_decoder.h"

#include <algorithm>

#include "platform/foundation/url.h"
#include "platform/foundation/utf16.h"

NS_DEFINE_CLASS(RezidarUrlDecoder, ns::Object)

std::shared_ptr<RezidarUrlDecoder> RezidarUrlDecoder::decoderWithUrl(const std::string& text) {
  const auto url = ns::URL::URLWithString(text);
  if (!url) return nullptr;
  auto decoder = std::make_shared<RezidarUrlDecoder>();
  if (!url->scheme().empty()) decoder->scheme_ = url->scheme();
  decoder->host_ = url->host();
  const std::string path = url->path();
  // Length is counted in UTF-16 units: "/a" gives "a", while "/" or an empty path leaves path nil.
  if (ns::utf16::length(path) >= 2) decoder->path_ = ns::utf16::suffixFrom(path, 1);
  if (const auto& query = url->query()) {
    size_t start = 0;
    // The <= lets the piece after the final '&' be read too; "a=1&b" sets a to "1" and skips b.
    while (start <= query->size()) {
      const size_t end = std::min(query->find('&', start), query->size());
      const std::string piece = query->substr(start, end - start);
      const size_t equals = piece.find('=');
      if (equals != std::string::npos) decoder->queryItem_.set(piece.substr(0, equals), piece.substr(equals + 1));
      start = end + 1;
    }
  }
  return decoder;
}
