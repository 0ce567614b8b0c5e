// gfx::Image: a picture as views hold it: its size in points, its scale (pixels per point), the
// name it was loaded under, and the cap insets that make it stretchable.
//
// Immutable once made and shared by shared_ptr (ImagePtr); thread-safe to read. Pixel storage,
// decoding and drawing are added beside this by the image codecs and bitmap contexts.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/geometry.h"

namespace gfx {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

class Image {
 public:
  // A negative or non-finite size counts as zero; a scale of zero or less counts as 1.
  explicit Image(Size size, double scale = 1, std::string name = {});
  virtual ~Image() = default;

  Size size() const { return size_; }
  double scale() const { return scale_; }
  // The name it was loaded under ("" for made pictures); shown in view outlines.
  const std::string& name() const { return name_; }

  // Stretchable form: caps that keep their size, the middle stretches.
  EdgeInsets capInsets() const { return capInsets_; }
  bool isStretchable() const { return capInsets_ != EdgeInsets{}; }
  ImagePtr resizableImage(EdgeInsets capInsets) const;
  // The platform's left-cap and top-cap form: the right and bottom caps are what remains past
  // one stretchable point.
  ImagePtr stretchableImage(double leftCapWidth, double topCapHeight) const;

 protected:
  // Copies are made only by the stretchable forms (and by subclasses that carry pixels).
  Image(const Image&) = default;
  virtual ImagePtr copyWithCaps(EdgeInsets caps) const;

 private:
  Size size_;
  double scale_ = 1;
  std::string name_;
  EdgeInsets capInsets_;
};

}  // namespace gfx
