// Points part of the way along a segment.
#pragma once

#include <utility>

#include "base/game_types.h"

namespace tolvane {

// numerator / denominator of the way from a to b.
using PartialFraction = std::pair<double, double>;

// The point `fraction` of the way from a to b: a + ((b - a) * numerator) / denominator on
// each axis, multiplying before dividing. Numerator 0 gives a; numerator = denominator gives b.
FloatGridPosition Partial_Vector(FloatGridPosition a, FloatGridPosition b, PartialFraction fraction);
// The same in pixel coordinates, for drawing.
FloatSurfacePosition Partial_Vector(FloatSurfacePosition a, FloatSurfacePosition b, PartialFraction fraction);

}  // namespace tolvane
