// Text from outside (secrets, comments, pasted text) through the data detector, the typesetter
// and framesetter, and the regular-expression engine with the text as its own pattern. The first
// byte picks widths, modes and attributes; the rest is the text. Aborts when an answer leaves
// the text (a range past its end, half a surrogate pair in a glyph).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/data_detector.h"
#include "platform/text/regular_expression.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/string_drawing.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const uint8_t knob = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t length = ns::utf16::length(text);

  using ns::TextCheckingType;
  auto detector = ns::DataDetector::dataDetectorWithTypes(
      ns::mask(TextCheckingType::Link) | ns::mask(TextCheckingType::PhoneNumber) | ns::mask(TextCheckingType::Date));
  for (const auto& r : detector->matchesInString(text)) require(r->range().end() <= length);

  ui::ParagraphStyle style;
  style.lineBreakMode = static_cast<ui::LineBreakMode>(knob % 6);
  style.alignment = static_cast<ui::TextAlignment>((knob >> 3) % 5);
  style.lineSpacing = knob % 7;
  style.minimumLineHeight = knob % 5 == 0 ? 30 : 0;
  ns::AttributedString s(text, ns::Attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(1 + knob % 29))},
                                              {ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(style)}});
  // Attribute runs that start and end anywhere, halves of pairs included.
  s.addAttribute(ui::kKernAttributeName, static_cast<double>(knob % 3) - 1, ns::Range{knob % (length + 1), knob / 3u});
  s.addAttribute(ui::kBaselineOffsetAttributeName, 2.5, ns::Range{knob / 5u, 7});

  const std::u16string& units = s.units();
  ui::Framesetter framesetter(s);
  ui::FrameOptions options;
  options.maximumNumberOfLines = knob % 4;
  if (knob & 0x40) options.truncation = static_cast<ui::TruncationType>(knob % 3);
  ui::Frame frame = framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, knob % 97, 40 + knob), options);
  require(frame.visibleStringRange().end() <= length);
  for (const ui::Line& line : frame.lines()) {
    require(line.stringRange().end() <= length);
    require(line.stringIndexForPosition(knob % 50) <= length);
    for (const auto& run : line.glyphRuns()) {
      for (const auto& g : run.glyphs) {
        require(g.range.end() <= length);
        bool splitsPair = g.range.length > 0 && g.range.end() < length &&
                          ns::utf16::isHighSurrogate(units[g.range.end() - 1]) &&
                          ns::utf16::isLowSurrogate(units[g.range.end()]);
        require(!splitsPair);
      }
    }
  }
  ui::boundingRectWithSize(s, gfx::Size{static_cast<double>(knob), 0}, ui::StringDrawingOptions::UsesLineFragmentOrigin);

  auto re = ns::RegularExpression::regularExpressionWithPattern(text.substr(0, 64),
                                                                static_cast<ns::RegularExpressionOptions>(knob & 0x1f));
  if (re) {
    for (const auto& m : re->matchesInString(text)) require(m->range().end() <= length);
    re->stringByReplacingMatchesInString(text, "<$1>");
  }
  return 0;
}
