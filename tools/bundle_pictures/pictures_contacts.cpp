// The contact choosers' and the invitation screens' pictures: the row's two marks, the back
// arrow of the free invitation and the invitation card's close button.
#include "platform/graphics/path.h"
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

namespace {

constexpr unsigned kGreen = 0x45c01a;

}  // namespace

std::vector<Picture> contactPictures() {
  std::vector<Picture> pictures;
  pictures.push_back({"checkbox_normal.png", {22, 22}, [](gfx::Context& c, gfx::Size s) {
                        c.setStrokeColor(hex(0xb8bcc4));
                        c.setLineWidth(1.5);
                        c.strokePath(gfx::Path::ellipseInRect({{1, 1}, {s.width - 2, s.height - 2}}));
                      }});
  pictures.push_back({"checkbox_chosen.png", {22, 22}, [](gfx::Context& c, gfx::Size s) {
                        c.setFillColor(hex(kGreen));
                        c.fillEllipseInRect({{0.5, 0.5}, {s.width - 1, s.height - 1}});
                        c.setStrokeColor(gfx::Color::whiteColor());
                        c.setLineWidth(2);
                        gfx::Path tick;
                        tick.moveTo({6, 11.5});
                        tick.lineTo({9.5, 15});
                        tick.lineTo({16, 7.5});
                        c.strokePath(tick);
                      }});
  // "back_icon.png" is the settings pages' own.
  pictures.push_back({"onekey_invite_clock_btn.png", {34, 34}, [](gfx::Context& c, gfx::Size s) {
                        // A dark disc with a white cross, over the card's corner.
                        c.setFillColor(hex(0x333333, 0.85));
                        c.fillEllipseInRect({{2, 2}, {s.width - 4, s.height - 4}});
                        strokeLine(c, {12, 12}, {22, 22}, 2, gfx::Color::whiteColor());
                        strokeLine(c, {22, 12}, {12, 22}, 2, gfx::Color::whiteColor());
                      }});
  pictures.push_back({"no_contacts.png", {160, 120}, [](gfx::Context& c, gfx::Size s) {
                        // An empty address book: a card with a blank head and no lines.
                        fillRoundedRect(c, {{30, 10}, {s.width - 60, s.height - 20}}, 8, hex(0xe4e6eb));
                        c.setFillColor(hex(0xc3c7cf));
                        c.fillEllipseInRect({{s.width / 2 - 16, 28}, {32, 32}});
                        fillRoundedRect(c, {{s.width / 2 - 30, 70}, {60, 22}}, 11, hex(0xc3c7cf));
                      }});
  pictures.push_back({"invite_intro.png", {320, 230}, [](gfx::Context& c, gfx::Size s) {
                        // An envelope flying out of a phone to three friends.
                        c.setFillColor(hex(0xedeef2));
                        c.fillRect({{0, 0}, s});
                        fillRoundedRect(c, {{40, 50}, {80, 140}}, 12, hex(0x5a6270));
                        fillRoundedRect(c, {{47, 64}, {66, 108}}, 4, hex(0xffffff));
                        fillRoundedRect(c, {{150, 95}, {70, 46}}, 4, hex(kGreen));
                        c.setStrokeColor(gfx::Color::whiteColor());
                        c.setLineWidth(2);
                        gfx::Path flap;
                        flap.moveTo({152, 97});
                        flap.lineTo({185, 122});
                        flap.lineTo({218, 97});
                        c.strokePath(flap);
                        for (int i = 0; i < 3; ++i) {
                          const double y = 50 + i * 55;
                          c.setFillColor(hex(0xc3c7cf));
                          c.fillEllipseInRect({{250, y}, {36, 36}});
                        }
                      }});
  return pictures;
}

}  // namespace bundle_pictures
