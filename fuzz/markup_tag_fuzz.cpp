// Markup from outside through the text kit's tag parser, its shortcuts and its styling, and the
// same bytes through the template engine as a template and as data that names itself. The first
// byte picks the content width; the rest is the text. Aborts when a range leaves the displayed
// text or an expansion outgrows its bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/utf16.h"
#include "platform/text/attributed_string.h"
#include "src/uikit/grv_text_kit.h"
#include "src/uikit/lumo_text_kit.h"
#include "src/uikit/mold.h"
#include "src/uikit/mold_system_function.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

void checkRanges(const std::string& markup) {
  const size_t displayed = LumoTextKit::stringLengthWithoutTags(markup);
  require(displayed == ns::utf16::length(LumoTextKit::stringWithoutTags(markup)));
  for (const auto& scheme : LumoTextKit::rangesWithKitText(markup)) require(scheme->range().end() <= displayed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const double width = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  LumoTextKit::allTagsWithKitText(text);
  checkRanges(text);
  const std::string rewritten = LumoTextKit::textPreTreatment(text, width);
  // Every shortcut adds a few dozen characters around its gap, and the gaps share one allowance.
  require(rewritten.size() <= text.size() * 20 + static_cast<size_t>(LumoTextKit::kMaxGapsWidth / LumoTextKit::kDotWidth) + 64);
  checkRanges(rewritten);

  // Styling with the built-in tag functions and no sheet ("" names no nib), then measuring.
  auto styled = LumoTextKit::shareInstance()->attributedStringWithXib("", text, width, nullptr);
  require(styled->length() == LumoTextKit::stringLengthWithoutTags(rewritten));
  LumoTextKit::textKitMinLineHeight(data[0] % 40, *styled, gfx::Rect(0, 0, width, 1000));
  GRVTextKitString::rectForTextKitRendedWithXibName(text, "", gfx::Size{width, 0},
                                                    ui::StringDrawingOptions::UsesLineFragmentOrigin, data[0] & 1, {});

  // The same bytes as a template, and as data whose values hold the template again.
  Mold_SystemFunction::systemFunctionRegister();
  ns::Dictionary values{{"a", text}, {"b", ns::Array{text}}, {"t", 1700000000}};
  ns::Dictionary data2{{"a", text}, {"b", ns::Value(values)}};
  Mold::stringByReplaceingMoldCode(text, data2);
  ns::AttributedString expanded = Mold::attributedStringByReplaceingMoldCode(ns::AttributedString(text), data2);
  require(expanded.length() <= Mold::kMaxAttributedLength + ns::utf16::length(text) * 2 + 64);
  return 0;
}
