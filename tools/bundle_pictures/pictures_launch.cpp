// The launch and home-page pictures: the navigation bar, its menu and compose buttons, the two
// feed tabs, the unread badge, the side menu's four items and the address-book explanation.
#include <cmath>

#include "platform/graphics/path.h"
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

namespace {

// Builds the launch and home-page pictures as a list that launchPictures returns, each entry a
// file name, a size and a function that paints into a context of that size. Three helpers hold the
// shapes that repeat: menuBars draws the bars of both sidebar buttons, tab draws all four title
// tabs from two flags, and menuItem paints a tinted disc and ring, then hands a centred square to
// the symbol drawer. The colour constants here are shared, so changing one changes every picture
// that uses it.
const gfx::Color kWhite = gfx::Color::whiteColor();
const gfx::Color kBadgeRed = hex(0xf2494b);
const gfx::Color kBarTop = hex(0x30343f);
const gfx::Color kBarBottom = hex(0x22252d);
const gfx::Color kCardGround = hex(0x263f63);

// Three bars 2.5 high, at y 5, 11.5 and 18, so the last ends at 20.5 inside the 24-point height;
// at width 35 they run from x 6 to 27, and the dot variant's 8-point badge at x 26 to 34 sits over
// the top bar's right end.
void menuBars(gfx::Context& c, gfx::Size s) {
  for (int i = 0; i < 3; ++i) {
    double y = 5 + i * 6.5;
    fillRoundedRect(c, {{6, y}, {s.width - 14, 2.5}}, 1.25, kWhite);
  }
}

// A tab of the title view: the selected one filled, the other outlined; a small mark tells the
// feeds apart (one dot for all secrets, two joined heads for friends).
void tab(gfx::Context& c, gfx::Size s, bool selected, bool friends) {
  // Inset by half a point so the 1-point outline, centred on the rectangle's edge, stays wholly
  // inside the picture.
  gfx::Rect r{{0.5, 0.5}, {s.width - 1, s.height - 1}};
  if (selected) {
    fillRoundedRect(c, r, 5, kWhite);
  } else {
    fillRoundedRect(c, r, 5, gfx::Color::white(1, 0.12));
    c.setStrokeColor(gfx::Color::white(1, 0.7));
    c.setLineWidth(1);
    c.strokePath(gfx::Path::roundedRect(r, 5));
  }
  // The mark inverts against its tab: dark on the white selected tab, white on the translucent
  // unselected one.
  gfx::Color mark = selected ? kBarBottom : kWhite;
  c.setFillColor(mark);
  double cy = s.height / 2;
  // For an 84 by 26 tab cy is 13: the two 8-point heads sit at x 33 to 41 and 43 to 51, y 8 to 16,
  // and the 22-wide bar under them spans y 16.5 to 19.5.
  if (friends) {
    c.fillEllipseInRect({{s.width / 2 - 9, cy - 5}, {8, 8}});
    c.fillEllipseInRect({{s.width / 2 + 1, cy - 5}, {8, 8}});
    fillRoundedRect(c, {{s.width / 2 - 11, cy + 3.5}, {22, 3}}, 1.5, mark);
  } else {
    c.fillEllipseInRect({{s.width / 2 - 5, cy - 5}, {10, 10}});
  }
}

// A round item of the side menu: a ring with a symbol inside.
void menuItem(gfx::Context& c, gfx::Size s, unsigned fill, const std::function<void(gfx::Context&, gfx::Rect)>& symbol) {
  // Inset by 1 so the 1.5-wide ring, half of it outside the ellipse, is not clipped.
  gfx::Rect r{{1, 1}, {s.width - 2, s.height - 2}};
  c.setFillColor(hex(fill, 0.85));
  c.fillEllipseInRect(r);
  c.setStrokeColor(gfx::Color::white(1, 0.9));
  c.setLineWidth(1.5);
  c.strokePath(gfx::Path::ellipseInRect(r));
  // The symbol square is 44% of the item, inset 28%; at 56 points it starts at 15.68 and is 24.64
  // wide, so symbols drawn with fixed offsets must stay within that.
  symbol(c, {{s.width * 0.28, s.height * 0.28}, {s.width * 0.44, s.height * 0.44}});
}

}  // namespace

