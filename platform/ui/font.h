// ui::Font: a font as the headless kit models it: a name, a point size and a weight, with metrics
// that follow from the size (line height 1.2 em, ascender 0.95 em, descender -0.25 em), and the
// deterministic widths of text in it (see text_metrics.h).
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

  double lineHeight() const { return size_ * 1.2; }
  double ascender() const { return size_ * 0.95; }
  double descender() const { return -size_ * 0.25; }

  friend bool operator==(const Font&, const Font&) = default;

 private:
  std::string name_ = kSystemFontName;
  double size_ = 17;
  bool bold_ = false;
};

}  // namespace ui
