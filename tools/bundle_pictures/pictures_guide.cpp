// The guide tips' pictures: a white bubble explaining what lies under it, written in the
// packaged font, with a close mark at its right end; the bubble's pointers; the background of the
// operator's questions; and the notification list's badge.
#include <vector>

#include "platform/graphics/glyph_font.h"
#include "platform/graphics/path.h"
#include "tools/bundle_pictures/bundle_pictures.h"

namespace bundle_pictures {

namespace {

constexpr gfx::Size kTipSize{300, 60};
constexpr double kTipFontSize = 13;

// The characters of UTF-8 text (the tool's own literals, so well formed).
std::vector<char32_t> characters(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (int k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3f);
    out.push_back(c);
    i += length;
  }
  return out;
}

// One line of text from its baseline's left end, in the fill colour.
void drawLine(gfx::Context& c, const std::string& text, gfx::Point baseline, double size) {
  double x = baseline.x;
  for (char32_t character : characters(text)) {
    auto glyph = gfx::glyphOutline(character);
    if (!glyph) {
      x += size / 2;
      continue;
    }
    const auto place = gfx::AffineTransform::makeScale(size, size).concat(
        gfx::AffineTransform::makeTranslation(x, baseline.y));
    c.fillPath(glyph->path.transformed(place));
    x += glyph->advance * size;
  }
}

// The tip's bubble: its lines of text and, past a divider, the close mark.
Picture tip(const char* name, std::vector<const char*> lines) {
  return {name, kTipSize, [lines](gfx::Context& c, gfx::Size s) {
            fillRoundedRect(c, {{0, 0}, s}, 8, gfx::Color::whiteColor());
            c.setFillColor(hex(0x333333));
            const double first = lines.size() == 1 ? 35 : 26;
            for (size_t i = 0; i < lines.size(); ++i) drawLine(c, lines[i], {14, first + 19 * double(i)}, kTipFontSize);
            strokeLine(c, {236, 12}, {236, s.height - 12}, 1, hex(0xdddddd));
            const gfx::Color mark = hex(0x999999);
            strokeLine(c, {262, 24}, {274, 36}, 1.6, mark);
            strokeLine(c, {274, 24}, {262, 36}, 1.6, mark);
          }};
}

// A white pointer, its tip up or down.
Picture pointer(const char* name, bool up) {
  return {name, {10, 8}, [up](gfx::Context& c, gfx::Size s) {
            gfx::Path triangle;
            triangle.moveTo({0, up ? s.height : 0});
            triangle.lineTo({s.width / 2, up ? 0 : s.height});
            triangle.lineTo({s.width, up ? s.height : 0});
            triangle.closeSubpath();
            c.setFillColor(gfx::Color::whiteColor());
            c.fillPath(triangle);
          }};
}

}  // namespace

std::vector<Picture> guidePictures() {
  std::vector<Picture> pictures;
  pictures.push_back(tip("friend_guide.png", {"标着“朋友”的秘密，", "来自你通讯录里的朋友。"}));
  pictures.push_back(tip("friend_of_friend_guide.png", {"标着“朋友的朋友”的秘密，", "来自你朋友的朋友。"}));
  pictures.push_back(tip("origin_guide.png", {"标着城市的秘密，", "来自你附近的人。"}));
  pictures.push_back(tip("like_guide.png", {"喜欢这条秘密？", "点下面的心赞一下。"}));
  pictures.push_back(tip("head_image_tip.png", {"评论者的头像是匿名的，", "每条秘密里各不相同。"}));
  pictures.push_back(pointer("bubble_up.png", true));
  pictures.push_back(pointer("bubble.png", false));
  pictures.push_back({"system_background.png", {320, 320}, [](gfx::Context& c, gfx::Size s) {
                        // A quiet night sky behind the operator's questions: a gradient and a few
                        // soft lights.
                        c.drawLinearGradient(gfx::Gradient::between(hex(0x3a4a6b), hex(0x7a5c8c)), {0, 0},
                                             {0, s.height}, 0);
                        c.setFillColor(gfx::Color::white(1, 0.08));
                        c.fillEllipseInRect({{-40, 30}, {160, 160}});
                        c.fillEllipseInRect({{200, 150}, {140, 140}});
                        c.setFillColor(gfx::Color::white(1, 0.12));
                        c.fillEllipseInRect({{150, 40}, {50, 50}});
                      }});
  pictures.push_back({"notification_background.png", {30, 22}, [](gfx::Context& c, gfx::Size s) {
                        // A pale pill that stretches to its title.
                        fillRoundedRect(c, {{0, 0}, s}, s.height / 2, gfx::Color::white(1, 0.92));
                        c.setStrokeColor(hex(0xd0d3da));
                        c.setLineWidth(1);
                        c.strokePath(gfx::Path::roundedRect({{0.5, 0.5}, {s.width - 1, s.height - 1}}, s.height / 2 - 0.5));
                      }});
  return pictures;
}

}  // namespace bundle_pictures
