// The settings pages' pictures: the feedback page's back arrow. The close and check marks are the
// account screens' pictures.
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

std::vector<Picture> settingPictures() {
  std::vector<Picture> pictures;
  pictures.push_back({"back_icon.png", {22, 22}, [](gfx::Context& c, gfx::Size s) {
                        strokeLine(c, {s.width * 0.62, 3.5}, {s.width * 0.3, s.height / 2}, 2.4, gfx::Color::whiteColor());
                        strokeLine(c, {s.width * 0.3, s.height / 2}, {s.width * 0.62, s.height - 3.5}, 2.4,
                                   gfx::Color::whiteColor());
                      }});
  return pictures;
}

}  // namespace bundle_pictures
