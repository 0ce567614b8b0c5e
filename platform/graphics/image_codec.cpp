// PNG and JPEG reading and writing for gfx::Image, and the sniffing of image bytes. Both
// decoders are fed outside data (server pictures, pasteboards, photos), so every failure of the
// libraries ends in a returned error, sizes are checked before pixels are allocated, and a JPEG
// may not run forever through endless progressive scans.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/graphics/image.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

namespace gfx {

namespace {

ns::ErrorPtr imageError(int64_t code, const std::string& reason) {
  return ns::Error::make(kImageErrorDomain, code, ns::Dictionary{{ns::kLocalizedDescriptionKey, reason}});
}

bool tooLarge(size_t width, size_t height) {
  return width == 0 || height == 0 || width > Bitmap::kMaxPixels || height > Bitmap::kMaxPixels ||
         width * height > Bitmap::kMaxPixels;
}

struct DecodeResult {
  Bitmap bitmap;
  ImageOrientation orientation = ImageOrientation::Up;
  int64_t errorCode = 0;
  std::string reason;
};

// --- PNG

// Once the last row is out, a well-formed picture has only the end of its compressed stream and
// chunk checksums left: a few bytes. Past this much the rest is extra data that may inflate to any
// size, and reading stops with the picture as decoded.
constexpr size_t kPngTailBudget = 16 << 10;

struct PngSource {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t offset = 0;
  png_uint_32 height = 0;
  bool interlaced = false;
  bool rowsStarted = false;
  size_t tailRead = 0;
  bool stoppedInTail = false;
  char message[160] = {};
};

PngSource& pngSource(png_structp png) { return *static_cast<PngSource*>(png_get_io_ptr(png)); }

[[noreturn]] void pngFail(png_structp png, png_const_charp message) {
  PngSource* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message ? message : "error");
  png_longjmp(png, 1);
}

void pngWarn(png_structp, png_const_charp) {}

bool pngRowsComplete(png_structp png, const PngSource& source) {
  if (!source.rowsStarted) return false;
  // libpng moves past the last pass, or past the last row of a picture without passes, before it
  // reads the end of the picture data.
  return source.interlaced ? png_get_current_pass_number(png) >= 7 : png_get_current_row_number(png) >= source.height;
}

void pngRead(png_structp png, png_bytep out, size_t length) {
  PngSource& source = pngSource(png);
  if (pngRowsComplete(png, source)) {
    source.tailRead += length;
    if (source.tailRead > kPngTailBudget) {
      source.stoppedInTail = true;
      pngFail(png, "extra picture data");
    }
  }
  if (length > source.size - source.offset) pngFail(png, "read beyond end of data");
  std::memcpy(out, source.bytes + source.offset, length);
  source.offset += length;
}

// Kept apart from decodePNG so that nothing but the library's own state lives in the frame that
// png_longjmp returns to. The picture comes out as 8-bit RGBA of straight alpha in sRGB, as the
// library's simplified reader gives it.
bool runPngDecode(PngSource& source, DecodeResult& result, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngFail, pngWarn);
  if (png == nullptr) {
    std::snprintf(source.message, sizeof source.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(source.message, sizeof source.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    const bool complete = source.stoppedInTail;
    png_destroy_read_struct(&png, &info, nullptr);
    return complete;
  }
  png_set_read_fn(png, &source, pngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (tooLarge(width, height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    result.errorCode = kImageErrorTooLarge;
    std::snprintf(source.message, sizeof source.message, "picture too large");
    return false;
  }
  const int bitDepth = png_get_bit_depth(png, info);
  // Without a gamma of its own a picture of 16-bit samples is taken as linear, one of fewer bits
  // as sRGB.
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, bitDepth == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::snprintf(source.message, sizeof source.message, "unexpected colour layout");
    return false;
  }
  result.bitmap = Bitmap(static_cast<int>(width), static_cast<int>(height));
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = result.bitmap.data() + size_t{y} * result.bitmap.rowBytes();
  source.height = height;
  source.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  source.rowsStarted = true;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void decodePNG(const ns::Data& data, DecodeResult& result) {
  PngSource source;
  source.bytes = data.data();
  source.size = data.size();
  std::vector<png_bytep> rows;
  if (!runPngDecode(source, result, rows)) {
    if (result.errorCode == 0) result.errorCode = kImageErrorCorrupt;
    result.reason = std::string("PNG: ") + source.message;
    result.bitmap = Bitmap();
    return;
  }
  uint8_t* p = result.bitmap.data();
  for (size_t i = 0; i < result.bitmap.byteCount(); i += 4) {
    Pixel px = premultiplied({p[i], p[i + 1], p[i + 2], p[i + 3]});
    p[i] = px.r;
    p[i + 1] = px.g;
    p[i + 2] = px.b;
  }
}

struct PngSink {
  ns::Data bytes;
  char message[160] = {};
};

void pngWrite(png_structp png, png_bytep data, size_t length) {
  auto& sink = *static_cast<PngSink*>(png_get_io_ptr(png));
  sink.bytes.insert(sink.bytes.end(), data, data + length);
}

void pngFlush(png_structp) {}

[[noreturn]] void pngWriteFail(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message ? message : "error");
  png_longjmp(png, 1);
}

// Kept apart from encodePNG so that nothing but the library's own state lives in the frame that
// png_longjmp returns to; row is the caller's buffer of one row of straight RGBA.
bool runPngEncode(const Bitmap& upright, PngSink& sink, uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, pngWriteFail, pngWarn);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, pngWrite, pngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(upright.width()), static_cast<png_uint_32>(upright.height()), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Screens are large fields of one colour and rows much like the row above: the fastest level
  // of compression with each row taken against the one above costs a few times less than the
  // library's default, for files about a quarter larger.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  const uint8_t* p = upright.data();
  for (int y = 0; y < upright.height(); ++y) {
    for (int x = 0; x < upright.width(); ++x, p += 4) {
      const Pixel px = unpremultiplied({p[0], p[1], p[2], p[3]});
      uint8_t* out = row + static_cast<size_t>(x) * 4;
      out[0] = px.r, out[1] = px.g, out[2] = px.b, out[3] = px.a;
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::optional<ns::Data> encodePNG(const Bitmap& upright) {
  if (upright.empty()) return std::nullopt;
  PngSink sink;
  std::vector<uint8_t> row(static_cast<size_t>(upright.width()) * 4);
  if (!runPngEncode(upright, sink, row.data())) return std::nullopt;
  return std::move(sink.bytes);
}

// --- JPEG

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings stay quiet, except running out of picture data (the bytes end, or a marker comes
// in the middle of a scan): a cut-off picture fails whole rather than showing grey where the
// rest should be, and a forged header can't make a few bytes decode into a huge empty picture.
void jpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) jpegFail(cinfo);
}

void jpegSilent(j_common_ptr) {}

// A progressive picture may declare any number of scans; a forged one would decode for ever.
constexpr int kMaxJpegScans = 256;

void jpegProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxJpegScans) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "too many scans");
    std::longjmp(err->jump, 1);
  }
}

