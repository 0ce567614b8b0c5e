// The feeds' pictures: the fifteen built-in backgrounds of a secret, the relation icons, the
// card's comment, like and more buttons, and the friends' feed when it has nothing to show.
#include <algorithm>
#include <cmath>

#include "platform/graphics/path.h"
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

namespace {

const gfx::Color kIconGrey = hex(0x8a8f99);
const gfx::Color kLikeRed = hex(0xf2494b);

// Two colours a background, top to bottom; the screens lay white text over the lower half.
struct Backdrop {
  unsigned top;
  unsigned bottom;
  unsigned glow;
};
constexpr Backdrop kBackdrops[15] = {
    {0x3d5a80, 0x1d2d44, 0x98c1d9}, {0x6d597a, 0x355070, 0xe56b6f}, {0x2a9d8f, 0x1b4d47, 0xe9c46a},
    {0xbc4749, 0x6a2c2e, 0xf2e8cf}, {0x577590, 0x2b3a4a, 0x90be6d}, {0x8e7dbe, 0x4b3f72, 0xf4c2c2},
    {0x386641, 0x1f3a24, 0xa7c957}, {0xd08c60, 0x7a4a2c, 0xf9dcc4}, {0x4a4e69, 0x22223b, 0xc9ada7},
    {0x0081a7, 0x00445a, 0xfed9b7}, {0x9a8c98, 0x4a4e69, 0xf2e9e4}, {0xc1666b, 0x6b2e35, 0xd4b483},
    {0x48cae4, 0x03045e, 0xcaf0f8}, {0x7f5539, 0x3b2a1e, 0xddb892}, {0x5e548e, 0x231942, 0x9f86c0},
};

// The cards write white text of 20 points anywhere on these pictures: every colour drawn keeps
// at least this contrast with white, and blends of such colours are no lighter than the lightest.
constexpr double kLeastContrast = 4.5;
// The backdrop's own colours keep a little more, so the glow has room to be lighter.
constexpr double kBackdropContrast = 5.5;

bool readsOn(const gfx::Color& color, double least) {
  return gfx::contrastRatio(gfx::Color::whiteColor(), color) >= least;
}

// The colour darkened, keeping its hue, until white text reads on it.
gfx::Color darkenedFor(unsigned rgb, double least) {
  const gfx::Color::RGBA c = hex(rgb).getRGBA();
  auto scaled = [&](double k) { return gfx::Color::rgba(c.red * k, c.green * k, c.blue * k); };
  double k = 1;
  while (k > 0 && !readsOn(scaled(k), least)) k -= 0.02;
  return scaled(std::max(k, 0.0));
}

// As far from base towards the light colour as white text allows.
gfx::Color lightenedFor(const gfx::Color& base, unsigned light, double least) {
  const gfx::Color::RGBA b = base.getRGBA(), l = hex(light).getRGBA();
  auto mixed = [&](double t) {
    return gfx::Color::rgba(b.red + (l.red - b.red) * t, b.green + (l.green - b.green) * t, b.blue + (l.blue - b.blue) * t);
  };
  double t = 1;
  while (t > 0 && !readsOn(mixed(t), least)) t -= 0.02;
  return mixed(std::max(t, 0.0));
}

// A soft picture: the gradient, a glow and a few quiet circles placed by the number.
void backdrop(gfx::Context& c, gfx::Size s, int number) {
  const Backdrop& b = kBackdrops[number - 1];
  const gfx::Color top = darkenedFor(b.top, kBackdropContrast);
  // Top to bottom, so the gradient covers every point of the picture.
  c.drawLinearGradient(gfx::Gradient::between(top, darkenedFor(b.bottom, kBackdropContrast)), {0, 0}, {0, s.height}, 0);
  const double gx = s.width * (0.2 + 0.06 * (number % 11));
  const double gy = s.height * (0.15 + 0.04 * (number % 7));
  const gfx::Color glow = lightenedFor(top, b.glow, kLeastContrast);
  c.drawRadialGradient(gfx::Gradient::between(glow.withAlpha(0.55), glow.withAlpha(0)), {gx, gy}, 0, {gx, gy},
                       s.width * 0.55, 0);
  for (int i = 0; i < 4; ++i) {
    const double r = 18 + 11 * ((number + i * 3) % 5);
    const double x = std::fmod(37.0 * (number + 1) * (i + 2), s.width);
    const double y = std::fmod(53.0 * (number + 2) * (i + 1), s.height);
    c.setFillColor(gfx::Color::white(1, 0.06 + 0.02 * i));
    c.fillEllipseInRect({{x - r, y - r}, {2 * r, 2 * r}});
  }
}

}  // namespace

