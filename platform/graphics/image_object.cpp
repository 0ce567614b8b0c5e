/*
 * Wraps an image as an ImageObject value and unwraps it; no image gives a nil value, and a
 * non-image value gives nullptr.
 */
#include "platform/graphics/image_object.h"

namespace gfx {

NS_DEFINE_CLASS_NAMED(ImageObject, ns::Object, "UIImage")

ns::Value ImageObject::value(ImagePtr image) {
  if (!image) return ns::Value();
  return ns::Value(std::make_shared<ImageObject>(std::move(image)));
}

ImagePtr imageOf(const ns::Value& value) {
  auto object = value.objectAs<ImageObject>();
  return object ? object->image() : nullptr;
}

}  // namespace gfx