void installErrorManager(JpegErrorManager& err) {
  jpeg_std_error(&err.base);
  err.base.error_exit = jpegFail;
  err.base.emit_message = jpegMessage;
  err.base.output_message = jpegSilent;
  err.message[0] = 0;
}

// Kept apart from decodeJPEG so that nothing but the library's own state lives in the frame that
// longjmp returns to.
bool runJpegDecode(const ns::Data& data, DecodeResult& result) {
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  jpeg_progress_mgr progress;
  std::memset(&progress, 0, sizeof progress);
  progress.progress_monitor = jpegProgress;
  cinfo.err = nullptr;
  installErrorManager(err);
  cinfo.err = &err.base;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    result.reason = std::string("JPEG: ") + err.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (tooLarge(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    result.errorCode = kImageErrorTooLarge;
    result.reason = "JPEG: picture too large";
    return false;
  }
  // Straight into the picture's rows, opaque: the library fills the fourth byte.
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4) {
    jpeg_destroy_decompress(&cinfo);
    result.reason = "JPEG: unexpected colour layout";
    return false;
  }
  // Every row is written below or the picture fails, so its pixels need no clearing first.
  result.bitmap = Bitmap::unset(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = result.bitmap.data() + static_cast<size_t>(cinfo.output_scanline) * result.bitmap.rowBytes();
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
      jpeg_destroy_decompress(&cinfo);
      result.reason = "JPEG: rows missing";
      return false;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

uint16_t read16(const uint8_t* p, bool little) {
  return little ? static_cast<uint16_t>(p[0] | p[1] << 8) : static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t read32(const uint8_t* p, bool little) {
  return little ? (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24)
                : (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]});
}

// The orientation tag of the first IFD of a TIFF block (the body of an "Exif" segment).
ImageOrientation orientationFromTiff(const uint8_t* tiff, size_t size) {
  if (size < 8) return ImageOrientation::Up;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    little = false;
  } else {
    return ImageOrientation::Up;
  }
  if (read16(tiff + 2, little) != 42) return ImageOrientation::Up;
  size_t ifd = read32(tiff + 4, little);
  if (ifd > size || size - ifd < 2) return ImageOrientation::Up;
  size_t count = read16(tiff + ifd, little);
  for (size_t i = 0; i < count; ++i) {
    size_t entry = ifd + 2 + i * 12;
    if (entry > size || size - entry < 12) break;
    if (read16(tiff + entry, little) != 0x0112 || read16(tiff + entry + 2, little) != 3) continue;
    switch (read16(tiff + entry + 8, little)) {
      case 2: return ImageOrientation::UpMirrored;
      case 3: return ImageOrientation::Down;
      case 4: return ImageOrientation::DownMirrored;
      case 5: return ImageOrientation::LeftMirrored;
      case 6: return ImageOrientation::Right;
      case 7: return ImageOrientation::RightMirrored;
      case 8: return ImageOrientation::Left;
      default: return ImageOrientation::Up;
    }
  }
  return ImageOrientation::Up;
}

