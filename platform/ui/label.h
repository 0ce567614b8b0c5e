// ui::Label: a view that shows text in one font and colour, or attributed text: alignment,
// number of lines, line break mode, highlighted colour, shadow. Sized by the kit's text metrics.
//
// Plain and attributed text are one: setting text drops the attributed text; setting attributed
// text sets text to its characters; font, colour and alignment set later apply to the whole of
// it. drawRect calls drawTextInRect with the text rectangle, the hook subclasses that draw their
// own text override; both draw through the kit's text drawer (text_drawing.h). Drawn only into a
// current context (a snapshot's). Labels take no touches by default.
// Threads: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/text/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/view.h"

namespace ui {

class Label : public View {
  NS_DECLARE_CLASS(Label)
 public:
  Label();
  explicit Label(const gfx::Rect& frame);

  const std::string& text() const { return text_; }
  virtual void setText(std::string text);
  // The attributed text set, or the text in the label's font, colour and alignment.
  ns::AttributedString attributedText() const;
  bool hasAttributedText() const { return attributedText_ != nullptr; }
  void setAttributedText(const ns::AttributedString& text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const gfx::Color& textColor() const { return textColor_; }
  virtual void setTextColor(const gfx::Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a);
  // 0 means as many as the text needs.
  int64_t numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int64_t n);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode m) { lineBreakMode_ = m; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h);
  const std::optional<gfx::Color>& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<gfx::Color> c) { highlightedTextColor_ = std::move(c); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  const std::optional<gfx::Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<gfx::Color> c) { shadowColor_ = std::move(c); }
  gfx::Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(gfx::Size s) { shadowOffset_ = s; }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool a) { adjustsFontSize_ = a; }
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double f) { minimumScaleFactor_ = f; }

  // The text's size wrapped to size.width (unlimited when 0) within numberOfLines.
  gfx::Size sizeThatFits(gfx::Size size) const override;
  // Where the text sits in bounds: its measured height, centred vertically.
  virtual gfx::Rect textRectForBounds(const gfx::Rect& bounds, int64_t numberOfLines) const;
  // Draws the text into the current context (gfx::currentContext), when there is one.
  virtual void drawTextInRect(const gfx::Rect& rect);
  void drawRect(const gfx::Rect& rect) override;

  std::string outlineText() const override { return text_; }

 private:
  // Applies one attribute to the whole attributed text, when there is one.
  void applyToAttributedText(const char* key, const ns::Value& value);

  std::string text_;
  std::shared_ptr<const ns::AttributedString> attributedText_;
  Font font_;
  gfx::Color textColor_ = gfx::Color::blackColor();
  TextAlignment alignment_ = TextAlignment::Left;
  int64_t numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  bool highlighted_ = false;
  std::optional<gfx::Color> highlightedTextColor_;
  bool enabled_ = true;
  std::optional<gfx::Color> shadowColor_;
  gfx::Size shadowOffset_{0, -1};
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
};

}  // namespace ui
