// The text work screens do often: measuring a feed card's secret and a comment row's height,
// finding links in a comment, and expanding the template engine's placeholders.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/text/data_detector.h"
#include "platform/text/regular_expression.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/string_drawing.h"

namespace {

// Mixes Chinese and English with an emoji that lies outside the Basic Multilingual Plane, so
// layout meets several scripts and a character that takes two UTF-16 units.
const std::string kSecret =
    "有时候我觉得自己活得像个演员，每天在不同的人面前扮演不同的角色，只有深夜一个人的时候才是真正的自己。"
    "Sometimes I just want to disappear for a while 😀 and see who notices.";

// Holds a link with a scheme, one without, and an eleven-digit phone number: the kinds of match
// the detector is asked for.
const std::string kComment = "看看这个 http://quillmere.cn/secret/123456789.html 还有 www.example.com/a?b=1，电话13812345678";

void BM_CardTextHeight(benchmark::State& state) {
  ui::ParagraphStyle style;
  style.alignment = ui::TextAlignment::Center;
  style.lineSpacing = 3;
  ns::AttributedString text(kSecret, ns::Attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(20))},
                                                    {ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(style)}});
  for (auto _ : state) {
    // The framesetter is made inside the loop, so its setup is timed with every layout.
    ui::Framesetter framesetter(text);
    // The frame is 280 wide and 10000 high, tall enough that the secret is not cut off, so it
    // holds all of the secret's lines.
    ui::Frame frame = framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, 280, 10000));
    benchmark::DoNotOptimize(frame.lineOrigins());
  }
}
BENCHMARK(BM_CardTextHeight);

void BM_CommentRowHeight(benchmark::State& state) {
  ns::Attributes attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(17))}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ui::boundingRectWithSize(kComment, gfx::Size{200, 0}, ui::StringDrawingOptions::UsesLineFragmentOrigin, attributes));
  }
}
BENCHMARK(BM_CommentRowHeight);

void BM_DetectLinks(benchmark::State& state) {
  auto detector = ns::DataDetector::dataDetectorWithTypes(ns::mask(ns::TextCheckingType::Link) |
                                                          ns::mask(ns::TextCheckingType::PhoneNumber));
  for (auto _ : state) benchmark::DoNotOptimize(detector->matchesInString(kComment));
}
BENCHMARK(BM_DetectLinks);

void BM_TemplatePlaceholders(benchmark::State& state) {
  // Captures what lies between <{$ and the first }>. For <{$count|default:0}> the capture is
  // count|default:0, and the replacement writes [count|default:0].
  auto re = ns::RegularExpression::regularExpressionWithPattern("<\\{\\$([^\\}]+)\\}>");
  // The text has three placeholders, so each iteration replaces three matches.
  const std::string text = "<{$user['name']}> 发表于 <{$time|dateFormat:yyyy-MM-dd}>，<{$count|default:0}> 条评论";
  for (auto _ : state) benchmark::DoNotOptimize(re->stringByReplacingMatchesInString(text, "[$1]"));
}
BENCHMARK(BM_TemplatePlaceholders);

}  // namespace
BENCHMARK_MAIN();