// Walks the segments before the picture data for an "Exif" block.
ImageOrientation jpegOrientation(const ns::Data& data) {
  size_t pos = 2;
  while (pos + 4 <= data.size()) {
    if (data[pos] != 0xFF) break;
    uint8_t marker = data[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;
    size_t length = size_t{data[pos + 2]} << 8 | data[pos + 3];
    if (length < 2 || pos + 2 + length > data.size()) break;
    const uint8_t* body = data.data() + pos + 4;
    size_t bodySize = length - 2;
    if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0) {
      return orientationFromTiff(body + 6, bodySize - 6);
    }
    pos += 2 + length;
  }
  return ImageOrientation::Up;
}

void decodeJPEG(const ns::Data& data, DecodeResult& result) {
  if (!runJpegDecode(data, result)) {
    if (result.errorCode == 0) result.errorCode = kImageErrorCorrupt;
    result.bitmap = Bitmap();
    return;
  }
  result.orientation = jpegOrientation(data);
}

bool runJpegEncode(const Bitmap& upright, int quality, unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  installErrorManager(err);
  cinfo.err = &err.base;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(upright.width());
  cinfo.image_height = static_cast<JDIMENSION>(upright.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.image_width * 3, 1);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* in = upright.data() + static_cast<size_t>(cinfo.next_scanline) * upright.rowBytes();
    // Premultiplied colour is the picture laid over black, which is what a format without
    // alpha can keep.
    for (JDIMENSION x = 0; x < cinfo.image_width; ++x) {
      row[0][x * 3] = in[x * 4];
      row[0][x * 3 + 1] = in[x * 4 + 1];
      row[0][x * 3 + 2] = in[x * 4 + 2];
    }
    jpeg_write_scanlines(&cinfo, row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

ImageFormat Image::formatOfData(const ns::Data& d) {
  auto starts = [&](std::initializer_list<uint8_t> head, size_t at = 0) {
    if (d.size() < at + head.size()) return false;
    return std::equal(head.begin(), head.end(), d.begin() + static_cast<std::ptrdiff_t>(at));
  };
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::PNG;
  if (starts({0xFF, 0xD8, 0xFF})) return ImageFormat::JPEG;
  if (starts({'G', 'I', 'F', '8'})) return ImageFormat::GIF;
  if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A})) return ImageFormat::TIFF;
  if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8)) return ImageFormat::WebP;
  return ImageFormat::Unknown;
}

ImagePtr Image::imageWithData(const ns::Data& data, double scale, ns::ErrorPtr* error) {
  DecodeResult result;
  switch (formatOfData(data)) {
    case ImageFormat::PNG: decodePNG(data, result); break;
    case ImageFormat::JPEG: decodeJPEG(data, result); break;
    default:
      result.errorCode = kImageErrorUnknownFormat;
      result.reason = "not a PNG or JPEG picture";
      break;
  }
  if (result.errorCode != 0 || result.bitmap.empty()) {
    if (error) *error = imageError(result.errorCode ? result.errorCode : kImageErrorCorrupt, result.reason);
    return nullptr;
  }
  if (error) error->reset();
  return std::make_shared<const Image>(std::move(result.bitmap), scale, std::string{}, result.orientation);
}

ImagePtr Image::imageWithContentsOfFile(const std::string& path, double scale, ns::ErrorPtr* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = imageError(kImageErrorUnknownFormat, "no readable file at " + path);
    return nullptr;
  }
  // No picture within the pixel limit needs more bytes than this.
  constexpr std::streamoff kMaxFileSize = 256 << 20;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileSize) {
    if (error) *error = imageError(kImageErrorTooLarge, "picture file too large: " + path);
    return nullptr;
  }
  in.seekg(0);
  ns::Data bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (in.gcount() != size) {
    if (error) *error = imageError(kImageErrorCorrupt, "could not read " + path);
    return nullptr;
  }
  return imageWithData(bytes, scale, error);
}

bool Image::isImageData(const ns::Data& data) { return imageWithData(data) != nullptr; }

std::optional<ns::Data> PNGRepresentation(const Image& image) {
  if (!image.hasPixels()) return std::nullopt;
  // An upright picture's own pixels, not a copy of them.
  if (image.orientation() == ImageOrientation::Up) return encodePNG(*image.bitmap());
  return encodePNG(image.uprightBitmap());
}

std::optional<ns::Data> JPEGRepresentation(const Image& image, double quality) {
  if (!image.hasPixels()) return std::nullopt;
  double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 0.0;
  int libraryQuality = std::max(1, static_cast<int>(std::lround(q * 100)));
  Bitmap upright = image.uprightBitmap();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool ok = runJpegEncode(upright, libraryQuality, &buffer, &size);
  std::optional<ns::Data> out;
  if (ok && buffer) out = ns::Data(buffer, buffer + size);
  std::free(buffer);
  return out;
}

bool writePNG(const Image& image, const std::string& path) {
  auto data = PNGRepresentation(image);
  if (!data) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
  return static_cast<bool>(out);
}

}  // namespace gfx
