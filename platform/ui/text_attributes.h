// The attributes of attributed strings that the kit understands, and the objects that carry
// fonts, colours and paragraph styles as attribute values.
//
// Attribute values are ns::Value: numbers for kern, baseline offset, underline and
// strike-through; a string (a URL's text) for links; and the objects below for fonts, colours
// and paragraph styles, so that attributed strings compare, copy and archive like the rest of
// the system's values. Read them back with fontFromValue / colorFromValue /
// paragraphStyleFromValue, which answer nothing for a value of another kind instead of failing.
//
// All pure and thread-safe; the objects are immutable once made.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/graphics/color.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/text_metrics.h"

namespace ui {

// The platform's attribute names.
inline constexpr const char* kFontAttributeName = "NSFont";
inline constexpr const char* kForegroundColorAttributeName = "NSColor";
inline constexpr const char* kBackgroundColorAttributeName = "NSBackgroundColor";
inline constexpr const char* kParagraphStyleAttributeName = "NSParagraphStyle";
inline constexpr const char* kKernAttributeName = "NSKern";
inline constexpr const char* kUnderlineStyleAttributeName = "NSUnderline";
inline constexpr const char* kStrikethroughStyleAttributeName = "NSStrikethrough";
inline constexpr const char* kBaselineOffsetAttributeName = "NSBaselineOffset";
inline constexpr const char* kLinkAttributeName = "NSLink";
// The older text-attribute dictionaries' colour key.
inline constexpr const char* kTextAttributeTextColor = "UITextAttributeTextColor";
// The drawing layer's own names: its foreground colour, "take the colour from the context", and
// superscript (1 up, -1 down).
inline constexpr const char* kCTForegroundColorAttributeName = "CTForegroundColor";
inline constexpr const char* kCTForegroundColorFromContextAttributeName = "CTForegroundColorFromContext";
inline constexpr const char* kCTSuperscriptAttributeName = "NSSuperScript";

// Underline and strike-through styles (numbers).
enum class UnderlineStyle : int64_t { None = 0, Single = 1, Thick = 2, Double = 9 };

// How a paragraph is laid out; zero values mean "the font's own" for the line heights and "none"
// for the rest. A lineHeightMultiple of 0 means 1. tailIndent > 0 is the line's end measured from
// the leading margin, <= 0 a distance from the trailing margin. Archived as "NSParagraphStyle".
class ParagraphStyle : public ns::Object {
  NS_DECLARE_CLASS(ParagraphStyle)
 public:
  TextAlignment alignment = TextAlignment::Natural;
  double firstLineHeadIndent = 0;
  double headIndent = 0;
  double tailIndent = 0;
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  double minimumLineHeight = 0;
  double maximumLineHeight = 0;
  // Extra space after each line of the paragraph but its last.
  double lineSpacing = 0;
  double paragraphSpacing = 0;
  double paragraphSpacingBefore = 0;
  double lineHeightMultiple = 0;

  static const ParagraphStyle& defaultParagraphStyle();

  bool isEqual(const ns::Object& other) const override;
  size_t hash() const override;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;
};

ns::Value fontValue(const Font& font);
std::optional<Font> fontFromValue(const ns::Value& value);
ns::Value colorValue(const gfx::Color& color);
std::optional<gfx::Color> colorFromValue(const ns::Value& value);
ns::Value paragraphStyleValue(const ParagraphStyle& style);
std::shared_ptr<const ParagraphStyle> paragraphStyleFromValue(const ns::Value& value);

// The font text takes when its attributes name none: Helvetica 12, as the platform's attributed
// strings default.
Font defaultTextFont();
// The attributes' font, or defaultTextFont().
Font fontOf(const ns::Attributes& attributes);
// The attributes' text colour: kForegroundColorAttributeName, else kCTForegroundColorAttributeName,
// else kTextAttributeTextColor, else black.
gfx::Color foregroundColorOf(const ns::Attributes& attributes);
// The attributes' paragraph style, or the default one.
const ParagraphStyle& paragraphStyleOf(const ns::Attributes& attributes);

}  // namespace ui