std::vector<Picture> launchPictures() {
  std::vector<Picture> pictures;
  // A gradient from top to bottom, then a half-point line at 35% opacity along the bottom edge.
  pictures.push_back({"navigationbar_background.png", {320, 64}, [](gfx::Context& c, gfx::Size s) {
                        c.drawLinearGradient(gfx::Gradient::between(kBarTop, kBarBottom), {0, 0}, {0, s.height}, 0);
                        c.setFillColor(gfx::Color::white(0, 0.35));
                        c.fillRect({{0, s.height - 0.5}, {s.width, 0.5}});
                      }});
  // menuBars already takes a context and a size, so it serves as the drawer itself.
  pictures.push_back({"sidebar_open_icon.png", {35, 24}, menuBars});
  pictures.push_back({"sidebar_open_icon_dot.png", {35, 24}, [](gfx::Context& c, gfx::Size s) {
                        menuBars(c, s);
                        c.setFillColor(kBadgeRed);
                        c.fillEllipseInRect({{s.width - 9, 0}, {8, 8}});
                      }});
  // A rounded square from (2, 4) to (18, 22), with a pencil stroke from (9, 15) to (21, 3) that
  // crosses its upper right corner and reaches beyond it.
  pictures.push_back({"post_secret_btn_icon.png", {24, 24}, [](gfx::Context& c, gfx::Size) {
                        c.setStrokeColor(kWhite);
                        c.setLineWidth(1.8);
                        c.strokePath(gfx::Path::roundedRect({{2, 4}, {16, 18}}, 2));
                        strokeLine(c, {9, 15}, {21, 3}, 2.5, kWhite);
                      }});
  pictures.push_back({"all_click_btn.png", {84, 26}, [](gfx::Context& c, gfx::Size s) { tab(c, s, true, false); }});
  pictures.push_back({"all_normal_btn.png", {84, 26}, [](gfx::Context& c, gfx::Size s) { tab(c, s, false, false); }});
  pictures.push_back({"friend_click_btn.png", {84, 26}, [](gfx::Context& c, gfx::Size s) { tab(c, s, true, true); }});
  pictures.push_back(
      {"friend_normal_btn.png", {84, 26}, [](gfx::Context& c, gfx::Size s) { tab(c, s, false, true); }});
  pictures.push_back({"new_icon.png", {20, 20}, [](gfx::Context& c, gfx::Size s) {
                        c.setFillColor(kBadgeRed);
                        c.fillEllipseInRect({{0, 0}, s});
                      }});
  pictures.push_back({"notice_btn_icon.png", {56, 56}, [](gfx::Context& c, gfx::Size s) {
                        menuItem(c, s, 0xe0694f, [](gfx::Context& c, gfx::Rect r) {
                          // A bell: dome, rim and clapper.
                          c.setFillColor(kWhite);
                          // The dome is 4 narrower on each side and 75% of the square high; the
                          // rim at 68% overlaps its lower edge, and the 6-point clapper ends 1
                          // point below the square.
                          c.fillPath(gfx::Path::roundedRect({{r.origin.x + 4, r.origin.y}, {r.size.width - 8, r.size.height * 0.75}},
                                                            r.size.width * 0.3));
                          fillRoundedRect(c, {{r.origin.x, r.origin.y + r.size.height * 0.68}, {r.size.width, 3}}, 1.5, kWhite);
                          c.fillEllipseInRect({{r.origin.x + r.size.width / 2 - 3, r.origin.y + r.size.height - 5}, {6, 6}});
                        });
                      }});
  pictures.push_back({"invite_friend_btn_icon.png", {56, 56}, [](gfx::Context& c, gfx::Size s) {
                        menuItem(c, s, 0x4fa3e0, [](gfx::Context& c, gfx::Rect r) {
                          // A person and a plus.
                          c.setFillColor(kWhite);
                          // The body starts 1 point left of the square; the plus is centred at (x
                          // + 19, y + 13) with arms 10 long, ending at x + 24, inside the 24.64
                          // square at 56 points.
                          c.fillEllipseInRect({{r.origin.x + 2, r.origin.y}, {11, 11}});
                          c.fillPath(gfx::Path::roundedRect({{r.origin.x - 1, r.origin.y + 13}, {17, 11}}, 5));
                          strokeLine(c, {r.origin.x + 19, r.origin.y + 8}, {r.origin.x + 19, r.origin.y + 18}, 2.5, kWhite);
                          strokeLine(c, {r.origin.x + 14, r.origin.y + 13}, {r.origin.x + 24, r.origin.y + 13}, 2.5, kWhite);
                        });
                      }});
  pictures.push_back({"oneclick_invite_icon.png", {56, 56}, [](gfx::Context& c, gfx::Size s) {
                        menuItem(c, s, 0x5cbf7a, [](gfx::Context& c, gfx::Rect r) {
                          // A lightning bolt.
                          gfx::Path bolt;
                          // Every point is a fraction of the square, so the bolt scales with the
                          // item.
                          double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
                          bolt.moveTo({x + w * 0.6, y});
                          bolt.lineTo({x + w * 0.15, y + h * 0.58});
                          bolt.lineTo({x + w * 0.48, y + h * 0.58});
                          bolt.lineTo({x + w * 0.38, y + h});
                          bolt.lineTo({x + w * 0.85, y + h * 0.4});
                          bolt.lineTo({x + w * 0.52, y + h * 0.4});
                          bolt.closeSubpath();
                          c.setFillColor(kWhite);
                          c.fillPath(bolt);
                        });
                      }});
  pictures.push_back({"more_btn_icon.png", {56, 56}, [](gfx::Context& c, gfx::Size s) {
                        menuItem(c, s, 0x9b7be0, [](gfx::Context& c, gfx::Rect r) {
                          c.setFillColor(kWhite);
                          // Dots stand a third of the square apart; at 56 points they start at x
                          // 16.68, 24.89 and 33.11, the last ending at 39.11, inside the square's
                          // edge at 40.32.
                          for (int i = 0; i < 3; ++i)
                            c.fillEllipseInRect({{r.origin.x + i * r.size.width / 3 + 1, r.origin.y + r.size.height / 2 - 3}, {6, 6}});
                        });
                      }});
  // The whole 568-point screen is dimmed, then at 568 panelTop is 184, so the card runs from y 84
  // to 392: 100 points above the panel for the round picture and 8 below it.
  pictures.push_back({"contact_background.png", {320, 568}, [](gfx::Context& c, gfx::Size s) {
                        c.setFillColor(gfx::Color::white(0, 0.72));
                        c.fillRect({{0, 0}, s});
                        // The explanation's panel (320 by 200, centred) holds white texts and a
                        // grey-titled button: the card under it is a deep blue that both read on,
                        // with room above the title for the round picture.
                        const double panelTop = (s.height - 200) / 2;
                        fillRoundedRect(c, {{24, panelTop - 100}, {s.width - 48, 308}}, 12, kCardGround);
                        // The round picture: a friend's head and shoulders, centred above the title.
                        const gfx::Rect round{{s.width / 2 - 32, panelTop - 84}, {64, 64}};
                        c.setFillColor(hex(0x4fa3e0));
                        c.fillEllipseInRect(round);
                        c.setStrokeColor(gfx::Color::white(1, 0.9));
                        c.setLineWidth(2);
                        // Inset by 1 with a 2-point line, so the ring's outer edge meets the
                        // filled circle's edge exactly.
                        c.strokePath(gfx::Path::ellipseInRect(round.insetBy(1, 1)));
                        c.setFillColor(kWhite);
                        // At panelTop 184 the round picture spans y 100 to 164; the head fills 112
                        // to 134 and the shoulders 137 to 153.
                        c.fillEllipseInRect({{round.midX() - 11, round.minY() + 12}, {22, 22}});
                        c.fillPath(gfx::Path::roundedRect({{round.midX() - 18, round.minY() + 37}, {36, 16}}, 8));
                      }});
  return pictures;
}

}  // namespace bundle_pictures
