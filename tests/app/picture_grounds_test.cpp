// The bundle pictures that screens write on: under each text's frame, the picture (with whatever
// the screen lays over it) leaves the text readable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "tests/support/ground_contrast.h"

namespace qmtest {
namespace {

struct TextOnPicture {
  std::string picture;
  gfx::Rect frame;  // where the screen's text may stand, in the picture's points
  gfx::Color text;
  gfx::Color shade;  // what the screen lays between them
  double least;      // 4.5 for body text; 3 for text of 18 points and more
};

std::vector<TextOnPicture> textsOnPictures() {
  const gfx::Color white = gfx::Color::whiteColor();
  const gfx::Color clear = gfx::Color::clearColor();
  std::vector<TextOnPicture> cases = {
      // The account screens' buttons: white titles of 18 points.
      {"button_background.png", {{0, 4}, {30, 36}}, white, clear, 4.5},
      // The guide's page titles, dark on the light backdrop.
      {"guide_background.jpg", {{20, 320}, {280, 30}}, gfx::Color::rgba(0.2, 0.2, 0.2), clear, 4.5},
      // The home page's operator questions: white text of 20 points over a grey shade.
      {"system_background.png", {{0, 50}, {320, 190}}, white, gfx::Color::rgba(0.2, 0.2, 0.2, 0.5), 3},
  };
  // A secret's white text of 20 points over its built-in background; its lowest 100 points lie
  // under the card's dark strip.
  for (int number = 1; number <= 15; ++number) {
    const std::string name = "l" + std::to_string(number) + ".jpg";
    cases.push_back({name, {{15, 20}, {290, 200}}, white, clear, 3});
    cases.push_back({name, {{15, 220}, {290, 90}}, white, gfx::Color::rgba(0, 0, 0, 0x47 / 255.0), 3});
  }
  return cases;
}

TEST(PictureGrounds, TextsReadOnThePicturesTheyStandOn) {
  for (const TextOnPicture& k : textsOnPictures()) {
    const gfx::ImagePtr picture = gfx::Image::imageNamed(k.picture);
    ASSERT_TRUE(picture && picture->hasPixels()) << k.picture;
    const GroundContrast ground = contrastUnder(*picture, k.frame, k.text, k.shade);
    EXPECT_GT(ground.pixels, 0) << k.picture;
    EXPECT_GE(ground.least, k.least) << k.picture << " under " << k.frame.minY() << "+" << k.frame.height();
  }
}

}  // namespace
}  // namespace qmtest
