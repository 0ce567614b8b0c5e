// ui::Font: a font as the headless kit models it: a name, a point size and a weight, with
// vertical metrics that follow from its family and size, and the deterministic widths of text in
// it (see text_metrics.h).
//
// The families and their metrics, in em (multiply by the point size):
//
//   family      names                                 ascender  descender  leading  line height
//   System      "System", "System-Bold"                 0.95      -0.25      0         1.2
//   Helvetica   "Helvetica", "Helvetica-Bold", ...      0.77      -0.23      0.15      1.15
//   (any other name measures as the System family)
//
// For every family the underline sits at -0.1 em (below the baseline) and is 0.05 em thick; the
// cap height is 0.7 em and the x-height 0.5 em. Line height = ascender - descender + leading.
//
// A plain value; pure and thread-safe.
#pragma once

#include <string>

namespace ui {

class Font {
 public:
  static constexpr const char* kSystemFontName = "System";
  static constexpr const char* kBoldSystemFontName = "System-Bold";

  // The system font of 17 points.
  Font() = default;
  static Font systemFontOfSize(double size);
  static Font boldSystemFontOfSize(double size);
  // A named font; its name says whether it is bold ("Bold" or "Medium" in it). A size of zero or
  // less (or not a number) gives 12, as the platform's font lookup does.
  static Font fontWithName(const std::string& name, double size);

  const std::string& fontName() const { return name_; }
  double pointSize() const { return size_; }
  bool isBold() const { return bold_; }
  Font fontWithSize(double size) const;

  // "System", "Helvetica", or the name up to its first "-".
  std::string familyName() const;

  double ascender() const;
  // Negative: below the baseline.
  double descender() const;
  double leading() const;
  double lineHeight() const { return ascender() - descender() + leading(); }
  // Negative: below the baseline.
  double underlinePosition() const { return -0.1 * size_; }
  double underlineThickness() const { return 0.05 * size_; }
  double capHeight() const { return 0.7 * size_; }
  double xHeight() const { return 0.5 * size_; }

  friend bool operator==(const Font&, const Font&) = default;

 private:
  std::string name_ = kSystemFontName;
  double size_ = 17;
  bool bold_ = false;
};

}  // namespace ui
