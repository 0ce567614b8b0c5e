/*
 * Builds font values and derives their family and vertical metrics from the name. Names starting
 * with "Helvetica" use one set of em factors, and every other name uses the system set. Every
 * factory passes the size through saneSize.
 */
#include "platform/ui/font.h"

#include <cmath>

namespace ui {

namespace {
// NaN, infinity, zero and negative sizes all become 12.
double saneSize(double size) { return std::isfinite(size) && size > 0 ? size : 12; }

bool isHelvetica(const std::string& name) { return name.rfind("Helvetica", 0) == 0; }
}  // namespace

std::string Font::familyName() const {
  if (name_ == kSystemFontName || name_ == kBoldSystemFontName) return kSystemFontName;
  if (isHelvetica(name_)) return "Helvetica";
  // "Avenir-Heavy" gives "Avenir"; a name with no dash is returned whole.
  return name_.substr(0, name_.find('-'));
}

double Font::ascender() const { return (isHelvetica(name_) ? 0.77 : 0.95) * size_; }

double Font::descender() const { return (isHelvetica(name_) ? -0.23 : -0.25) * size_; }

double Font::leading() const { return isHelvetica(name_) ? 0.15 * size_ : 0; }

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
  // Weight is read from substrings, so "Helvetica-Bold" and any name containing "Medium" both
  // count as bold.
  f.bold_ = name.find("Bold") != std::string::npos || name.find("Medium") != std::string::npos;
  return f;
}

Font Font::fontWithSize(double size) const {
  Font f = *this;
  f.size_ = saneSize(size);
  return f;
}

}  // namespace ui
