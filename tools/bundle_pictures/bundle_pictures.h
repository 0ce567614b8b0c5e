// The bundle's pictures as drawing code, one table a screen issue. Each entry names a picture as
// the screens ask for it ("name.png") and draws it in points; the generator writes it at scale 2
// as "name@2x.png".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/path.h"

namespace bundle_pictures {

struct Picture {
  std::string name;
  gfx::Size size;
  std::function<void(gfx::Context& context, gfx::Size size)> draw;
  // 2: written as "name@2x.png"; 1: a file of exactly the size's pixels, under its own name.
  double scale = 2;
};

// The launch and home-page pictures.
std::vector<Picture> launchPictures();
// The feeds' pictures.
std::vector<Picture> feedPictures();
// The account screens' pictures.
std::vector<Picture> accountPictures();
// The secret card's action panel.
std::vector<Picture> cardPictures();
// The compose screen's pictures.
std::vector<Picture> composePictures();
// The detail sheet's and its comment thread's pictures.
std::vector<Picture> detailPictures();
// The settings pages' pictures.
std::vector<Picture> settingPictures();
// The share sheet's icons and the application's icon.
std::vector<Picture> sharePictures();
// The contact choosers' and the invitations' pictures.
std::vector<Picture> contactPictures();
// The guide tips, the operator's questions and the notification badge.
std::vector<Picture> guidePictures();

// The Pemo kit's head-picture pictures.
std::vector<Picture> pemoPictures();

// Shared strokes: a colour from "#RRGGBB" digits and a rounded bar.
gfx::Color hex(unsigned rgb, double alpha = 1);
void fillRoundedRect(gfx::Context& context, const gfx::Rect& rect, double radius, const gfx::Color& color);
// A heart as two arcs and a point, inside rect.
gfx::Path heart(const gfx::Rect& rect);
void strokeLine(gfx::Context& context, gfx::Point from, gfx::Point to, double width, const gfx::Color& color);

}  // namespace bundle_pictures
