#include "platform/ui/font.h"

#include <cmath>

namespace ui {

namespace {
double saneSize(double size) { return std::isfinite(size) && size > 0 ? size : 12; }
}  // namespace

Font Font::systemFontOfSize(double size) {
  Font f;
  f.size_ = saneSize(size);
  return f;
}

Font Font::boldSystemFontOfSize(double size) {
  Font f;
  f.name_ = kBoldSystemFontName;
  f.size_ = saneSize(size);
  f.bold_ = true;
  return f;
}

Font Font::fontWithName(const std::string& name, double size) {
  Font f;
  f.name_ = name;
  f.size_ = saneSize(size);
  f.bold_ = name.find("Bold") != std::string::npos || name.find("Medium") != std::string::npos;
  return f;
}

Font Font::fontWithSize(double size) const {
  Font f = *this;
  f.size_ = saneSize(size);
  return f;
}

}  // namespace ui
