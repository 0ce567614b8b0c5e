/*
 * Tests drawing view trees into pictures with ui::snapshotView, and into a gfx::RecordingContext
 * with ui::renderView. Most tests build a small tree with the make helper, take a snapshot at
 * scale 1 and read single pixels at points worked out from the frames. The cases cover
 * backgrounds, rounded corners, borders, hiding, alpha, clipping, transforms, bounds origins,
 * image content modes, stretchable button images, label glyphs, drawRect, sublayers, shape layers
 * and shadows. Other tests cover the order of recorded commands and writing PNG files. Every test
 * runs under the Snapshot fixture, whose destructor resets the screen after a test changes the
 * main screen's scale.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/paths.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/recording_context.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/shape_layer.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/text_drawing.h"
#include "tests/graphics/pictures.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Color;
using gfx::Rect;
using namespace gfxtest;

// Builds a view of type T with the given frame; with no colour given, the view gets no background.
template <typename T = ui::View>
std::shared_ptr<T> make(Rect frame, std::optional<Color> background = std::nullopt) {
  auto v = std::make_shared<T>(frame);
  v->setBackgroundColor(background);
  return v;
}

// Snapshots run on the main thread with views; the loop keeps their pending passes apart.
class Snapshot : public qmtest::MainLoopTest {
 protected:
  // ScaleMultipliesThePixelsAndDefaultsToTheScreens sets the main screen's scale to 3, which would
  // otherwise change later snapshots that take the screen's scale.
  ~Snapshot() override { ui::Screen::resetForTesting(); }
};

// Pixel (x, y) of a scale-1 picture.
gfx::Pixel px(const gfx::ImagePtr& image, int x, int y) { return image->colorAtPixel(x, y); }

// The card spans x 10..60 and y 10..50, and its border is 2 wide. The inner view sits at (50,
// 30)..(80, 60) in root coordinates.
TEST_F(Snapshot, SmallTreeHasTheExpectedPixels) {
  auto root = make(Rect(0, 0, 100, 80), Color::whiteColor());
  auto card = make(Rect(10, 10, 50, 40), Color::redColor());
  card->layer()->setCornerRadius(10);
  card->layer()->setBorderWidth(2);
  card->layer()->setBorderColor(Color::blueColor());
  auto inner = make(Rect(40, 20, 30, 30), Color::greenColor());  // reaches past the card's right edge
  card->addSubview(inner);
  auto hidden = make(Rect(70, 10, 20, 20), Color::blackColor());
  hidden->setHidden(true);
  auto faint = make(Rect(70, 50, 20, 20), Color::blackColor());
  faint->setAlpha(0.5);
  auto invisible = make(Rect(0, 60, 20, 20), Color::blackColor());
  invisible->setAlpha(0);
  root->addSubview(card);
  root->addSubview(hidden);
  root->addSubview(faint);
  root->addSubview(invisible);

  // The root's own background is drawn, so every pixel no view covers is white.
  auto image = ui::snapshotView(*root, 1);
  ASSERT_TRUE(image);
  EXPECT_EQ((gfx::Size{100, 80}), image->size());
  struct Case {
    const char* what;
    int x, y;
    gfx::Pixel colour;
  } cases[] = {
      {"background", 5, 5, kWhite},
      {"card's rounded corner shows the background", 11, 11, kWhite},
      {"card's border", 30, 10, kBlue},
      {"card's border on the left", 11, 30, kBlue},
      {"card's middle", 30, 30, kRed},
      {"subview inside the card", 55, 35, kGreen},
      {"subview past the card (no clipping)", 65, 35, kGreen},
      {"hidden view draws nothing", 80, 20, kWhite},
      {"half-transparent black over white", 80, 60, {128, 128, 128, 255}},
      {"alpha 0 draws nothing", 10, 70, kWhite},
  };
  // A tolerance of 1 allows for rounding: black at alpha 0.5 over white gives 127.5, accepted as
  // 128.
  for (const auto& c : cases) {
    EXPECT_TRUE(near(c.colour, px(image, c.x, c.y), 1)) << c.what << ": " << show(px(image, c.x, c.y));
  }

  // Clipping now cuts the inner view at the card's right edge, x = 60.
  card->setClipsToBounds(true);
  image = ui::snapshotView(*root, 1);
  EXPECT_EQ(kWhite, px(image, 65, 35)) << "clipped to the card";
  EXPECT_EQ(kGreen, px(image, 55, 35));
  // x = 58 lies in the card's right border, 58..60, which still shows blue over the green subview.
  EXPECT_EQ(kBlue, px(image, 58, 30)) << "the border lies over the subviews";
}

// Scale multiplies the bitmap's pixels but not the image's size in points: 10 points at scale 2
// give 20 pixels.
TEST_F(Snapshot, ScaleMultipliesThePixelsAndDefaultsToTheScreens) {
  auto root = make(Rect(0, 0, 10, 6), Color::redColor());
  auto doubled = ui::snapshotView(*root, 2);
  ASSERT_TRUE(doubled);
  EXPECT_EQ(20, doubled->bitmap()->width());
  EXPECT_EQ((gfx::Size{10, 6}), doubled->size());
  ui::Screen::mainScreen()->setScaleForTesting(3);
  EXPECT_EQ(3, ui::snapshotView(*root)->scale());

  // A view 0 wide gives no image.
  auto empty = make(Rect(0, 0, 0, 10));
  EXPECT_FALSE(ui::snapshotView(*empty, 1));
}

// Scaled by 2 about its centre (15, 15), grown covers (5, 5)..(25, 25), so (27, 27) stays white.
TEST_F(Snapshot, ViewsArePlacedByTransformAndBoundsOrigin) {
  auto root = make(Rect(0, 0, 60, 60), Color::whiteColor());
  auto grown = make(Rect(10, 10, 10, 10), Color::redColor());
  grown->setTransform(gfx::AffineTransform::makeScale(2, 2));  // about its centre: (5, 5)..(25, 25)
  root->addSubview(grown);
  auto scrolled = make(Rect(30, 30, 30, 30));
  // Because the bounds start at x = 10, the child framed at x = 10 lands at the scrolled view's
  // left edge, 30..35 in root coordinates.
  scrolled->setBounds(Rect(10, 0, 30, 30));  // content shifted left by 10
  scrolled->addSubview(make(Rect(10, 0, 5, 5), Color::blueColor()));
  root->addSubview(scrolled);

  auto image = ui::snapshotView(*root, 1);
  EXPECT_EQ(kRed, px(image, 6, 6));
  EXPECT_EQ(kRed, px(image, 23, 23));
  EXPECT_EQ(kWhite, px(image, 27, 27));
  EXPECT_EQ(kBlue, px(image, 31, 31));
  // (41, 31) would be blue if the bounds origin were ignored and the child placed at 40..45.
  EXPECT_EQ(kWhite, px(image, 41, 31));

  // The root's own frame and transform are not applied; its bounds origin is.
  root->setTransform(gfx::AffineTransform::makeRotation(1));
  root->setFrame(Rect(500, 500, 60, 60));
  // Pixel (6, 6) is still red after the rotation and the far move, so the picture starts at the
  // root's bounds.
  EXPECT_EQ(kRed, px(ui::snapshotView(*root, 1), 6, 6));
}

// The 20x10 picture is twice as wide as high; the view is 40x40 on a white root.
TEST_F(Snapshot, ImageViewsDrawTheirPictureByContentMode) {
  auto picture2x1 = picture(solid(20, 10, kBlue));
  struct Case {
    ui::ContentMode mode;
    int x, y;
    gfx::Pixel colour;
  } cases[] = {
      {ui::ContentMode::ScaleToFill, 2, 2, kBlue},
      {ui::ContentMode::ScaleAspectFit, 20, 2, kWhite},  // 40 x 20 band in the middle
      {ui::ContentMode::ScaleAspectFit, 20, 15, kBlue},
      {ui::ContentMode::ScaleAspectFill, 2, 2, kBlue},
      {ui::ContentMode::Center, 5, 20, kWhite},
      {ui::ContentMode::Center, 20, 20, kBlue},
      {ui::ContentMode::TopLeft, 2, 2, kBlue},
      {ui::ContentMode::TopLeft, 25, 5, kWhite},
      {ui::ContentMode::BottomRight, 35, 35, kBlue},
  };
  // Each case builds a fresh root and view, so no mode's drawing carries into the next.
  for (const auto& c : cases) {
    auto root = make(Rect(0, 0, 40, 40), Color::whiteColor());
    auto view = make<ui::ImageView>(Rect(0, 0, 40, 40));
    view->setImage(picture2x1);
    view->setContentMode(c.mode);
    root->addSubview(view);
    auto image = ui::snapshotView(*root, 1);
    EXPECT_EQ(c.colour, px(image, c.x, c.y)) << static_cast<int>(c.mode) << " at " << c.x << "," << c.y;
  }
}

// The 5x5 green bubble has a red corner pixel at (0, 0) and is drawn across a 60x30 button.
TEST_F(Snapshot, ButtonsDrawTheirStretchedBackgroundAndTitle) {
  gfx::Bitmap bubble = solid(5, 5, kGreen);
  bubble.setPixel(0, 0, kRed);
  auto background = picture(bubble)->stretchableImage(2, 2);
  auto button = make<ui::Button>(Rect(0, 0, 60, 30));
  button->setBackgroundImage(background, ui::UIControlStateNormal);
  auto image = ui::snapshotView(*button, 1);
  EXPECT_EQ(kRed, px(image, 0, 0)) << "the corner cap is kept";
  EXPECT_EQ(kGreen, px(image, 30, 15));
  // At (1, 1) the pixel is green, so the red corner was not scaled up along with the button.
  EXPECT_EQ(kGreen, px(image, 1, 1)) << "a cap stays one pixel wide";
}

// Centred 20-point text in a 120x40 label is checked twice: as recorded commands and as pixels.
TEST_F(Snapshot, LabelsDrawGlyphsWhereTheirTextSits) {
  auto root = make(Rect(0, 0, 120, 40), Color::whiteColor());
  auto label = make<ui::Label>(Rect(0, 0, 120, 40));
  label->setText("Hi there");
  label->setFont(ui::Font::systemFontOfSize(20));
  label->setTextColor(Color::blackColor());
  label->setTextAlignment(ui::TextAlignment::Center);
  root->addSubview(label);

  // The recording context keeps the draw commands instead of pixels, so the text and where it
  // lands can be read back.
  gfx::RecordingContext recording;
  ui::renderView(*root, recording);
  auto texts = recording.commandsOfKind(gfx::DrawCommand::Kind::Glyphs);
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ("Hi there", texts[0].text);
  Rect text = label->textRectForBounds(label->bounds(), 1);
  Rect ink = texts[0].deviceRect();
  // The ink must lie within the label's text rectangle, grown by 1 on each side.
  EXPECT_TRUE(text.insetBy(-1, -1).contains(ink)) << gfx::toString(ink) << " in " << gfx::toString(text);

  auto image = ui::snapshotView(*root, 1);
  int inked = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (px(image, x, y) == kBlack) {
        ++inked;
        // Every black pixel, tested at its centre, must fall within the recorded ink rectangle
        // grown by 1.
        EXPECT_TRUE(ink.insetBy(-1, -1).contains(gfx::Point{x + 0.5, y + 0.5})) << x << "," << y;
      }
    }
  }
  EXPECT_GT(inked, 60);  // the strokes of real glyphs, not boxes
  EXPECT_EQ(kWhite, px(image, 2, 20)) << "centred text leaves the left edge";

  // The glyph boxes: "H" is wider than "i"; the space has none but moves the pen.
  auto run = ui::layoutGlyphs("Hi there", ui::Font::systemFontOfSize(20), Rect(0, 0, 200, 30), ui::TextAlignment::Left, 1);
  ASSERT_EQ(7u, run.glyphs.size());
  EXPECT_GT(run.glyphs[0].box.width(), run.glyphs[1].box.width());
  // 't' starts about 5 after 'i' ends, the advance of the space at size 20.
  EXPECT_NEAR(run.glyphs[2].box.minX(), run.glyphs[1].box.maxX() + 5, 1e-9);
  EXPECT_EQ(U't', run.glyphs[2].character);
  // An empty string lays out no glyphs.
  EXPECT_TRUE(ui::layoutGlyphs("", ui::Font(), Rect(0, 0, 10, 10), ui::TextAlignment::Left, 0).glyphs.empty());
}

// Counts its drawRect calls and fills the drawn rectangle with a magenta ellipse whenever a
// current context exists.
class Painted : public ui::View {
 public:
  using View::View;
  void drawRect(const Rect& rect) override {
    ++draws;
    // Outside a snapshot there may be no current context, so drawing is skipped rather than done
    // on null.
    if (auto* context = gfx::currentContext()) {
      context->setFillColor(Color::magentaColor());
      context->fillEllipseInRect(rect);
    }
  }
  int draws = 0;
};

TEST_F(Snapshot, DrawRectDrawsIntoTheSnapshotsContext) {
  auto root = make(Rect(0, 0, 40, 40), Color::whiteColor());
  auto painted = make<Painted>(Rect(10, 10, 20, 20));
  root->addSubview(painted);
  auto image = ui::snapshotView(*root, 1);
  EXPECT_EQ(1, painted->draws);
  // The ellipse is inscribed in (10, 10)..(30, 30): its centre is magenta and the corner (10, 10)
  // lies outside it.
  EXPECT_EQ((gfx::Pixel{255, 0, 255, 255}), px(image, 20, 20));
  EXPECT_EQ(kWhite, px(image, 10, 10)) << "outside the ellipse";
  EXPECT_EQ(nullptr, gfx::currentContext()) << "the snapshot leaves no current context behind";

  // The display pass calls drawRect without a context: nothing to draw into, and no harm.
  painted->setNeedsDisplay();
  // The display pass calls drawRect a second time, so draws reaches 2.
  painted->displayIfNeeded();
  EXPECT_EQ(2, painted->draws);
}

// Layers added straight to the root's layer, with no views of their own, are drawn too.
TEST_F(Snapshot, ExplicitSublayersAndShapeLayersAreDrawn) {
  auto root = make(Rect(0, 0, 40, 40), Color::whiteColor());
  auto sublayer = ui::Layer::layer();
  sublayer->setFrame(Rect(0, 0, 10, 10));
  sublayer->setBackgroundColor(Color::redColor());
  root->layer()->addSublayer(sublayer);
  auto shape = ui::ShapeLayer::layer();
  shape->setFrame(Rect(20, 20, 20, 20));
  shape->setPath(ui::RoundedRectPath{Rect(0, 0, 20, 20), 0});
  shape->setFillColor(std::nullopt);
  shape->setStrokeColor(Color::blueColor());
  shape->setLineWidth(4);
  root->layer()->addSublayer(shape);
  auto image = ui::snapshotView(*root, 1);
  EXPECT_EQ(kRed, px(image, 5, 5));
  // With line width 4, the stroke covers 2 either side of the left edge at x = 20.
  EXPECT_EQ(kBlue, px(image, 20, 30)) << "the stroke straddles the path";
  EXPECT_EQ(kWhite, px(image, 30, 30)) << "no fill";
}

// At scale 2 the commands are in device pixels: the root's 20x20 becomes {{0, 0}, {40, 40}} and
// the child at (5, 5) becomes {{10, 10}, {20, 20}}.
TEST_F(Snapshot, RecordedDrawingListsTheTreeInOrder) {
  auto root = make(Rect(0, 0, 20, 20), Color::whiteColor());
  auto child = make(Rect(5, 5, 10, 10), Color::redColor());
  child->layer()->setBorderWidth(1);
  root->addSubview(child);
  gfx::RecordingContext recording(2);
  ui::renderView(*root, recording);
  // The order is the root's background, then the child's background, then its border drawn as a
  // black fill over the same rectangle.
  EXPECT_EQ(
      "fill {{0, 0}, {40, 40}} UIDeviceWhiteColorSpace 1 1\n"
      "fill {{10, 10}, {20, 20}} UIDeviceRGBColorSpace 1 0 0 1\n"
      "fill {{10, 10}, {20, 20}} UIDeviceWhiteColorSpace 0 1\n",
      recording.description());
}

TEST_F(Snapshot, WritesAPictureAPersonCanOpen) {
  // The scoped home puts the temporary folder in a place of its own for this test.
  ns::paths::ScopedTemporaryHome home;
  auto root = make(Rect(0, 0, 30, 20), Color::yellowColor());
  std::string path = ns::paths::temporary() + "/screen.png";
  // At scale 2 the 30x20 view becomes a 60x40 file, and (30, 20) lies inside it.
  ASSERT_TRUE(ui::writeSnapshotPNG(*root, path, 2));
  auto back = gfx::Image::imageWithContentsOfFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ((gfx::Size{60, 40}), back->size());
  EXPECT_EQ((gfx::Pixel{255, 255, 0, 255}), back->colorAtPixel(30, 20));
  std::filesystem::remove(path);
  // A path through a folder that does not exist makes the write return false.
  EXPECT_FALSE(ui::writeSnapshotPNG(*root, ns::paths::temporary() + "/no/such/folder/screen.png", 1));
}

// The card covers (10, 10)..(30, 30); with offset 15 and radius 0 its shadow is a hard-edged
// square at (25, 25)..(45, 45).
TEST_F(Snapshot, ALayersShadowFallsOutsideItsBounds) {
  auto root = make(Rect(0, 0, 60, 60), Color::whiteColor());
  auto card = make(Rect(10, 10, 20, 20), Color::redColor());
  card->layer()->setShadowOpacity(1);
  card->layer()->setShadowColor(Color::blueColor());
  card->layer()->setShadowOffset(gfx::Size{15, 15});
  card->layer()->setShadowRadius(0);
  root->addSubview(card);
  auto image = ui::snapshotView(*root, 1);
  ASSERT_TRUE(image);
  EXPECT_EQ(kRed, px(image, 15, 15));
  // (40, 40) lies in the shadow but outside the card, which draws over the shadow where the two
  // overlap.
  EXPECT_EQ(kBlue, px(image, 40, 40)) << "the shadow, offset down and right";
  EXPECT_EQ(kWhite, px(image, 55, 5));
}

}  // namespace