gfx::Path heart(const gfx::Rect& r) {
  const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
  gfx::Path path;
  path.moveTo({x + w / 2, y + h});
  path.curveTo({x - w * 0.1, y + h * 0.55}, {x + w * 0.05, y - h * 0.1}, {x + w / 2, y + h * 0.25});
  path.curveTo({x + w * 0.95, y - h * 0.1}, {x + w * 1.1, y + h * 0.55}, {x + w / 2, y + h});
  path.closeSubpath();
  return path;
}

namespace {

void like(gfx::Context& c, gfx::Size s, bool pressed) {
  gfx::Rect r{{s.width * 0.2, s.height * 0.24}, {s.width * 0.6, s.height * 0.56}};
  if (pressed) {
    c.setFillColor(kLikeRed);
    c.fillPath(heart(r));
  } else {
    c.setStrokeColor(kIconGrey);
    c.setLineWidth(1.6);
    c.strokePath(heart(r));
  }
}

}  // namespace

std::vector<Picture> feedPictures() {
  std::vector<Picture> pictures;
  for (int number = 1; number <= 15; ++number) {
    pictures.push_back({"l" + std::to_string(number) + ".jpg", {320, 320},
                        [number](gfx::Context& c, gfx::Size s) { backdrop(c, s, number); }});
  }
  pictures.push_back({"relation_friend.png", {16, 16}, [](gfx::Context& c, gfx::Size) {
                        // A head and shoulders.
                        c.setFillColor(kIconGrey);
                        c.fillEllipseInRect({{5, 1.5}, {6, 6}});
                        c.fillPath(gfx::Path::roundedRect({{2.5, 9}, {11, 6}}, 3));
                      }});
  pictures.push_back({"relation_location.png", {16, 16}, [](gfx::Context& c, gfx::Size) {
                        // A map pin with its hole.
                        gfx::Path pin;
                        pin.moveTo({8, 15});
                        pin.curveTo({3, 9.5}, {2.5, 7.5}, {2.5, 6.5});
                        pin.addArc({8, 6.5}, 5.5, M_PI, 0, false);
                        pin.curveTo({13.5, 7.5}, {13, 9.5}, {8, 15});
                        pin.closeSubpath();
                        c.setFillColor(kIconGrey);
                        c.fillPath(pin);
                        c.setFillColor(gfx::Color::whiteColor());
                        c.fillEllipseInRect({{6, 4.5}, {4, 4}});
                      }});
  pictures.push_back({"comment_icon.png", {30, 30}, [](gfx::Context& c, gfx::Size) {
                        // A speech bubble with its tail.
                        c.setStrokeColor(kIconGrey);
                        c.setLineWidth(1.6);
                        c.strokePath(gfx::Path::roundedRect({{6, 7}, {18, 13}}, 4));
                        gfx::Path tail;
                        tail.moveTo({10, 20});
                        tail.lineTo({9, 24.5});
                        tail.lineTo({15, 20});
                        c.strokePath(tail);
                      }});
  pictures.push_back({"like_normal_icon.png", {30, 30}, [](gfx::Context& c, gfx::Size s) { like(c, s, false); }});
  pictures.push_back({"like_press_icon.png", {30, 30}, [](gfx::Context& c, gfx::Size s) { like(c, s, true); }});
  pictures.push_back({"more_icon.png", {40, 40}, [](gfx::Context& c, gfx::Size s) {
                        // Three dots on a dark disc, legible over any picture.
                        c.setFillColor(gfx::Color::white(0, 0.25));
                        c.fillEllipseInRect({{6, 6}, {s.width - 12, s.height - 12}});
                        c.setFillColor(gfx::Color::whiteColor());
                        for (int i = -1; i <= 1; ++i) c.fillEllipseInRect({{s.width / 2 + i * 7 - 2, s.height / 2 - 2}, {4, 4}});
                      }});
  pictures.push_back({"friend_no_secret.png", {320, 320}, [](gfx::Context& c, gfx::Size s) {
                        // An empty card: a bubble with a quiet face, nothing written yet.
                        c.setFillColor(hex(0xedeef2));
                        c.fillRect({{0, 0}, s});
                        const gfx::Rect bubble{{s.width / 2 - 60, 90}, {120, 90}};
                        fillRoundedRect(c, bubble, 18, gfx::Color::whiteColor());
                        gfx::Path tail;
                        tail.moveTo({s.width / 2 - 20, 178});
                        tail.lineTo({s.width / 2 - 32, 200});
                        tail.lineTo({s.width / 2 + 2, 178});
                        c.setFillColor(gfx::Color::whiteColor());
                        c.fillPath(tail);
                        c.setFillColor(hex(0xc4c8d0));
                        c.fillEllipseInRect({{s.width / 2 - 28, 120}, {10, 10}});
                        c.fillEllipseInRect({{s.width / 2 + 18, 120}, {10, 10}});
                        strokeLine(c, {s.width / 2 - 16, 152}, {s.width / 2 + 16, 152}, 3, hex(0xc4c8d0));
                      }});
  return pictures;
}

}  // namespace bundle_pictures
