// gfx::ImageObject: a picture as an object with identity, so it can stand among the dynamic
// values of the system (parameter dictionaries that mix texts, data and pictures). Its class
// name is the platform's "UIImage". Immutable; any thread.
#pragma once

#include <memory>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/graphics/image.h"

namespace gfx {

class ImageObject : public ns::Object {
  NS_DECLARE_CLASS(ImageObject)
 public:
  ImageObject() = default;
  explicit ImageObject(ImagePtr image) : image_(std::move(image)) {}
  // The picture as a value; nil for no picture.
  static ns::Value value(ImagePtr image);

  const ImagePtr& image() const { return image_; }

 private:
  ImagePtr image_;
};

// The picture a value holds, or nullptr.
ImagePtr imageOf(const ns::Value& value);

}  // namespace gfx
