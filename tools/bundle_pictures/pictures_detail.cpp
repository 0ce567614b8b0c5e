// The detail sheet's pictures: the round back button over the secret's picture and the grey
// heart its like button shows over the lightest background.
#include "platform/graphics/path.h"
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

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
  return pictures;
}

}  // namespace bundle_pictures
