// The Pemo kit's head-picture pictures, which the kit looks for in its resource bundle and then
// among the application's pictures: the Pemo mark beside the nick, and the toast's failure and
// success signs (drawn at double resolution: the toast shows them at half their size).
#include "platform/graphics/path.h"
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

namespace {

const gfx::Color kWhite = gfx::Color::whiteColor();

// A ring with a sign inside.
void ring(gfx::Context& c, gfx::Size s, const gfx::Color& colour) {
  c.setFillColor(colour);
  c.fillEllipseInRect({2, 2, s.width - 4, s.height - 4});
}

}  // namespace

std::vector<Picture> pemoPictures() {
  return {
      {"pemoicon.png", {18, 20},
       [](gfx::Context& c, gfx::Size s) {
         // A round body with a white face: the Pemo mark.
         c.setFillColor(hex(0x1E88E5));
         c.fillEllipseInRect({1, 1, s.width - 2, s.height - 2});
         c.setFillColor(kWhite);
         c.fillEllipseInRect({4.5, 7, s.width - 9, s.height - 10});
         c.setFillColor(hex(0xFFB300));
         c.fillEllipseInRect({s.width / 2 - 2, 9, 4, 3});
       }},
      {"error.png", {48, 48},
       [](gfx::Context& c, gfx::Size s) {
         ring(c, s, hex(0xE53935));
         strokeLine(c, {15, 15}, {s.width - 15, s.height - 15}, 5, kWhite);
         strokeLine(c, {s.width - 15, 15}, {15, s.height - 15}, 5, kWhite);
       }},
      {"success.png", {48, 48},
       [](gfx::Context& c, gfx::Size s) {
         ring(c, s, hex(0x43A047));
         strokeLine(c, {13, 25}, {21, 33}, 5, kWhite);
         strokeLine(c, {21, 33}, {s.width - 12, 15}, 5, kWhite);
       }},
  };
}

}  // namespace bundle_pictures
