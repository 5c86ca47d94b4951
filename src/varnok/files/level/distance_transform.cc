#include "varnok/files/level/distance_transform.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace varnok {
namespace {

// To the nearest 0 in the cell's own column.
std::vector<uint16_t> ColumnDistances(std::span<const uint8_t> cells, size_t width) {
  std::vector<uint16_t> distances(cells.size());
  for (size_t i = width; i < cells.size(); ++i) {
    distances[i] = cells[i] ? distances[i - width] + 1 : 0;
  }
  for (size_t i = cells.size() - width; i-- > 0;) {
    distances[i] = std::min<int>(distances[i], distances[i + width] + 1);
  }
  return distances;
}

// The squared distance from a place in a row to the nearest 0 of one column.
struct Parabola {
  double At(double x) const { return (x - column) * (x - column) + height; }
  // Where it falls below one of an earlier column.
  double Crossing(const Parabola& earlier) const {
    return (At(0) - earlier.At(0)) / (2 * (column - earlier.column));
  }

  double column;
  double height;
  // From where on it is the lowest.
  double start = -std::numeric_limits<double>::infinity();
};

// After Felzenszwalb and Huttenlocher.
void FindLowerEnvelope(std::span<const uint16_t> distances, std::vector<Parabola>& envelope) {
  envelope.clear();
  double column = 0;
  for (const double distance : distances) {
    Parabola next{column++, distance * distance};
    for (; !envelope.empty(); envelope.pop_back()) {
      next.start = next.Crossing(envelope.back());
      if (next.start > envelope.back().start) break;
    }
    envelope.push_back(next);
  }
}

}  // namespace

void DistanceTransform(std::span<uint8_t> cells, int width,
                       const std::function<uint8_t(double)>& encode) {
  const std::vector<uint16_t> distances = ColumnDistances(cells, width);
  std::vector<Parabola> envelope;
  for (size_t row = 0; row < cells.size(); row += width) {
    FindLowerEnvelope(std::span(distances).subspan(row, width), envelope);
    size_t lowest = 0;
    for (int x = 0; x < width; ++x) {
      while (lowest + 1 < envelope.size() && envelope[lowest + 1].start < x) ++lowest;
      if (cells[row + x]) cells[row + x] = encode(envelope[lowest].At(x));
    }
  }
}

}  // namespace varnok
