#include <gtest/gtest.h>
#include <zlib.h>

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

ns::Data pngOf(const gfx::Bitmap& b) { return *gfx::PNGRepresentation(*picture(b)); }

void put32(ns::Data& d, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) d.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG whose header declares width x height and whose picture data is empty.
ns::Data forgedPNG(uint32_t width, uint32_t height) {
  ns::Data d{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ns::Data ihdr{'I', 'H', 'D', 'R'};
  put32(ihdr, width);
  put32(ihdr, height);
  for (uint8_t b : {8, 6, 0, 0, 0}) ihdr.push_back(b);
  put32(d, 13);
  d.insert(d.end(), ihdr.begin(), ihdr.end());
  put32(d, static_cast<uint32_t>(crc32(0, ihdr.data(), static_cast<uInt>(ihdr.size()))));
  for (const char* empty : {"IDAT", "IEND"}) {
    put32(d, 0);
    d.insert(d.end(), empty, empty + 4);
    put32(d, static_cast<uint32_t>(crc32(0, d.data() + d.size() - 4, 4)));
  }
  return d;
}

// A gradient with detail, so that JPEG quality shows in the size.
gfx::Bitmap photo(int w, int h) {
  gfx::Bitmap b = noise(w, h, 7, true);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      gfx::Pixel p = b.pixel(x, y);
      b.setPixel(x, y, {static_cast<uint8_t>((p.r / 4) + x * 3), static_cast<uint8_t>(p.g / 4 + y * 3),
                        static_cast<uint8_t>(128 + p.b / 8), 255});
    }
  }
  return b;
}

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
  EXPECT_TRUE(near(b.pixel(20, 12), back->bitmap()->pixel(20, 12), 3)) << show(back->bitmap()->pixel(20, 12));
}

TEST(ImageCodec, JPEGQualityChangesTheByteSize) {
  auto image = picture(photo(64, 64));
  size_t previous = 0;
  for (double quality : {0.1, 0.5, 0.9, 1.0}) {
    auto data = gfx::JPEGRepresentation(*image, quality);
    ASSERT_TRUE(data);
    EXPECT_GT(data->size(), previous) << "quality " << quality;
    previous = data->size();
  }
  EXPECT_EQ(gfx::JPEGRepresentation(*image, -3)->size(), gfx::JPEGRepresentation(*image, 0)->size())
      << "quality is clamped";
  EXPECT_TRUE(gfx::JPEGRepresentation(*image, NAN)) << "a quality that is not a number still encodes";
}

TEST(ImageCodec, JPEGLaysTranslucentPixelsOverBlack) {
  auto back = Image::imageWithData(*gfx::JPEGRepresentation(*picture(solid(16, 16, {100, 0, 0, 128})), 1));
  ASSERT_TRUE(back);
  EXPECT_TRUE(near({100, 0, 0, 255}, back->bitmap()->pixel(8, 8), 3)) << show(back->bitmap()->pixel(8, 8));
}

TEST(ImageCodec, SizeOnlyImagesHaveNoEncodedForm) {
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
  for (const auto& c : cases) EXPECT_EQ(c.format, Image::formatOfData(c.bytes)) << ns::hexString(c.bytes);
}

