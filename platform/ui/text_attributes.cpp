/*
 * Lets fonts, colours and paragraph styles sit in ns::Attributes as ns::Object values, so that
 * they compare, hash and archive. The *Value functions wrap a value in a new object, and the
 * *FromValue functions unwrap it with objectAs, giving nothing for other kinds. Decoding checks
 * the archived data and returns false rather than build a partial object. fontOf,
 * foregroundColorOf and paragraphStyleOf read an attribute set and fall back to fixed defaults
 * when the key is absent or holds another kind.
 */
#include "platform/ui/text_attributes.h"

#include <cmath>
#include <functional>

#include "platform/foundation/keyed_archiver.h"

namespace ui {

namespace {

// A font as an attribute value.
class FontAttribute : public ns::Object {
  NS_DECLARE_CLASS(FontAttribute)
 public:
  FontAttribute() = default;
  explicit FontAttribute(Font f) : font(std::move(f)) {}
  Font font;

  bool isEqual(const ns::Object& other) const override {
    auto* o = dynamic_cast<const FontAttribute*>(&other);
    return o && o->font == font;
  }
  // Combines the name and size hashes with XOR.
  size_t hash() const override { return std::hash<std::string>()(font.fontName()) ^ std::hash<double>()(font.pointSize()); }
  std::string description() const override { return font.fontName() + " " + std::to_string(font.pointSize()); }
  void encodeWithCoder(ns::KeyedArchiver& coder) const override {
    coder.encodeObject(font.fontName(), "UIFontName");
    coder.encodeDouble(font.pointSize(), "UIFontPointSize");
  }
  // A missing or non-string name fails the decode. The size is taken as decoded.
  bool initWithCoder(ns::KeyedUnarchiver& coder) override {
    ns::Value name = coder.decodeObjectForKey("UIFontName");
    if (!name.isString()) return false;
    font = Font::fontWithName(*name.asString(), coder.decodeDoubleForKey("UIFontPointSize"));
    return true;
  }
};

// A colour as an attribute value.
class ColorAttribute : public ns::Object {
  NS_DECLARE_CLASS(ColorAttribute)
 public:
  ColorAttribute() = default;
  explicit ColorAttribute(gfx::Color c) : color(c) {}
  gfx::Color color;

