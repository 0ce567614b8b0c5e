// The action panel's pictures: the round button background and the four white action icons
// (share, "@TA", remove, report) laid over it on the panel's dark bar; the like button's spark.
#include <cmath>

#include "platform/graphics/path.h"
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

namespace {

constexpr double kStroke = 2;

void white(gfx::Context& c) {
  c.setStrokeColor(gfx::Color::whiteColor());
  c.setFillColor(gfx::Color::whiteColor());
  c.setLineWidth(kStroke);
}

}  // namespace

std::vector<Picture> cardPictures() {
  std::vector<Picture> pictures;
  pictures.push_back({"more_function_btn_background.png", {46, 46}, [](gfx::Context& c, gfx::Size s) {
                        // A soft white ring, so the icons read over the faded card.
                        c.setFillColor(gfx::Color::white(1, 0.18));
                        c.fillEllipseInRect({{1, 1}, {s.width - 2, s.height - 2}});
                        c.setStrokeColor(gfx::Color::white(1, 0.7));
                        c.setLineWidth(1.5);
                        c.strokePath(gfx::Path::ellipseInRect({{1.5, 1.5}, {s.width - 3, s.height - 3}}));
                      }});
  pictures.push_back({"share_btn_icon.png", {46, 46}, [](gfx::Context& c, gfx::Size) {
                        // An open box with an arrow leaving it.
                        white(c);
                        gfx::Path box;
                        box.moveTo({17, 21});
                        box.lineTo({14, 21});
                        box.lineTo({14, 33});
                        box.lineTo({32, 33});
                        box.lineTo({32, 21});
                        box.lineTo({29, 21});
                        c.strokePath(box);
                        strokeLine(c, {23, 27}, {23, 12}, kStroke, gfx::Color::whiteColor());
                        gfx::Path head;
                        head.moveTo({18.5, 16.5});
                        head.lineTo({23, 12});
                        head.lineTo({27.5, 16.5});
                        c.strokePath(head);
                      }});
  pictures.push_back({"at_ta_icon.png", {46, 46}, [](gfx::Context& c, gfx::Size) {
                        // An "@": a small ring, its stem hooking out into the open outer ring.
                        white(c);
                        c.strokePath(gfx::Path::ellipseInRect({{18.5, 18.5}, {8, 8}}));
                        gfx::Path outer;
                        outer.moveTo({31, 29});
                        outer.curveTo({28, 33.5}, {22, 34}, {18, 32});
                        outer.curveTo({11, 28.5}, {11, 17.5}, {18, 14});
                        outer.curveTo({24, 11}, {33, 13.5}, {33, 22});
                        outer.curveTo({33, 26}, {31, 27.5}, {29, 27.5});
                        outer.curveTo({27, 27.5}, {26.5, 26}, {26.5, 24.5});
                        outer.lineTo({26.5, 18.5});
                        c.strokePath(outer);
                      }});
  pictures.push_back({"remove_btn_icon.png", {46, 46}, [](gfx::Context& c, gfx::Size) {
                        // A bin with its lid.
                        white(c);
                        strokeLine(c, {14, 16}, {32, 16}, kStroke, gfx::Color::whiteColor());
                        strokeLine(c, {20, 13}, {26, 13}, kStroke, gfx::Color::whiteColor());
                        gfx::Path bin;
                        bin.moveTo({16.5, 16});
                        bin.lineTo({18, 33});
                        bin.lineTo({28, 33});
                        bin.lineTo({29.5, 16});
                        c.strokePath(bin);
                        strokeLine(c, {21, 20}, {21, 29}, 1.5, gfx::Color::whiteColor());
                        strokeLine(c, {25, 20}, {25, 29}, 1.5, gfx::Color::whiteColor());
                      }});
  pictures.push_back({"report_btn_icon.png", {46, 46}, [](gfx::Context& c, gfx::Size) {
                        // A warning triangle with its mark.
                        white(c);
                        gfx::Path triangle;
                        triangle.moveTo({23, 12});
                        triangle.lineTo({34, 32});
                        triangle.lineTo({12, 32});
                        triangle.closeSubpath();
                        c.strokePath(triangle);
                        strokeLine(c, {23, 19}, {23, 26}, kStroke, gfx::Color::whiteColor());
                        c.fillEllipseInRect({{22, 28}, {2, 2}});
                      }});
  pictures.push_back({"like_particle.png", {8, 8}, [](gfx::Context& c, gfx::Size s) {
                        // One spark of the like button's burst: the pressed heart's red, soft-edged.
                        c.setFillColor(gfx::Color::rgba(1, 0.36, 0.42, 0.45));
                        c.fillEllipseInRect({{0, 0}, s});
                        c.setFillColor(gfx::Color::rgba(1, 0.36, 0.42, 1));
                        c.fillEllipseInRect({{1.5, 1.5}, {s.width - 3, s.height - 3}});
                      }});
  return pictures;
}

}  // namespace bundle_pictures