TEST(ImageCodec, BadBytesFailWithAReasonAndNeverAPicture) {
  ns::Data png = pngOf(noise(30, 30, 3));
  ns::Data jpeg = *gfx::JPEGRepresentation(*picture(photo(32, 32)), 0.8);
  ns::Data flippedPNG = png;
  flippedPNG[png.size() / 2] ^= 0x55;
  ns::Data hugeJPEG = jpeg;
  for (size_t i = 2; i + 8 < hugeJPEG.size(); ++i) {
    if (hugeJPEG[i] == 0xFF && hugeJPEG[i + 1] == 0xC0) {  // height and width of the frame
      hugeJPEG[i + 5] = 0xEA, hugeJPEG[i + 6] = 0x60, hugeJPEG[i + 7] = 0xEA, hugeJPEG[i + 8] = 0x60;
      break;
    }
  }
  ns::Data markedJPEG = jpeg;  // an end marker in the middle of the picture data
  for (size_t i = 2; i + 1 < markedJPEG.size(); ++i) {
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
  EXPECT_FALSE(Image::imageWithContentsOfFile("/no/such/picture.png", 1, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(gfx::kImageErrorDomain, error->domain());
}

// A JPEG with an orientation tag in an "Exif" segment right after its start.
ns::Data withOrientationTag(const ns::Data& jpeg, uint16_t tag) {
  ns::Data exif{0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0,
                'M',  'M',  0x00, 0x2A, 0, 0, 0, 8,                 // big-endian TIFF, first IFD at 8
                0x00, 0x01,                                         // one entry
                0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1,                 // orientation, SHORT, one value
                static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(tag), 0, 0,
                0,    0,    0,    0};                               // no next IFD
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
  for (const auto& c : cases) {
    auto image = Image::imageWithData(withOrientationTag(jpeg, c.tag));
    ASSERT_TRUE(image) << c.tag;
    EXPECT_EQ(c.orientation, image->orientation()) << c.tag;
    EXPECT_EQ(c.size, image->size()) << c.tag;
    EXPECT_TRUE(near(c.topLeft, image->colorAtPixel(2, 2), 8)) << c.tag << " " << show(image->colorAtPixel(2, 2));
    gfx::Bitmap upright = image->uprightBitmap();
    EXPECT_EQ(static_cast<int>(c.size.width), upright.width()) << c.tag;
    // Written again, the picture is stored upright.
    auto again = Image::imageWithData(*gfx::PNGRepresentation(*image));
    EXPECT_EQ(ImageOrientation::Up, again->orientation());
    EXPECT_EQ(c.size, again->size()) << c.tag;
  }
}

class NamedImages : public qmtest::HomeTest {
 protected:
  NamedImages() {
    folder_ = ns::paths::home() + "/resources";
    std::filesystem::create_directories(folder_);
    Image::setResourceDirectory(folder_);
  }
  ~NamedImages() override {
    Image::setResourceReader({});
    Image::setResourceDirectory("");
  }
  void write(const std::string& name, const gfx::Bitmap& b) {
    ns::Data d = pngOf(b);
    std::ofstream(folder_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), d.size());
  }
  std::string folder_;
};

TEST_F(NamedImages, FindsPicturesByNamePreferringDoubleScale) {
  write("bubble.png", solid(25, 31, kRed));
  write("icon.png", solid(10, 10, kRed));
  write("icon@2x.png", solid(20, 20, kBlue));
  write("l1.jpg", solid(4, 4, kGreen));  // a PNG under a JPEG name still decodes by its content

  auto bubble = Image::imageNamed("bubble");
  ASSERT_TRUE(bubble);
  EXPECT_EQ((gfx::Size{25, 31}), bubble->size());
  EXPECT_EQ("bubble", bubble->name());
  EXPECT_EQ(bubble, Image::imageNamed("bubble")) << "kept and shared";
  EXPECT_TRUE(Image::imageNamed("bubble.png"));

  auto icon = Image::imageNamed("icon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(2, icon->scale());
  EXPECT_EQ((gfx::Size{10, 10}), icon->size());
  EXPECT_EQ(kBlue, icon->colorAtPixel(0, 0));
  EXPECT_TRUE(Image::imageNamed("l1.jpg"));

  for (const char* missing : {"", "missing", "../resources/bubble.png", "/etc/passwd", "..", "sub/bubble.png"}) {
    EXPECT_FALSE(Image::imageNamed(missing)) << missing;
  }
  std::ofstream(folder_ + "/broken.png") << "not a picture";
  EXPECT_FALSE(Image::imageNamed("broken"));
}

TEST_F(NamedImages, AnotherOwnerCanTakeTheLookupOver) {
  write("local.png", solid(3, 3, kRed));
  std::vector<std::string> asked;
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
  Image::setResourceReader({});
  EXPECT_TRUE(Image::imageNamed("local"));
}

}  // namespace
