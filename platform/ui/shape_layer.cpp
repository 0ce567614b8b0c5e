/*
 * Registers ShapeLayer as a Layer subclass under the name CAShapeLayer.
 */
#include "platform/ui/shape_layer.h"

namespace ui {
NS_DEFINE_CLASS_NAMED(ShapeLayer, Layer, "CAShapeLayer")
}  // namespace ui
