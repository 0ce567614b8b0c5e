// The share sheet's pictures: the six network icons in the order of "shareIcon.plist" (Kalo
// chat, Kalo moments, Sayo, Pemo friend, REdov, SMS), each a coloured tile with a white sign, and
// the application's icon that shares of the application carry, a plain 114-pixel file.
#include <cmath>

#include "platform/graphics/path.h"
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

namespace {

constexpr gfx::Size kIconSize{60, 60};
const gfx::Color kWhite = gfx::Color::whiteColor();

void tile(gfx::Context& c, gfx::Size s, unsigned rgb) { fillRoundedRect(c, {{0, 0}, s}, s.width * 0.22, hex(rgb)); }

// A speech bubble: an ellipse with a tail at its lower left.
void bubble(gfx::Context& c, const gfx::Rect& r, const gfx::Color& colour) {
  c.setFillColor(colour);
  c.fillEllipseInRect(r);
  gfx::Path tail;
  tail.moveTo({r.origin.x + r.size.width * 0.22, r.origin.y + r.size.height * 0.75});
  tail.lineTo({r.origin.x + r.size.width * 0.12, r.origin.y + r.size.height * 1.05});
  tail.lineTo({r.origin.x + r.size.width * 0.45, r.origin.y + r.size.height * 0.88});
  tail.closeSubpath();
  c.fillPath(tail);
}

void star(gfx::Context& c, gfx::Point centre, double outer, double inner, const gfx::Color& colour) {
  gfx::Path path;
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? outer : inner;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const gfx::Point p{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  path.closeSubpath();
  c.setFillColor(colour);
  c.fillPath(path);
}

}  // namespace

std::vector<Picture> sharePictures() {
  std::vector<Picture> pictures;
  pictures.push_back({"share_kalo_chat.png", kIconSize, [](gfx::Context& c, gfx::Size s) {
                        // Two bubbles of a conversation.
                        tile(c, s, 0x3BB54A);
                        bubble(c, {{10, 13}, {28, 22}}, kWhite);
                        bubble(c, {{26, 25}, {24, 19}}, gfx::Color::white(1, 0.75));
                      }});
  pictures.push_back({"share_kalo_moments.png", kIconSize, [](gfx::Context& c, gfx::Size s) {
                        // A shutter of six coloured blades round a white centre.
                        fillRoundedRect(c, {{0, 0}, s}, s.width * 0.22, kWhite);
                        const unsigned blades[] = {0xE8615A, 0xF2B646, 0xF7DD4C, 0x5CC08A, 0x4FA3E0, 0x8E6BD1};
                        const gfx::Point centre{s.width / 2, s.height / 2};
                        for (int i = 0; i < 6; ++i) {
                          gfx::Path blade;
                          blade.moveTo(centre);
                          blade.addArc(centre, 22, i * M_PI / 3, (i + 1) * M_PI / 3, true);
                          blade.closeSubpath();
                          c.setFillColor(hex(blades[i]));
                          c.fillPath(blade);
                        }
                        c.setFillColor(kWhite);
                        c.fillEllipseInRect({{centre.x - 8, centre.y - 8}, {16, 16}});
                      }});
  pictures.push_back({"share_sayo.png", kIconSize, [](gfx::Context& c, gfx::Size s) {
                        // An eye: the white almond and its dark pupil.
                        tile(c, s, 0xE0463C);
                        gfx::Path almond;
                        almond.moveTo({10, 30});
                        almond.curveTo({20, 16}, {40, 16}, {50, 30});
                        almond.curveTo({40, 44}, {20, 44}, {10, 30});
                        almond.closeSubpath();
                        c.setFillColor(kWhite);
                        c.fillPath(almond);
                        c.setFillColor(hex(0x3A1F1D));
                        c.fillEllipseInRect({{23, 23}, {14, 14}});
                      }});
  pictures.push_back({"share_pemo_friend.png", kIconSize, [](gfx::Context& c, gfx::Size s) {
                        // A friend: a round head over rounded shoulders.
                        tile(c, s, 0x2E8BE6);
                        c.setFillColor(kWhite);
                        c.fillEllipseInRect({{22, 11}, {16, 16}});
                        c.fillPath(gfx::Path::roundedRect({{14, 30}, {32, 18}}, 9));
                      }});
  pictures.push_back({"share_redov.png", kIconSize, [](gfx::Context& c, gfx::Size s) {
                        // A star, the sign of a space to share in.
                        tile(c, s, 0xF2A93B);
                        star(c, {s.width / 2, s.height / 2 + 1}, 19, 8, kWhite);
                      }});
  pictures.push_back({"share_sms.png", kIconSize, [](gfx::Context& c, gfx::Size s) {
                        // A message bubble with three dots.
                        tile(c, s, 0x5CC08A);
                        bubble(c, {{9, 12}, {42, 30}}, kWhite);
                        c.setFillColor(hex(0x5CC08A));
                        for (int i = 0; i < 3; ++i) c.fillEllipseInRect({{19.0 + 9 * i, 24}, {5, 5}});
                      }});
  // The application's icon, written as it is named: 114 pixels at scale 1.
  pictures.push_back({"Icon114x114.png", {114, 114}, [](gfx::Context& c, gfx::Size s) {
                        // A keyhole in a bubble: a secret told.
                        tile(c, s, 0x3C3559);
                        bubble(c, {{18, 20}, {78, 62}}, kWhite);
                        c.setFillColor(hex(0x3C3559));
                        c.fillEllipseInRect({{48, 33}, {18, 18}});
                        gfx::Path stem;
                        stem.moveTo({52, 46});
                        stem.lineTo({62, 46});
                        stem.lineTo({65, 68});
                        stem.lineTo({49, 68});
                        stem.closeSubpath();
                        c.fillPath(stem);
                      }, 1});
  return pictures;
}

}  // namespace bundle_pictures
