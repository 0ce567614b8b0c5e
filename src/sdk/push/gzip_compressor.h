// cpush::GzipCompressor: a zlib deflate stream that writes the gzip format (header 0x1F 0x8B 0x08,
// deflate data, CRC-32 and length), at the default level.
//
// compressData() makes one complete gzip member of its input. A compressor made by compressor()
// may instead be fed in pieces: compressBytes() with shouldFinish false returns what deflate has
// produced so far, and the call with true ends the member. The output grows as needed, by at
// least a small minimum, so inputs of any size (one byte included) compress.
//
// Ownership: shared_ptr from compressor(); destroying it ends a ready stream. Threads: one
// compressor is used by one thread at a time. Failure: empty input, a stream that could not be
// set up and a deflate error all give nullopt.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/foundation/data.h"

namespace cpush {

class GzipCompressor {
 public:
  // A new compressor with its stream set up.
  static std::shared_ptr<GzipCompressor> compressor();
  // One complete gzip member of data; nullopt for empty data.
  static std::optional<ns::Data> compressData(const ns::Data& data);

  GzipCompressor();
  ~GzipCompressor();
  GzipCompressor(const GzipCompressor&) = delete;
  GzipCompressor& operator=(const GzipCompressor&) = delete;

  bool streamReady() const { return streamReady_; }
  // Sets the stream up when it is not ready.
  void setupStream();
  void closeStream();

  // The bytes this call produced.
  std::optional<ns::Data> compressBytes(const void* bytes, size_t length, bool shouldFinish);

 private:
  z_stream zStream_{};
  bool streamReady_ = false;
};

}  // namespace cpush
