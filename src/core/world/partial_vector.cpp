// Points part of the way along a segment.
#include "world/partial_vector.h"

namespace tolvane {

namespace {

// Both overloads share one template that treats x and y alike. The fraction is not clamped: {3, 2}
// between x 0 and x 10 gives 15, past b. The denominator must not be zero.
template <typename Position>
Position Along(Position a, Position b, PartialFraction fraction) {
    const auto [n, d] = fraction;
    return {a.x + ((b.x - a.x) * n) / d, a.y + ((b.y - a.y) * n) / d};
}

}  // namespace

FloatGridPosition Partial_Vector(FloatGridPosition a, FloatGridPosition b, PartialFraction fraction) {
    return Along(a, b, fraction);
}

FloatSurfacePosition Partial_Vector(FloatSurfacePosition a, FloatSurfacePosition b, PartialFraction fraction) {
    return Along(a, b, fraction);
}

}  // namespace tolvane
