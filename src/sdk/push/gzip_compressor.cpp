#include "src/sdk/push/gzip_compressor.h"

#include <algorithm>
#include <climits>

namespace cpush {

namespace {

// Window bits 15 plus 16 ask deflate for the gzip wrapper instead of the zlib one.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;
// Half the input is the usual room; small inputs still need room for the header and trailer.
constexpr size_t kMinimumGrowth = 64;

}  // namespace

std::shared_ptr<GzipCompressor> GzipCompressor::compressor() {
  auto made = std::make_shared<GzipCompressor>();
  made->setupStream();
  return made;
}

std::optional<ns::Data> GzipCompressor::compressData(const ns::Data& data) {
  return compressor()->compressBytes(data.data(), data.size(), true);
}

GzipCompressor::GzipCompressor() = default;

GzipCompressor::~GzipCompressor() { closeStream(); }

void GzipCompressor::setupStream() {
  if (streamReady_) return;
  zStream_ = z_stream{};
  zStream_.next_in = Z_NULL;
  zStream_.avail_in = 0;
  zStream_.zalloc = Z_NULL;
  zStream_.zfree = Z_NULL;
  zStream_.opaque = Z_NULL;
  streamReady_ = deflateInit2(&zStream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                              Z_DEFAULT_STRATEGY) == Z_OK;
}

void GzipCompressor::closeStream() {
  if (!streamReady_) return;
  streamReady_ = false;
  deflateEnd(&zStream_);
}

std::optional<ns::Data> GzipCompressor::compressBytes(const void* bytes, size_t length, bool shouldFinish) {
  if (!bytes || length == 0 || !streamReady_) return std::nullopt;
  const size_t growth = std::max(length / 2, kMinimumGrowth);
  ns::Data out(growth);
  size_t produced = 0;
  auto* next = static_cast<const Bytef*>(bytes);
  size_t remaining = length;
  for (;;) {
    // zlib counts in 32 bits; larger inputs go in by turns.
    if (zStream_.avail_in == 0 && remaining > 0) {
      const size_t chunk = std::min<size_t>(remaining, UINT_MAX);
      zStream_.next_in = const_cast<Bytef*>(next);
      zStream_.avail_in = static_cast<uInt>(chunk);
      next += chunk;
      remaining -= chunk;
    }
    if (produced == out.size()) out.resize(out.size() + growth);
    const size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
    zStream_.next_out = out.data() + produced;
    zStream_.avail_out = static_cast<uInt>(room);
    const int flush = shouldFinish && remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
    const int status = deflate(&zStream_, flush);
    produced += room - zStream_.avail_out;
    if (status == Z_STREAM_END) break;
    // No progress possible with all input taken and room left over: this piece is done.
    if (status == Z_BUF_ERROR && flush == Z_NO_FLUSH && remaining == 0 && zStream_.avail_in == 0) break;
    if (status != Z_OK) return std::nullopt;
    if (zStream_.avail_out != 0 && zStream_.avail_in == 0 && remaining == 0 && flush == Z_NO_FLUSH) break;
  }
  zStream_.next_in = Z_NULL;
  out.resize(produced);
  return out;
}

}  // namespace cpush
