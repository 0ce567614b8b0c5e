/*
 * Tests the image codec: PNG and JPEG round trips, format sniffing from leading bytes, error codes
 * for malformed input, Exif orientation in JPEGs, and lookup of named pictures from a folder or a
 * supplied reader. Some helpers build PNGs byte by byte, with zlib computing the CRC and Adler-32
 * checksums, to get forged headers and oversized compressed streams. Others write PNGs through
 * libpng so the codec's output can be checked against libpng's simplified reader. The NamedImages
 * fixture points the resource directory at a folder under the home path and clears both the reader
 * and the directory when it is destroyed.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/foundation/paths.h"
#include "platform/graphics/image.h"
#include "tests/graphics/pictures.h"
#include "tests/support/support.h"

namespace {

using gfx::Image;
using gfx::ImageFormat;
using gfx::ImageOrientation;
using namespace gfxtest;

// The encoded result is dereferenced without a check, so callers pass only bitmaps that encode.
ns::Data pngOf(const gfx::Bitmap& b) { return *gfx::PNGRepresentation(*picture(b)); }

// Appends v most significant byte first, the order PNG and zlib use for lengths and checksums; 13
// becomes 00 00 00 0D.
void put32(ns::Data& d, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) d.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG whose header declares width x height and whose picture data is empty.
ns::Data forgedPNG(uint32_t width, uint32_t height) {
  // The eight-byte PNG signature every PNG begins with.
  ns::Data d{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ns::Data ihdr{'I', 'H', 'D', 'R'};
  put32(ihdr, width);
  put32(ihdr, height);
  // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace method, all 0.
  for (uint8_t b : {8, 6, 0, 0, 0}) ihdr.push_back(b);
  // IHDR's length is 13: two four-byte dimensions plus five single bytes.
  put32(d, 13);
  d.insert(d.end(), ihdr.begin(), ihdr.end());
  // A PNG CRC covers the chunk's type and body but not its length, which is why ihdr starts with
  // its type.
  put32(d, static_cast<uint32_t>(crc32(0, ihdr.data(), static_cast<uInt>(ihdr.size()))));
  for (const char* empty : {"IDAT", "IEND"}) {
    put32(d, 0);
    d.insert(d.end(), empty, empty + 4);
    // An empty chunk's CRC covers only its type, which is the four bytes just appended.
    put32(d, static_cast<uint32_t>(crc32(0, d.data() + d.size() - 4, 4)));
  }
  return d;
}

// A chunk of a PNG: length, type, body and checksum.
void putChunk(ns::Data& d, const char* type, const ns::Data& body) {
  put32(d, static_cast<uint32_t>(body.size()));
  ns::Data typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  d.insert(d.end(), typed.begin(), typed.end());
  // The checksum is taken over type and body together, as in forgedPNG.
  put32(d, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A 2 x 2 RGBA PNG of the given pixels whose one compressed stream, well formed and checksummed,
// goes on after the rows with extraMiB mebibytes of zeros: about a kilobyte each, as deflate packs
// zeros.
ns::Data pngWithExtraData(const std::array<uint8_t, 16>& rgba, unsigned extraMiB) {
  // Each row is a filter byte followed by two pixels of four bytes, so rows holds 2 × 9 = 18
  // bytes.
  ns::Data rows;
  for (int y = 0; y < 2; ++y) {
    rows.push_back(0);  // no filter
    rows.insert(rows.end(), rgba.begin() + y * 8, rgba.begin() + y * 8 + 8);
  }
  // One mebibyte of zeros is compressed once and its compressed block is repeated.
  const std::vector<uint8_t> zeros(1 << 20, 0);
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::vector<uint8_t> buffer(1 << 20);
  // Each pass reuses one mebibyte output buffer and returns only what deflate wrote, from the
  // buffer start to next_out; the outputs here are far smaller than the buffer.
  auto pass = [&](const uint8_t* in, size_t size, int flush) {
    z.next_in = const_cast<uint8_t*>(in);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    deflate(&z, flush);
    return ns::Data(buffer.data(), z.next_out);
  };
  // A full flush forgets the history, so the zeros' part refers to nothing before it and may be
  // repeated as it is.
  ns::Data stream = pass(rows.data(), rows.size(), Z_FULL_FLUSH);
  // Because history was dropped just before, this block decodes the same wherever it stands, so
  // copies of it can be chained.
  const ns::Data mebibyte = pass(zeros.data(), zeros.size(), Z_FULL_FLUSH);
  // Z_FINISH writes the final block and zlib's four-byte Adler-32 trailer. That trailer counts the
  // rows plus exactly one mebibyte of zeros, so it is replaced below.
  ns::Data end = pass(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  // Adler-32 starts from 1, as zlib defines it.
  uLong adler = adler32(1, rows.data(), static_cast<uInt>(rows.size()));
  const uLong zerosAdler = adler32(1, zeros.data(), static_cast<uInt>(zeros.size()));
  for (unsigned i = 0; i < extraMiB; ++i) {
    stream.insert(stream.end(), mebibyte.begin(), mebibyte.end());
    // adler32_combine folds in each further mebibyte without hashing it again; with extraMiB 0 the
    // checksum covers the rows alone.
    adler = adler32_combine(adler, zerosAdler, static_cast<z_off_t>(zeros.size()));
  }
  // Drops zlib's own trailer, which is right only when extraMiB is 1.
  end.resize(end.size() - 4);
  // The replacement trailer is written big-endian, as the zlib format requires.
  put32(end, static_cast<uint32_t>(adler));
  stream.insert(stream.end(), end.begin(), end.end());

  ns::Data d{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ns::Data ihdr;
  put32(ihdr, 2);
  put32(ihdr, 2);
  for (uint8_t b : {8, 6, 0, 0, 0}) ihdr.push_back(b);
  putChunk(d, "IHDR", ihdr);
  // The whole stream, however long, goes into a single IDAT chunk.
  putChunk(d, "IDAT", stream);
  putChunk(d, "IEND", {});
  return d;
}

// A PNG of the given layout written by the library, its samples from a fixed pattern.
struct PngLayout {
  const char* name;
  int colorType;
  int bitDepth;
  // When true, the rows are written as Adam7 passes.
  bool interlaced = false;
  double gamma = 0;  // 0: no gAMA chunk
  bool transparentEntry = false;  // a palette with a tRNS chunk, or a colour key
};

// Writes through libpng into out via a callback, with any palette, transparency and gamma set
// before png_write_info, because libpng writes those chunks with the header.
ns::Data writtenPNG(const PngLayout& layout, int width, int height) {
  ns::Data out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep bytes, size_t size) {
        // The I/O pointer is &out, as given to png_set_write_fn.
        auto* sink = static_cast<ns::Data*>(png_get_io_ptr(p));
        sink->insert(sink->end(), bytes, bytes + size);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, layout.bitDepth, layout.colorType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
      // Entries come from their index; entry 2 is (32, 223, 14).
      palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 16), static_cast<png_byte>(i * 7)};
    }
    // 2^bitDepth entries, capped at the sixteen built: a 2-bit palette gets 4 and a 4-bit one gets
    // 16.
    png_set_PLTE(png, info, palette, 1 << std::min(layout.bitDepth, 4));
    if (layout.transparentEntry) {
      png_byte alpha[3] = {0, 128, 200};
      // Only entries 0 to 2 get alpha 0, 128 and 200; later entries stay opaque.
      png_set_tRNS(png, info, alpha, 3, nullptr);
    }
  } else if (layout.transparentEntry) {
    png_color_16 key{};
    // For gray and RGB, tRNS names one sample value as transparent; here it is 1 in every channel.
    key.gray = key.red = key.green = key.blue = 1;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (layout.gamma > 0) png_set_gAMA(png, info, layout.gamma);
  png_write_info(png, info);
  // Channel count and row size come from the header just written, so packed sub-byte and 16-bit
  // rows are sized by libpng.
  const int channels = png_get_channels(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(rowBytes));
  for (int y = 0; y < height; ++y) {
    // Bytes follow a pattern of row, byte index and channel count, always below 251; row 0 byte 0
    // of RGBA is 4. For sub-byte depths one byte holds several samples; at 16 bits, two bytes make
    // one sample.
    for (size_t i = 0; i < rowBytes; ++i) rows[y][i] = static_cast<png_byte>((y * 37 + i * 11 + channels) % 251);
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // Given whole rows, png_write_image splits them into passes itself when the layout is
  // interlaced.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A gradient with detail, so that JPEG quality shows in the size.
gfx::Bitmap photo(int w, int h) {
  gfx::Bitmap b = noise(w, h, 7, true);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      gfx::Pixel p = b.pixel(x, y);
      // Red ramps with x and green with y over a quarter of the noise, and alpha stays 255. At 64
      // × 64, red tops out at 63 + 189 = 252, so nothing wraps.
      b.setPixel(x, y, {static_cast<uint8_t>((p.r / 4) + x * 3), static_cast<uint8_t>(p.g / 4 + y * 3),
                        static_cast<uint8_t>(128 + p.b / 8), 255});
    }
  }
  return b;
}

// At scale 2 the size is in points, half the pixels: 13 × 7 pixels gives 6.5 × 3.5.
TEST(ImageCodec, PNGRoundTripKeepsSizeScaleAndPixels) {
  gfx::Bitmap b = noise(13, 7, 1);
  auto data = gfx::PNGRepresentation(*picture(b, 2));
  ASSERT_TRUE(data);
  EXPECT_EQ(ImageFormat::PNG, Image::formatOfData(*data));
  ns::ErrorPtr error;
  auto back = Image::imageWithData(*data, 2, &error);
  ASSERT_TRUE(back) << error->localizedDescription();
  EXPECT_FALSE(error);
  EXPECT_EQ((gfx::Size{6.5, 3.5}), back->size());
  EXPECT_EQ(2, back->scale());
  // Stored premultiplied, written straight: translucent pixels may move by rounding only.
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 13; ++x) {
      gfx::Pixel want = b.pixel(x, y), got = back->bitmap()->pixel(x, y);
      EXPECT_EQ(want.a, got.a);
      EXPECT_TRUE(near(want, got, 1)) << x << "," << y << " " << show(want) << " " << show(got);
    }
  }
  // Opaque pixels lose nothing to premultiplication, so an exact match is required.
  gfx::Bitmap opaque = noise(5, 5, 2, true);
  EXPECT_EQ(opaque, *Image::imageWithData(pngOf(opaque))->bitmap()) << "opaque pixels come back exactly";
}

TEST(ImageCodec, JPEGRoundTripKeepsSizeAndColours) {
  gfx::Bitmap b = solid(40, 24, {200, 40, 90, 255});
  auto data = gfx::JPEGRepresentation(*picture(b), 0.9);
  ASSERT_TRUE(data);
  EXPECT_EQ(ImageFormat::JPEG, Image::formatOfData(*data));
  auto back = Image::imageWithData(*data);
  ASSERT_TRUE(back);
  EXPECT_EQ((gfx::Size{40, 24}), back->size());
  // Only the centre is checked, within 3 per channel.
  EXPECT_TRUE(near(b.pixel(20, 12), back->bitmap()->pixel(20, 12), 3)) << show(back->bitmap()->pixel(20, 12));
}

TEST(ImageCodec, JPEGQualityChangesTheByteSize) {
  auto image = picture(photo(64, 64));
  size_t previous = 0;
  // Each higher quality must give strictly more bytes than the one before.
  for (double quality : {0.1, 0.5, 0.9, 1.0}) {
    auto data = gfx::JPEGRepresentation(*image, quality);
    ASSERT_TRUE(data);
    EXPECT_GT(data->size(), previous) << "quality " << quality;
    previous = data->size();
  }
  // -3 and 0 must give the same size, so quality below 0 is clamped.
  EXPECT_EQ(gfx::JPEGRepresentation(*image, -3)->size(), gfx::JPEGRepresentation(*image, 0)->size())
      << "quality is clamped";
  EXPECT_TRUE(gfx::JPEGRepresentation(*image, NAN)) << "a quality that is not a number still encodes";
}

TEST(ImageCodec, JPEGLaysTranslucentPixelsOverBlack) {
  // JPEG has no alpha. The decoded pixel must be opaque with red near 100.
  auto back = Image::imageWithData(*gfx::JPEGRepresentation(*picture(solid(16, 16, {100, 0, 0, 128})), 1));
  ASSERT_TRUE(back);
  EXPECT_TRUE(near({100, 0, 0, 255}, back->bitmap()->pixel(8, 8), 3)) << show(back->bitmap()->pixel(8, 8));
}

TEST(ImageCodec, SizeOnlyImagesHaveNoEncodedForm) {
  // An image made from a size alone has no pixels, and neither encoder yields data for it.
  Image placeholder(gfx::Size{10, 10});
  EXPECT_FALSE(placeholder.hasPixels());
  EXPECT_FALSE(gfx::PNGRepresentation(placeholder));
  EXPECT_FALSE(gfx::JPEGRepresentation(placeholder, 0.8));
}

TEST(ImageCodec, SniffingReadsTheLeadingBytes) {
  struct Case {
    ns::Data bytes;
    ImageFormat format;
  } cases[] = {
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ImageFormat::PNG},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, ImageFormat::Unknown},
      {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::JPEG},
      {{0xFF, 0xD8}, ImageFormat::Unknown},
      {ns::dataFromString("GIF89a...."), ImageFormat::GIF},
      {{'I', 'I', 0x2A, 0x00}, ImageFormat::TIFF},
      {{'M', 'M', 0x00, 0x2A}, ImageFormat::TIFF},
      {ns::dataFromString(std::string_view("RIFF\x10\0\0\0WEBPVP8 ", 16)), ImageFormat::WebP},
      {ns::dataFromString(std::string_view("RIFF\x10\0\0\0WAVEfmt ", 16)), ImageFormat::Unknown},
      {{}, ImageFormat::Unknown},
      {ns::dataFromString("<html>"), ImageFormat::Unknown},
  };
  // On failure, the case's bytes are printed as hex.
  for (const auto& c : cases) EXPECT_EQ(c.format, Image::formatOfData(c.bytes)) << ns::hexString(c.bytes);
}

TEST(ImageCodec, BadBytesFailWithAReasonAndNeverAPicture) {
  ns::Data png = pngOf(noise(30, 30, 3));
  ns::Data jpeg = *gfx::JPEGRepresentation(*picture(photo(32, 32)), 0.8);
  ns::Data flippedPNG = png;
  // XOR with 0x55 changes a byte halfway through the file, so a checksum or the compressed data no
  // longer agrees.
  flippedPNG[png.size() / 2] ^= 0x55;
  ns::Data hugeJPEG = jpeg;
  // Searching from offset 2 skips the start-of-image marker. After the FF C0 frame marker come two
  // length bytes and one precision byte, then height at i+5 and width at i+7; EA60 is 60000.
  for (size_t i = 2; i + 8 < hugeJPEG.size(); ++i) {
    if (hugeJPEG[i] == 0xFF && hugeJPEG[i + 1] == 0xC0) {  // height and width of the frame
      hugeJPEG[i + 5] = 0xEA, hugeJPEG[i + 6] = 0x60, hugeJPEG[i + 7] = 0xEA, hugeJPEG[i + 8] = 0x60;
      break;
    }
  }
  ns::Data markedJPEG = jpeg;  // an end marker in the middle of the picture data
  for (size_t i = 2; i + 1 < markedJPEG.size(); ++i) {
    // FF DA starts the scan, and FF D9, the end-of-image marker, is written halfway through what
    // follows.
    if (markedJPEG[i] == 0xFF && markedJPEG[i + 1] == 0xDA) {
      size_t middle = i + (markedJPEG.size() - i) / 2;
      markedJPEG[middle] = 0xFF, markedJPEG[middle + 1] = 0xD9;
      break;
    }
  }
  struct Case {
    const char* what;
    ns::Data bytes;
    int64_t code;
  } cases[] = {
      {"empty", {}, gfx::kImageErrorUnknownFormat},
      {"text", ns::dataFromString("not a picture at all"), gfx::kImageErrorUnknownFormat},
      {"GIF", ns::dataFromString("GIF89a\x01\0\x01\0\0\0\0;"), gfx::kImageErrorUnknownFormat},
      {"PNG signature only", ns::Data(png.begin(), png.begin() + 8), gfx::kImageErrorCorrupt},
      {"PNG cut in half", ns::Data(png.begin(), png.begin() + static_cast<long>(png.size() / 2)),
       gfx::kImageErrorCorrupt},
      {"PNG with a damaged byte", flippedPNG, gfx::kImageErrorCorrupt},
      {"PNG declaring 20000 x 20000", forgedPNG(20000, 20000), gfx::kImageErrorTooLarge},
      {"PNG with empty picture data", forgedPNG(4, 4), gfx::kImageErrorCorrupt},
      {"JPEG head only", ns::Data(jpeg.begin(), jpeg.begin() + 4), gfx::kImageErrorCorrupt},
      {"JPEG cut in half", ns::Data(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)),
       gfx::kImageErrorCorrupt},
      {"JPEG declaring 60000 x 60000", hugeJPEG, gfx::kImageErrorTooLarge},
      {"JPEG with a marker inside its picture data", markedJPEG, gfx::kImageErrorCorrupt},
  };
  // Even the GIF, which sniffing recognises, must fail as an unknown format. Every case must
  // return no image, set an error in the image domain with the expected code, and be rejected by
  // isImageData too.
  for (const auto& c : cases) {
    ns::ErrorPtr error;
    EXPECT_FALSE(Image::imageWithData(c.bytes, 1, &error)) << c.what;
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(gfx::kImageErrorDomain, error->domain()) << c.what;
    EXPECT_EQ(c.code, error->code()) << c.what << ": " << error->localizedDescription();
    EXPECT_FALSE(Image::isImageData(c.bytes)) << c.what;
  }
  EXPECT_TRUE(Image::isImageData(png));
  EXPECT_TRUE(Image::isImageData(jpeg));
  ns::ErrorPtr error;
  // A file that is not there fails with an image-domain error; its code is not checked.
  EXPECT_FALSE(Image::imageWithContentsOfFile("/no/such/picture.png", 1, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(gfx::kImageErrorDomain, error->domain());
}

// Compressed data that goes on past the rows is not inflated: the picture is what its rows say.
TEST(ImageCodec, APNGWhoseDataGoesOnPastItsRowsDecodesItsRows) {
  // Red, green and blue opaque, then white at alpha 0, which must come back as all zeros.
  const std::array<uint8_t, 16> rgba{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
  // 1024 puts a gibibyte of inflated zeros behind four pixels' rows while the file stays near a
  // megabyte.
  for (unsigned extraMiB : {0u, 1u, 1024u}) {
    SCOPED_TRACE(extraMiB);
    const ns::Data png = pngWithExtraData(rgba, extraMiB);
    ns::ErrorPtr error;
    auto image = Image::imageWithData(png, 1, &error);
    ASSERT_TRUE(image) << error->localizedDescription();
    EXPECT_EQ(image->size(), (gfx::Size{2, 2}));
    EXPECT_EQ(image->colorAtPixel(0, 0), kRed);
    EXPECT_EQ(image->colorAtPixel(1, 0), (gfx::Pixel{0, 255, 0, 255}));
    EXPECT_EQ(image->colorAtPixel(0, 1), kBlue);
    EXPECT_EQ(image->colorAtPixel(1, 1), (gfx::Pixel{0, 0, 0, 0}));
  }
}

// Every layout a PNG may have comes out as the library's own simplified reader gives it (passes
// apart: for 16-bit samples in passes that reader gives other colours than for the same picture
// without them).
TEST(ImageCodec, PNGsOfEveryLayoutDecodeAsTheLibrarysSimplifiedReader) {
  // Each PNG colour type is covered, with several bit depths, colour keys, a palette with tRNS,
  // interlacing and gAMA values.
  const PngLayout layouts[] = {
      {"gray 1-bit", PNG_COLOR_TYPE_GRAY, 1},
      {"gray 4-bit", PNG_COLOR_TYPE_GRAY, 4},
      {"gray 8-bit", PNG_COLOR_TYPE_GRAY, 8},
      {"gray 16-bit", PNG_COLOR_TYPE_GRAY, 16},
      {"gray with a colour key", PNG_COLOR_TYPE_GRAY, 8, false, 0, true},
      {"gray and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"gray and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
      {"RGB", PNG_COLOR_TYPE_RGB, 8},
      {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16},
      {"RGB with a colour key", PNG_COLOR_TYPE_RGB, 8, false, 0, true},
      {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"RGBA interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
      {"RGB interlaced 16-bit", PNG_COLOR_TYPE_RGB, 16, true},
      {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2},
      {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 4, false, 0, true},
      {"RGBA of gamma 1.0", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 1.0},
      {"RGB of gamma 1/1.8", PNG_COLOR_TYPE_RGB, 8, false, 1 / 1.8},
      {"RGB 16-bit of gamma 1/2.2", PNG_COLOR_TYPE_RGB, 16, false, 1 / 2.2},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    // Both a one-pixel image and a 13 × 7 one are tried; the odd width leaves sub-byte rows with
    // padding bits at the end.
    for (auto [width, height] : {std::pair{1, 1}, std::pair{13, 7}}) {
      const ns::Data png = writtenPNG(layout, width, height);
      // An interlaced picture is held to the same picture written without passes.
      PngLayout plain = layout;
      plain.interlaced = false;
      const ns::Data plainPNG = writtenPNG(plain, width, height);
      // The simplified API needs a zeroed struct with its version set before it reads the header.
      png_image reference;
      std::memset(&reference, 0, sizeof reference);
      reference.version = PNG_IMAGE_VERSION;
      ASSERT_TRUE(png_image_begin_read_from_memory(&reference, plainPNG.data(), plainPNG.size()));
      // Asks for 8-bit straight RGBA whatever the source layout; a row stride of 0 means the rows
      // are tightly packed.
      reference.format = PNG_FORMAT_RGBA;
      std::vector<uint8_t> expected(PNG_IMAGE_SIZE(reference));
      ASSERT_TRUE(png_image_finish_read(&reference, nullptr, expected.data(), 0, nullptr));
      auto image = Image::imageWithData(png);
      ASSERT_TRUE(image);
      ASSERT_EQ(image->size(), (gfx::Size{static_cast<double>(width), static_cast<double>(height)}));
      ASSERT_TRUE(image->bitmap());
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = expected.data() + (static_cast<size_t>(y) * width + x) * 4;
          // The reference is straight alpha and the bitmap is premultiplied, so the reference is
          // premultiplied before comparing.
          ASSERT_EQ(image->bitmap()->pixel(x, y), gfx::premultiplied({p[0], p[1], p[2], p[3]})) << x << "," << y;
        }
      }
    }
  }
}

// A JPEG with an orientation tag in an "Exif" segment right after its start.
ns::Data withOrientationTag(const ns::Data& jpeg, uint16_t tag) {
  // An APP1 segment whose length 34 counts its own two bytes plus 32 more: "Exif" and two zeros,
  // an eight-byte TIFF header, an entry count, one twelve-byte entry and a four-byte next-IFD
  // offset. Tag 0x0112 is orientation, and the SHORT value sits at the start of the four-byte
  // field.
  ns::Data exif{0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0,
                'M',  'M',  0x00, 0x2A, 0, 0, 0, 8,                 // big-endian TIFF, first IFD at 8
                0x00, 0x01,                                         // one entry
                0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1,                 // orientation, SHORT, one value
                static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(tag), 0, 0,
                0,    0,    0,    0};                               // no next IFD
  // The segment goes right after the two-byte start-of-image marker.
  ns::Data out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), exif.begin(), exif.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(ImageCodec, JPEGOrientationTagTurnsThePicture) {
  // Left half red, right half blue, 32 x 16 as stored.
  gfx::Bitmap b(32, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) b.setPixel(x, y, x < 16 ? kRed : kBlue);
  }
  // Quality 1 keeps the red-blue split sharp enough for the corner checks below.
  ns::Data jpeg = *gfx::JPEGRepresentation(*picture(b), 1);
  struct Case {
    uint16_t tag;
    ImageOrientation orientation;
    gfx::Size size;
    gfx::Pixel topLeft;
  } cases[] = {
      {1, ImageOrientation::Up, {32, 16}, kRed},
      {3, ImageOrientation::Down, {32, 16}, kBlue},
      {6, ImageOrientation::Right, {16, 32}, kRed},  // turned clockwise: the left half goes on top
      {8, ImageOrientation::Left, {16, 32}, kBlue},
      {2, ImageOrientation::UpMirrored, {32, 16}, kBlue},
      {9, ImageOrientation::Up, {32, 16}, kRed},  // not an orientation
  };
  // Tags 6 and 8 swap width and height. Tag 9 lies outside 1 to 8, so it falls back to Up. Pixel
  // (2, 2) is read through the orientation, away from the colour border, within 8 per channel.
  for (const auto& c : cases) {
    auto image = Image::imageWithData(withOrientationTag(jpeg, c.tag));
    ASSERT_TRUE(image) << c.tag;
    EXPECT_EQ(c.orientation, image->orientation()) << c.tag;
    EXPECT_EQ(c.size, image->size()) << c.tag;
    EXPECT_TRUE(near(c.topLeft, image->colorAtPixel(2, 2), 8)) << c.tag << " " << show(image->colorAtPixel(2, 2));
    // The upright bitmap's pixel width matches the oriented size: 16 for tags 6 and 8.
    gfx::Bitmap upright = image->uprightBitmap();
    EXPECT_EQ(static_cast<int>(c.size.width), upright.width()) << c.tag;
    // Written again, the picture is stored upright.
    auto again = Image::imageWithData(*gfx::PNGRepresentation(*image));
    EXPECT_EQ(ImageOrientation::Up, again->orientation());
    EXPECT_EQ(c.size, again->size()) << c.tag;
  }
}

// Gives each test a resources folder under the home path and registers it as the directory for
// named lookups.
class NamedImages : public qmtest::HomeTest {
 protected:
  NamedImages() {
    folder_ = ns::paths::home() + "/resources";
    std::filesystem::create_directories(folder_);
    Image::setResourceDirectory(folder_);
  }
  ~NamedImages() override {
    // Clears the reader and the directory so later tests start with neither.
    Image::setResourceReader({});
    Image::setResourceDirectory("");
  }
  void write(const std::string& name, const gfx::Bitmap& b) {
    ns::Data d = pngOf(b);
    // The stream is a temporary, so the file is closed before write returns.
    std::ofstream(folder_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), d.size());
  }
  std::string folder_;
};

TEST_F(NamedImages, FindsPicturesByNamePreferringDoubleScale) {
  write("bubble.png", solid(25, 31, kRed));
  write("icon.png", solid(10, 10, kRed));
  // The @2x file should win: icon comes back at scale 2, 20 pixels as 10 points, and blue.
  write("icon@2x.png", solid(20, 20, kBlue));
  write("l1.jpg", solid(4, 4, kGreen));  // a PNG under a JPEG name still decodes by its content

  auto bubble = Image::imageNamed("bubble");
  ASSERT_TRUE(bubble);
  EXPECT_EQ((gfx::Size{25, 31}), bubble->size());
  EXPECT_EQ("bubble", bubble->name());
  // A second lookup returns the same shared image object.
  EXPECT_EQ(bubble, Image::imageNamed("bubble")) << "kept and shared";
  EXPECT_TRUE(Image::imageNamed("bubble.png"));

  auto icon = Image::imageNamed("icon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(2, icon->scale());
  EXPECT_EQ((gfx::Size{10, 10}), icon->size());
  EXPECT_EQ(kBlue, icon->colorAtPixel(0, 0));
  EXPECT_TRUE(Image::imageNamed("l1.jpg"));

  // An empty name, a path that climbs out of the folder, an absolute path, ".." and a name with a
  // subfolder must all find nothing.
  for (const char* missing : {"", "missing", "../resources/bubble.png", "/etc/passwd", "..", "sub/bubble.png"}) {
    EXPECT_FALSE(Image::imageNamed(missing)) << missing;
  }
  // A file that does not decode gives no image rather than an error object.
  std::ofstream(folder_ + "/broken.png") << "not a picture";
  EXPECT_FALSE(Image::imageNamed("broken"));
}

TEST_F(NamedImages, AnotherOwnerCanTakeTheLookupOver) {
  write("local.png", solid(3, 3, kRed));
  std::vector<std::string> asked;
  // While a reader is set it is asked for the @2x name first, then the plain one, and the folder
  // is not read.
  Image::setResourceReader([&](const std::string& file) -> std::optional<ns::Data> {
    asked.push_back(file);
    if (file == "remote.png") return pngOf(solid(6, 2, kGreen));
    return std::nullopt;
  });
  auto remote = Image::imageNamed("remote");
  ASSERT_TRUE(remote);
  EXPECT_EQ((gfx::Size{6, 2}), remote->size());
  EXPECT_EQ((std::vector<std::string>{"remote@2x.png", "remote.png"}), asked);
  EXPECT_FALSE(Image::imageNamed("local")) << "the folder is not read while another reader serves";
  // With the reader cleared, lookups go back to the folder.
  Image::setResourceReader({});
  EXPECT_TRUE(Image::imageNamed("local"));
}

}  // namespace
