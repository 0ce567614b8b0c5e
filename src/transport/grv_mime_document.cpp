/*
 * Builds a multipart body. Each part's header block is encoded once, when the part is made, and
 * parts keep their insertion order. generateInputStream picks a boundary found in no part's header
 * or body, then lays out delimiters, headers and bodies as buffers for one gather stream.
 */
#include "src/transport/grv_mime_document.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/random.h"

namespace {

// Folds only ASCII A to Z; every other byte, UTF-8 sequences included, compares as it is.
std::string lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool containsRange(const ns::Data& haystack, const uint8_t* bytes, size_t length) {
  // An empty pattern counts as found, and a pattern longer than the data cannot occur, so the
  // search is skipped.
  if (length == 0) return true;
  if (length > haystack.size()) return false;
  return std::search(haystack.begin(), haystack.end(), bytes, bytes + length) != haystack.end();
}

void append(ns::Data& to, const std::string& text) { to.insert(to.end(), text.begin(), text.end()); }

}  // namespace

std::shared_ptr<GRVMIMEPart> GRVMIMEPart::partWithHeaders(const Headers& headers, ns::Data body) {
  return std::make_shared<GRVMIMEPart>(headers, std::move(body));
}

GRVMIMEPart::GRVMIMEPart(const Headers& headers, ns::Data body) : body_(std::move(body)) {
  std::vector<const Headers::value_type*> sorted;
  for (const auto& field : headers) sorted.push_back(&field);
  // Stable, so names equal but for case keep the map's byte order: "Content-Type" goes before
  // "content-type" because 'C' sorts below 'c'.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto* a, const auto* b) { return lowered(a->first) < lowered(b->first); });
  for (const auto* field : sorted) append(header_, field->first + ": " + field->second + "\r\n");
  append(header_, "\r\n");
}

bool GRVMIMEPart::containsBytes(const uint8_t* bytes, size_t length) const {
  return containsRange(header_, bytes, length) || containsRange(body_, bytes, length);
}

std::shared_ptr<GRVMIMEDocument> GRVMIMEDocument::MIMEDocument() { return std::make_shared<GRVMIMEDocument>(); }

void GRVMIMEDocument::addPartWithHeaders(const GRVMIMEPart::Headers& headers, ns::Data body) {
  parts_.push_back(GRVMIMEPart::partWithHeaders(headers, std::move(body)));
}

uint32_t GRVMIMEDocument::random() {
  // A seeded draw returns the seed and counts it up; after 0xffffffff is handed out the seed wraps
  // to 0, and later draws are unseeded.
  if (seed_ == 0) return ns::Random::arc4random();
  return seed_++;
}

std::string GRVMIMEDocument::uniqueBoundary() {
  static constexpr const char* kStem = "END_OF_PART";
  std::string candidate = kStem;
  for (int attempt = 0; attempt < 10; ++attempt) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(candidate.data());
    const bool collides = std::any_of(parts_.begin(), parts_.end(), [&](const auto& part) {
      return part->containsBytes(bytes, candidate.size());
    });
    if (!collides) return candidate;
    // Attempt 0 tests the bare stem and attempts 1 to 9 test random candidates; a tenth collision
    // falls through to the fallback instead of drawing a candidate it never tests.
    if (attempt == 9) break;
    char next[64];
    std::snprintf(next, sizeof next, "%s_%08x", kStem, random());
    candidate = next;
  }
  const uint32_t first = random();
  const uint32_t second = random();
  char last[64];
  std::snprintf(last, sizeof last, "%08x_quenlow_%08x", first, second);
  return last;
}

GRVMIMEDocument::Generated GRVMIMEDocument::generateInputStream() {
  Generated result;
  result.boundary = uniqueBoundary();
  std::vector<ns::Data> buffers;
  for (const auto& part : parts_) {
    buffers.push_back(ns::dataFromString("\r\n--" + result.boundary + "\r\n"));
    buffers.push_back(part->header());
    buffers.push_back(part->body());
  }
  buffers.push_back(ns::dataFromString("\r\n--" + result.boundary + "--\r\n"));
  // Counted before the buffers move into the stream. With "END_OF_PART", one part with an 8-byte
  // header block and a 3-byte body gives 17 + 8 + 3 + 19 = 47 bytes; no parts gives only the
  // 19-byte closing delimiter.
  for (const auto& buffer : buffers) result.length += buffer.size();
  result.stream = GRVGatherInputStream::streamWithArray(std::move(buffers));
  return result;
}
