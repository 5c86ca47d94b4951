#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace varnok {

// Replaces each cell that is not 0 by what `encode` makes of its squared Euclidean distance to the
// nearest that is, in time linear in the cells. The first and last rows must be all 0, and there
// are fewer than 65,536 rows.
void DistanceTransform(std::span<uint8_t> cells, int width,
                       const std::function<uint8_t(double squared_distance)>& encode);

}  // namespace varnok
