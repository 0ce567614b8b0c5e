// ui::AnimationValue: a value an animation moves between (a number, point, size, rectangle,
// colour or 3D transform), and the blend of two such values.
//
// Plain values; pure and thread-safe.
#pragma once

#include <variant>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/transform3d.h"

namespace ui {

// monostate: no value (an unknown key path, or a "from" left for the layer to fill in).
using AnimationValue =
    std::variant<std::monostate, double, gfx::Point, gfx::Size, gfx::Rect, gfx::Color, gfx::Transform3D>;

// from at t = 0, to at t = 1; t may leave 0..1 (springs overshoot). Values of different kinds
// do not blend: from until t reaches 1, then to.
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double t);

inline bool hasValue(const AnimationValue& v) { return !std::holds_alternative<std::monostate>(v); }

// The number a value holds, or fallback when it holds something else.
double numberOf(const AnimationValue& v, double fallback = 0);

}  // namespace ui
