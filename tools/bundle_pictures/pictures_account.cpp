// The account screens' pictures: the main buttons' stretchable background, the bar's cancel and
// check marks, and the welcome screen's background and its two pages' drawings.
#include "platform/graphics/path.h"
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

namespace {

const gfx::Color kWhite = gfx::Color::whiteColor();
const gfx::Color kBlue = hex(0x3b7fd9);
const gfx::Color kDeepBlue = hex(0x2f6cc0);
// The buttons' top: a shade deeper than the drawings' blue, so their white titles read.
const gfx::Color kButtonTop = hex(0x3574cc);

// A round head over rounded shoulders, the figure of one person, centred on x.
void person(gfx::Context& c, double x, double y, double size, const gfx::Color& color) {
  c.setFillColor(color);
  c.fillEllipseInRect({{x - size * 0.22, y}, {size * 0.44, size * 0.44}});
  c.fillPath(gfx::Path::roundedRect({{x - size * 0.38, y + size * 0.5}, {size * 0.76, size * 0.45}}, size * 0.2));
}

}  // namespace

std::vector<Picture> accountPictures() {
  std::vector<Picture> pictures;
  // Stretched at its middle, so the rounded corners keep their shape at any width.
  pictures.push_back({"button_background.png", {30, 44}, [](gfx::Context& c, gfx::Size s) {
                        c.saveGState();
                        c.clipToPath(gfx::Path::roundedRect({{0, 0}, s}, 5));
                        c.drawLinearGradient(gfx::Gradient::between(kButtonTop, kDeepBlue), {0, 0}, {0, s.height}, 0);
                        c.restoreGState();
                      }});
  pictures.push_back({"cancel_button.png", {22, 22}, [](gfx::Context& c, gfx::Size s) {
                        strokeLine(c, {4, 4}, {s.width - 4, s.height - 4}, 2.2, kWhite);
                        strokeLine(c, {s.width - 4, 4}, {4, s.height - 4}, 2.2, kWhite);
                      }});
  pictures.push_back({"check.png", {22, 22}, [](gfx::Context& c, gfx::Size) {
                        gfx::Path mark;
                        mark.moveTo({3, 11.5});
                        mark.lineTo({9, 17.5});
                        mark.lineTo({19.5, 5});
                        c.setStrokeColor(kWhite);
                        c.setLineWidth(2.4);
                        c.strokePath(mark);
                      }});
  pictures.push_back({"guide_background.jpg", {320, 568}, [](gfx::Context& c, gfx::Size s) {
                        c.drawLinearGradient(gfx::Gradient::between(hex(0xe8f1fc), kWhite), {0, 0}, {0, s.height * 0.8},
                                             gfx::kGradientDrawsAfterEndLocation);
                      }});
  // The first page: a speech bubble holding a secret (three dots behind a keyhole-shaped lock).
  pictures.push_back({"guide_page_1.png", {180, 180}, [](gfx::Context& c, gfx::Size s) {
                        c.setFillColor(hex(0xd6e6fa));
                        c.fillEllipseInRect({{0, 0}, s});
                        fillRoundedRect(c, {{30, 45}, {120, 80}}, 18, kBlue);
                        gfx::Path tail;
                        tail.moveTo({58, 122});
                        tail.lineTo({50, 145});
                        tail.lineTo({80, 122});
                        tail.closeSubpath();
                        c.setFillColor(kBlue);
                        c.fillPath(tail);
                        c.setFillColor(kWhite);
                        for (int i = 0; i < 3; ++i) c.fillEllipseInRect({{58 + i * 25.0, 78}, {14, 14}});
                      }});
  // The second page: three friends joined to one another.
  pictures.push_back({"guide_page_2.png", {180, 180}, [](gfx::Context& c, gfx::Size s) {
                        c.setFillColor(hex(0xd6e6fa));
                        c.fillEllipseInRect({{0, 0}, s});
                        const gfx::Point heads[] = {{90, 52}, {50, 112}, {130, 112}};
                        for (int i = 0; i < 3; ++i)
                          strokeLine(c, heads[i], heads[(i + 1) % 3], 3, hex(0x8fb6ea));
                        person(c, heads[0].x, heads[0].y - 22, 46, kBlue);
                        person(c, heads[1].x, heads[1].y - 22, 40, kDeepBlue);
                        person(c, heads[2].x, heads[2].y - 22, 40, kDeepBlue);
                      }});
  return pictures;
}

}  // namespace bundle_pictures
