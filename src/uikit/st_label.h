// STLabel: the text of a secret on its coloured card, always centred with extra line spacing, in
// a block that either ends a fixed distance above the card's bottom edge or, for guide cards, sits
// in the vertical middle. It also says how tall the laid-out text is, so cells can size themselves.
//
// Every height query and every drawing formats the whole string again (centre alignment, line
// spacing, the font, the colour), so the alignment set by callers never holds; setting the text
// only replaces the string. The font left unset becomes the bold system font of 12 the first time
// the string is formatted.
//
// Ownership: shared_ptr, as every view. Threads: main thread only. Failure: with no text, or a
// width of 20 points or less (no line can be laid out), the height is 0 and nothing is drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/view.h"

class STLabel : public ui::View {
  NS_DECLARE_CLASS(STLabel)
 public:
  // The drawing layer's centre alignment, which formatting always stores.
  static constexpr uint8_t kCenterTextAlignment = 2;
  static constexpr double kLineSpacingAdjustment = 3.0;
  // The text is laid out this far in from each side.
  static constexpr double kSideInset = 10;
  // Outside guide mode, the text block ends this far above the bottom edge.
  static constexpr double kBottomMargin = 25;
  // Measuring lays the text out in a rectangle this tall.
  static constexpr double kMeasuringHeight = 10000;

  // A clear background. A nib makes it empty and sets its frame.
  explicit STLabel(const gfx::Rect& frame = {});

  // "" becomes " ", so an empty card still measures one line. Marks the view for redraw.
  void setText(const std::string& text);

  const std::shared_ptr<ns::AttributedString>& string() const { return string_; }
  void setString(std::shared_ptr<ns::AttributedString> string) { string_ = std::move(string); }
  const std::optional<ui::Font>& font() const { return font_; }
  void setFont(std::optional<ui::Font> font) { font_ = std::move(font); }
  const std::optional<gfx::Color>& textColor() const { return textColor_; }
  void setTextColor(std::optional<gfx::Color> color) { textColor_ = std::move(color); }
  uint8_t textAlignment() const { return textAlignment_; }
  void setTextAlignment(uint8_t alignment) { textAlignment_ = alignment; }
  bool isGuide() const { return isGuide_; }
  void setIsGuide(bool guide) { isGuide_ = guide; }

  // Applies the paragraph style, font and colour to the whole string.
  void formatString();
  // From the top of the text to the bottom of its last line's descent, plus 1, in whole points.
  int64_t getAttributedStringHeight();
  void drawRect(const gfx::Rect& rect) override;
  std::string outlineText() const override { return string_ ? string_->string() : std::string(); }

 private:
  std::shared_ptr<ns::AttributedString> string_;
  std::optional<ui::Font> font_;
  std::optional<gfx::Color> textColor_;
  uint8_t textAlignment_ = 0;
  bool isGuide_ = false;
};
