/*
 * Builds and reads gzip streams for tests. gzipOfZeros makes a gzip member that holds any number
 * of zero bytes without compressing them all: it drives a raw deflate stream through deflateZeros
 * one chunk at a time and writes the gzip header and trailer itself. gunzip lets zlib parse the
 * gzip wrapper and inflates one member or several concatenated ones.
 */
#include "tests/support/compressed_body.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qmtest {

namespace {

// Zeros are fed in units of 1 MiB, and each deflateZeros call reads at most this many bytes from
// its shared zero buffer.
constexpr size_t kZeroChunk = size_t{1} << 20;

// Raw deflate output for `count` more zero bytes, ending with `flush`.
std::string deflateZeros(z_stream& z, size_t count, int flush) {
  static const std::vector<unsigned char> zeros(kZeroChunk, 0);
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  z.next_in = const_cast<unsigned char*>(zeros.data());
  z.avail_in = static_cast<uInt>(count);
  do {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    deflate(&z, flush);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
  } while (z.avail_out == 0 || z.avail_in != 0);
  return out;
}

void appendLittleEndian32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string gzipOfZeros(size_t inflatedSize) {
  // Compressing a gigabyte of zeros takes tens of seconds under the sanitizers. After a full flush
  // every further chunk of zeros follows the same zeros and compresses to the same bytes, so the
  // stream is built from three compressed chunks, the middle one repeated.
  z_stream z{};
  // Negative window bits select raw deflate with no zlib header or trailer, so the gzip framing
  // below is written by hand.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_RLE) != Z_OK)
    throw std::runtime_error("gzip: cannot start");
  // Ceiling division with at least one chunk: 2.5 MiB gives chunks = 3 and last = 0.5 MiB, exactly
  // 2 MiB gives 2 and 1 MiB, and zero gives one empty final chunk.
  const size_t chunks = inflatedSize == 0 ? 1 : (inflatedSize + kZeroChunk - 1) / kZeroChunk;
  const size_t last = inflatedSize - (chunks - 1) * kZeroChunk;

  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  if (chunks > 1) {
    out += deflateZeros(z, kZeroChunk, Z_FULL_FLUSH);
    if (chunks > 2) {
      const std::string middle = deflateZeros(z, kZeroChunk, Z_FULL_FLUSH);
      out.reserve(out.size() + middle.size() * (chunks - 2) + 64);
      for (size_t i = 2; i < chunks; ++i) out += middle;
    }
  }
  out += deflateZeros(z, last, Z_FINISH);
  deflateEnd(&z);

  const std::vector<unsigned char> zeros(kZeroChunk, 0);
  const uLong chunkCrc = crc32(0, zeros.data(), static_cast<uInt>(kZeroChunk));
  uLong crc = 0;
  // The CRC of the whole content combines one chunk's CRC chunks - 1 times, then adds the last
  // piece's CRC, instead of running over every byte.
  for (size_t i = 0; i + 1 < chunks; ++i) crc = crc32_combine(crc, chunkCrc, static_cast<z_off_t>(kZeroChunk));
  crc = crc32_combine(crc, crc32(0, zeros.data(), static_cast<uInt>(last)), static_cast<z_off_t>(last));
  appendLittleEndian32(out, static_cast<uint32_t>(crc));
  appendLittleEndian32(out, static_cast<uint32_t>(inflatedSize & 0xffffffffu));
  return out;
}

std::optional<std::string> gunzip(std::string_view stream) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  int status = Z_OK;
  // After a member ends with input left, the stream is reset to read the next member; input that
  // runs out or is corrupt ends with another status and yields nullopt.
  while (status == Z_OK || (status == Z_STREAM_END && z.avail_in > 0)) {
    if (status == Z_STREAM_END && inflateReset(&z) != Z_OK) break;
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace qmtest