  bool isEqual(const ns::Object& other) const override {
    auto* o = dynamic_cast<const ColorAttribute*>(&other);
    return o && o->color == color;
  }
  // Weights the channels differently, so swapped channels usually hash apart: pure red sums to 1,
  // pure green to 3.
  size_t hash() const override {
    auto c = color.getRGBA();
    return std::hash<double>()(c.red + 3 * c.green + 7 * c.blue + 11 * c.alpha);
  }
  std::string description() const override { return color.description(); }
  void encodeWithCoder(ns::KeyedArchiver& coder) const override {
    ns::Array components;
    // Grey colours are archived as space 1 with two components (white and alpha). All others are
    // archived as space 2 with four RGBA components.
    if (auto white = color.getWhite()) {
      coder.encodeInt32(1, "UIColorSpace");
      components = {white->white, white->alpha};
    } else {
      auto c = color.getRGBA();
      coder.encodeInt32(2, "UIColorSpace");
      components = {c.red, c.green, c.blue, c.alpha};
    }
    coder.encodeObject(ns::Value(std::move(components)), "UIColorComponents");
  }
  bool initWithCoder(ns::KeyedUnarchiver& coder) override {
    int32_t space = coder.decodeInt32ForKey("UIColorSpace");
    ns::Value components = coder.decodeObjectForKey("UIColorComponents");
    // An unknown space, a wrong component count, or any non-number or non-finite component rejects
    // the whole archive.
    size_t want = space == 1 ? 2 : space == 2 ? 4 : 0;
    if (want == 0 || !components.isArray() || components.count() != want) return false;
    double c[4] = {};
    for (size_t i = 0; i < want; ++i) {
      if (!components.at(i).isNumber() || !std::isfinite(components.at(i).doubleValue())) return false;
      c[i] = components.at(i).doubleValue();
    }
    color = space == 1 ? gfx::Color::white(c[0], c[1]) : gfx::Color::rgba(c[0], c[1], c[2], c[3]);
    return true;
  }
};

NS_DEFINE_CODABLE_CLASS_NAMED(FontAttribute, ns::Object, "UIFont")
NS_DEFINE_CODABLE_CLASS_NAMED(ColorAttribute, ns::Object, "UIColor")

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

NS_DEFINE_CODABLE_CLASS_NAMED(ParagraphStyle, ns::Object, "NSParagraphStyle")

const ParagraphStyle& ParagraphStyle::defaultParagraphStyle() {
  // A function-local static, built once on first call with every field at its default, and shared
  // by every caller.
  static const ParagraphStyle style;
  return style;
}

bool ParagraphStyle::isEqual(const ns::Object& other) const {
  auto* o = dynamic_cast<const ParagraphStyle*>(&other);
  // All eleven fields take part, so two styles differing only in one spacing are unequal.
  return o && o->alignment == alignment && o->firstLineHeadIndent == firstLineHeadIndent &&
         o->headIndent == headIndent && o->tailIndent == tailIndent && o->lineBreakMode == lineBreakMode &&
         o->minimumLineHeight == minimumLineHeight && o->maximumLineHeight == maximumLineHeight &&
         o->lineSpacing == lineSpacing && o->paragraphSpacing == paragraphSpacing &&
         o->paragraphSpacingBefore == paragraphSpacingBefore && o->lineHeightMultiple == lineHeightMultiple;
}

size_t ParagraphStyle::hash() const {
  // Uses only fields that isEqual also compares, so equal styles always hash alike. Styles that
  // differ in other fields may collide.
  return static_cast<size_t>(alignment) * 31 + static_cast<size_t>(lineBreakMode) * 7 +
         std::hash<double>()(lineSpacing + minimumLineHeight + headIndent);
}

void ParagraphStyle::encodeWithCoder(ns::KeyedArchiver& coder) const {
  coder.encodeInteger(static_cast<int64_t>(alignment), "NSAlignment");
  coder.encodeDouble(firstLineHeadIndent, "NSFirstLineHeadIndent");
  coder.encodeDouble(headIndent, "NSHeadIndent");
  coder.encodeDouble(tailIndent, "NSTailIndent");
  coder.encodeInteger(static_cast<int64_t>(lineBreakMode), "NSLineBreakMode");
  coder.encodeDouble(minimumLineHeight, "NSMinLineHeight");
  coder.encodeDouble(maximumLineHeight, "NSMaxLineHeight");
  coder.encodeDouble(lineSpacing, "NSLineSpacing");
  coder.encodeDouble(paragraphSpacing, "NSParagraphSpacing");
  coder.encodeDouble(paragraphSpacingBefore, "NSParagraphSpacingBefore");
  coder.encodeDouble(lineHeightMultiple, "NSLineHeightMultiple");
}

bool ParagraphStyle::initWithCoder(ns::KeyedUnarchiver& coder) {
  int64_t a = coder.decodeIntegerForKey("NSAlignment");
  int64_t m = coder.decodeIntegerForKey("NSLineBreakMode");
  // Unknown enumerators from another writer fall back to the defaults.
  alignment = a >= 0 && a <= 4 ? static_cast<TextAlignment>(a) : TextAlignment::Natural;
  lineBreakMode = m >= 0 && m <= 5 ? static_cast<LineBreakMode>(m) : LineBreakMode::WordWrap;
  firstLineHeadIndent = finiteOr(coder.decodeDoubleForKey("NSFirstLineHeadIndent"), 0);
  headIndent = finiteOr(coder.decodeDoubleForKey("NSHeadIndent"), 0);
  tailIndent = finiteOr(coder.decodeDoubleForKey("NSTailIndent"), 0);
  minimumLineHeight = finiteOr(coder.decodeDoubleForKey("NSMinLineHeight"), 0);
  maximumLineHeight = finiteOr(coder.decodeDoubleForKey("NSMaxLineHeight"), 0);
  lineSpacing = finiteOr(coder.decodeDoubleForKey("NSLineSpacing"), 0);
  paragraphSpacing = finiteOr(coder.decodeDoubleForKey("NSParagraphSpacing"), 0);
  paragraphSpacingBefore = finiteOr(coder.decodeDoubleForKey("NSParagraphSpacingBefore"), 0);
  lineHeightMultiple = finiteOr(coder.decodeDoubleForKey("NSLineHeightMultiple"), 0);
  // The fields above are set even when the coder has failed. The caller learns of it only from
  // this result.
  return !coder.failed();
}

ns::Value fontValue(const Font& font) { return ns::Value(std::make_shared<FontAttribute>(font)); }

std::optional<Font> fontFromValue(const ns::Value& value) {
  if (auto f = value.objectAs<FontAttribute>()) return f->font;
  return std::nullopt;
}

ns::Value colorValue(const gfx::Color& color) { return ns::Value(std::make_shared<ColorAttribute>(color)); }

std::optional<gfx::Color> colorFromValue(const ns::Value& value) {
  if (auto c = value.objectAs<ColorAttribute>()) return c->color;
  return std::nullopt;
}

ns::Value paragraphStyleValue(const ParagraphStyle& style) {
  return ns::Value(std::make_shared<ParagraphStyle>(style));
}

std::shared_ptr<const ParagraphStyle> paragraphStyleFromValue(const ns::Value& value) {
  // Null for a value that does not hold a paragraph style.
  return value.objectAs<ParagraphStyle>();
}

Font defaultTextFont() { return Font::fontWithName("Helvetica", 12); }

Font fontOf(const ns::Attributes& attributes) {
  if (const ns::Value* v = attributes.find(kFontAttributeName)) {
    // A font key holding something other than a font falls through to the default, as if absent.
    if (auto f = fontFromValue(*v)) return *f;
  }
  return defaultTextFont();
}

gfx::Color foregroundColorOf(const ns::Attributes& attributes) {
  // The first key in this order that holds a colour wins. A key holding another kind is skipped,
  // not treated as final.
  for (const char* key : {kForegroundColorAttributeName, kCTForegroundColorAttributeName, kTextAttributeTextColor}) {
    if (const ns::Value* v = attributes.find(key)) {
      if (auto c = colorFromValue(*v)) return *c;
    }
  }
  return gfx::Color::blackColor();
}

const ParagraphStyle& paragraphStyleOf(const ns::Attributes& attributes) {
  if (const ns::Value* v = attributes.find(kParagraphStyleAttributeName)) {
    if (auto* o = v->asObject()) {
      // The reference points into the object held by the attribute value. It stays valid only
      // while that value is alive.
      if (auto* style = dynamic_cast<const ParagraphStyle*>(o->get())) return *style;
    }
  }
  return ParagraphStyle::defaultParagraphStyle();
}

}  // namespace ui
