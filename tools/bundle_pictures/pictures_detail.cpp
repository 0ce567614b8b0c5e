// The detail sheet's pictures: the round back button over the secret's picture, the grey heart
// its like button shows over the lightest background, the comment rows' small like buttons and
// the anonymous avatars "0.png" (the secret's author) to "110.png".
#include <cmath>

#include "platform/graphics/path.h"
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

namespace {

constexpr int kAvatarCount = 111;

// A colour of the wheel at angle degrees, soft enough for white features.
gfx::Color wheel(double degrees) {
  const double h = std::fmod(degrees, 360.0) / 60.0;
  const double x = 1 - std::fabs(std::fmod(h, 2.0) - 1);
  double r = 0, g = 0, b = 0;
  if (h < 1) r = 1, g = x;
  else if (h < 2) r = x, g = 1;
  else if (h < 3) g = 1, b = x;
  else if (h < 4) g = x, b = 1;
  else if (h < 5) r = x, b = 1;
  else r = 1, b = x;
  constexpr double kSoft = 0.45;
  constexpr double kDepth = 0.8;
  return gfx::Color::rgba(kDepth * (kSoft + (1 - kSoft) * r), kDepth * (kSoft + (1 - kSoft) * g),
                          kDepth * (kSoft + (1 - kSoft) * b));
}

// A face on a disc: the colour, the eyes and the mouth vary with the number, so neighbours differ.
void avatar(gfx::Context& c, gfx::Size s, int number) {
  const gfx::Color disc = number == 0 ? hex(0x8b6deb) : wheel(number * 47.0);
  c.setFillColor(disc);
  c.fillEllipseInRect({{0, 0}, s});
  const double cx = s.width / 2, cy = s.height / 2;
  const gfx::Color white = gfx::Color::whiteColor();
  if (number == 0) {
    // The author: a crown.
    gfx::Path crown;
    crown.moveTo({cx - 10, cy + 6});
    crown.lineTo({cx - 11, cy - 6});
    crown.lineTo({cx - 5, cy});
    crown.lineTo({cx, cy - 9});
    crown.lineTo({cx + 5, cy});
    crown.lineTo({cx + 11, cy - 6});
    crown.lineTo({cx + 10, cy + 6});
    crown.closeSubpath();
    c.setFillColor(white);
    c.fillPath(crown);
    return;
  }
  const double spread = 5 + number % 3;
  const double eye = 2.5 + (number / 3) % 2;
  c.setFillColor(white);
  c.fillEllipseInRect({{cx - spread - eye, cy - 5 - eye}, {2 * eye, 2 * eye}});
  c.fillEllipseInRect({{cx + spread - eye, cy - 5 - eye}, {2 * eye, 2 * eye}});
  c.setStrokeColor(white);
  c.setLineWidth(2);
  gfx::Path mouth;
  const double width = 5 + (number / 6) % 3;
  if ((number / 18) % 2 == 0) {
    mouth.addArc({cx, cy + 2}, width, M_PI * 0.2, M_PI * 0.8, false);
  } else {
    mouth.moveTo({cx - width, cy + 6});
    mouth.lineTo({cx + width, cy + 6});
  }
  c.strokePath(mouth);
}

void commentLike(gfx::Context& c, gfx::Size s, bool pressed) {
  const gfx::Rect r{{s.width * 0.25, s.height * 0.28}, {s.width * 0.5, s.height * 0.48}};
  if (pressed) {
    c.setFillColor(hex(0xf2494b));
    c.fillPath(heart(r));
  } else {
    c.setStrokeColor(hex(0xa8adb6));
    c.setLineWidth(1.4);
    c.strokePath(heart(r));
  }
}

}  // namespace

std::vector<Picture> detailPictures() {
  std::vector<Picture> pictures;
  pictures.push_back({"post_detail_back_btn_icon.png", {60, 60}, [](gfx::Context& c, gfx::Size s) {
                        // A cross on a dark disc, legible over any picture.
                        c.setFillColor(gfx::Color::white(0, 0.3));
                        c.fillEllipseInRect({{s.width / 2 - 15, s.height / 2 - 15}, {30, 30}});
                        const gfx::Color white = gfx::Color::whiteColor();
                        strokeLine(c, {s.width / 2 - 6, s.height / 2 - 6}, {s.width / 2 + 6, s.height / 2 + 6}, 2, white);
                        strokeLine(c, {s.width / 2 + 6, s.height / 2 - 6}, {s.width / 2 - 6, s.height / 2 + 6}, 2, white);
                      }});
  pictures.push_back({"like_nomal_gray.png", {30, 30}, [](gfx::Context& c, gfx::Size s) {
                        c.setStrokeColor(hex(0x6b707a));
                        c.setLineWidth(1.6);
                        c.strokePath(heart({{s.width * 0.2, s.height * 0.24}, {s.width * 0.6, s.height * 0.56}}));
                      }});
  pictures.push_back({"like_comment_btn_normal_icon.png", {30, 30},
                      [](gfx::Context& c, gfx::Size s) { commentLike(c, s, false); }});
  pictures.push_back({"like_comment_btn_press_icon.png", {30, 30},
                      [](gfx::Context& c, gfx::Size s) { commentLike(c, s, true); }});
  for (int number = 0; number < kAvatarCount; ++number) {
    pictures.push_back({std::to_string(number) + ".png", {34, 34},
                        [number](gfx::Context& c, gfx::Size s) { avatar(c, s, number); }});
  }
  return pictures;
}

}  // namespace bundle_pictures
