// Colours from hex and integers; pure-colour and tinted images.
#include <gtest/gtest.h>

#include "platform/graphics/bitmap_context.h"
#include "platform/ui/screen.h"
#include "src/uikit/grv_color.h"
#include "src/uikit/grv_image.h"

namespace {

TEST(GRVColor, HexPairsReadUpToTheirFirstNonHexCharacter) {
  struct Case {
    const char* hex;
    int red, green, blue;
  };
  const Case cases[] = {
      {"#ff8000", 255, 128, 0},
      {"ff8000", 255, 128, 0},
      {"FF8000", 255, 128, 0},
      {"ffzz00", 255, 0, 0},    // a pair without a hex digit is 0
      {"f z1#0a", 15, 0, 10},   // "#" removed anywhere; "f " stops after f; "z1" has no leading digit
      {"##12#34#56", 0x12, 0x34, 0x56},
      {"abcdef99", 0xab, 0xcd, 0xef},
      {"abc", 0xab, 0x0c, 0},   // short input: missing channels are 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GRVColor::colorWithHex(c.hex), gfx::Color::rgba(c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1))
        << c.hex;
  }
}

TEST(GRVColor, IntegersAreOver255AndAlphaAsGiven) {
  EXPECT_EQ(GRVColor::colorWithRedUseInteger(255, 0, 51, 0.5), gfx::Color::rgba(1, 0, 0.2, 0.5));
}

TEST(GRVImage, PureColourIsOnePixel) {
  auto image = GRVImage::imageWithPureColor(gfx::Color::rgba(1, 0, 0, 1));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), (gfx::Size{1, 1}));
  EXPECT_EQ(image->scale(), 1);
  EXPECT_EQ(image->colorAtPixel(0, 0), (gfx::Pixel{255, 0, 0, 255}));
}

// A 4 x 4 picture, opaque on its top half and clear below, so a flip would show.
gfx::ImagePtr halfOpaque() {
  gfx::BitmapContext context(gfx::Size{4, 4}, 1);
  context.setFillColor(gfx::Color::blackColor());
  context.fillRect(gfx::Rect(0, 0, 4, 2));
  return context.image();
}

TEST(GRVImage, CoverTintsTheShapeAtThreeQuartersAlpha) {
  struct Case {
    double screenScale;
    double side;  // the canvas: doubled on a 640-pixel-wide screen
  };
  for (Case c : {Case{2, 8}, Case{1, 4}}) {
    ui::Screen::resetForTesting();
    ui::Screen::mainScreen()->setScaleForTesting(c.screenScale);
    auto tinted = GRVImage::coverWithColor(halfOpaque(), gfx::Color::rgba(0, 0, 1, 1));
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->size(), (gfx::Size{c.side, c.side})) << c.screenScale;
    int last = static_cast<int>(c.side) - 1;
    EXPECT_EQ(tinted->colorAtPixel(0, 0), (gfx::Pixel{0, 0, 255, 191})) << c.screenScale;
    EXPECT_EQ(tinted->colorAtPixel(last, 0), (gfx::Pixel{0, 0, 255, 191})) << c.screenScale;
    EXPECT_EQ(tinted->colorAtPixel(0, last).a, 0) << c.screenScale;
  }
  ui::Screen::resetForTesting();
  EXPECT_EQ(GRVImage::coverWithColor(nullptr, gfx::Color::redColor()), nullptr);
}

}  // namespace
