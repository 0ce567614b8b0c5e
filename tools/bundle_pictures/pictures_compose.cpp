// The compose screen's pictures: the background picker's thumbnails (each background drawn small),
// its tick, and the tool bar's and navigation bar's icons.
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

namespace {

const gfx::Color kWhite = gfx::Color::whiteColor();

void cross(gfx::Context& c, gfx::Size s, double inset, double width) {
  strokeLine(c, {inset, inset}, {s.width - inset, s.height - inset}, width, kWhite);
  strokeLine(c, {s.width - inset, inset}, {inset, s.height - inset}, width, kWhite);
}

}  // namespace

std::vector<Picture> composePictures() {
  std::vector<Picture> pictures;
  // The thumbnails are the backgrounds themselves, scaled down, so a thumbnail never disagrees
  // with the background it stands for.
  for (auto& background : feedPictures()) {
    const std::string& name = background.name;
    if (name.size() < 5 || name[0] != 'l' || name.substr(name.size() - 4) != ".jpg") continue;
    const gfx::Size full = background.size;
    auto draw = background.draw;
    pictures.push_back({"s" + name.substr(1), {61, 61}, [draw, full](gfx::Context& c, gfx::Size s) {
                          c.saveGState();
                          c.scaleCTM(s.width / full.width, s.height / full.height);
                          draw(c, full);
                          c.restoreGState();
                        }});
  }
  // "check.png" and "cancel_button.png" are the account screens' pictures: one picture a name.
  pictures.push_back({"background_icon.png", {28, 28}, [](gfx::Context& c, gfx::Size) {
                        // Four colour swatches.
                        const unsigned colours[] = {0xE8615A, 0xF2B646, 0x4FA3E0, 0x5CC08A};
                        for (int i = 0; i < 4; ++i) {
                          fillRoundedRect(c, {{3.0 + 12 * (i % 2), 3.0 + 12 * (i / 2)}, {10, 10}}, 2, hex(colours[i]));
                        }
                      }});
  pictures.push_back({"keyboard.png", {28, 28}, [](gfx::Context& c, gfx::Size) {
                        // A keyboard's outline and three rows of keys.
                        c.setStrokeColor(kWhite);
                        c.setLineWidth(1.5);
                        c.strokePath(gfx::Path::roundedRect({{2, 6}, {24, 16}}, 2.5));
                        c.setFillColor(kWhite);
                        for (int row = 0; row < 2; ++row) {
                          for (int key = 0; key < 5; ++key) c.fillRect({{5.0 + 4 * key, 9.0 + 4 * row}, {2.5, 2.5}});
                        }
                        c.fillRect({{8, 17}, {12, 2}});
                      }});
  // The camera overlay's controls, white on its black bars.
  pictures.push_back({"close.png", {30, 30}, [](gfx::Context& c, gfx::Size s) { cross(c, s, 8, 2); }});
  pictures.push_back({"flash.png", {30, 30}, [](gfx::Context& c, gfx::Size) {
                        gfx::Path bolt;
                        bolt.moveTo({17, 3});
                        bolt.lineTo({8, 17});
                        bolt.lineTo({14, 17});
                        bolt.lineTo({12, 27});
                        bolt.lineTo({22, 12});
                        bolt.lineTo({16, 12});
                        bolt.closeSubpath();
                        c.setFillColor(kWhite);
                        c.fillPath(bolt);
                      }});
  pictures.push_back({"rotation.png", {30, 30}, [](gfx::Context& c, gfx::Size) {
                        // A camera body with a turning arrow.
                        c.setStrokeColor(kWhite);
                        c.setLineWidth(1.8);
                        c.strokePath(gfx::Path::roundedRect({{3, 8}, {24, 17}}, 3));
                        c.strokePath(gfx::Path::ellipseInRect({{10, 11}, {10, 10}}));
                        c.fillRect({{11, 5}, {8, 3}});
                      }});
  pictures.push_back({"take_photo.png", {69, 70}, [](gfx::Context& c, gfx::Size s) {
                        c.setFillColor(kWhite);
                        c.fillEllipseInRect({{2, 2.5}, {s.width - 4, s.width - 4}});
                        c.setStrokeColor(hex(0x222222));
                        c.setLineWidth(2.5);
                        c.strokePath(gfx::Path::ellipseInRect({{7, 7.5}, {s.width - 14, s.width - 14}}));
                      }});
  return pictures;
}

}  // namespace bundle_pictures
