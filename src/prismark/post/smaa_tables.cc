#include "prismark/post/smaa_tables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace prismark {
namespace {

constexpr uint32_t kFilledSide = 80;
constexpr uint32_t kStraightBlock = 16;
constexpr uint32_t kDiagonalBlock = 20;
// U shapes shorter than this are rounded off rather than cut by two straight lines.
constexpr double kRoundedLength = 32;

// The pixel's own share, then that of the one over the edge.
using Areas = std::array<double, 2>;

uint8_t ToByte(double share) { return static_cast<uint8_t>(std::lround(share * 255)); }

// Where the silhouette meets a line's end: half a pixel into the pixel's row (1) or the other (-1).
// An end that is crossed in both rows continues whatever slope the other end starts.
int EndSide(uint32_t pattern, uint32_t other_pattern) {
  const auto side = [](uint32_t crossings) { return crossings == 3 ? 1 : crossings == 1 ? -1 : 0; };
  return pattern == 4 ? -side(other_pattern) : side(pattern);
}

// Under a silhouette that falls from half a pixel at one end to nothing at the line's middle.
double AreaUnderSlope(double distance, double length) {
  const double middle = length / 2;
  const double from = std::min(distance, middle), to = std::min(distance + 1, middle);
  return (to - from) * 0.5 * (1 - (from + to) / length);
}

Areas StraightAreas(uint32_t first_pattern, uint32_t second_pattern, double to_first,
                    double to_second) {
  const double length = to_first + to_second + 1;
  const int first = EndSide(first_pattern, second_pattern);
  const int second = EndSide(second_pattern, first_pattern);
  Areas areas{};
  for (const auto& [side, distance] : {std::pair(first, to_first), std::pair(second, to_second)}) {
    if (side == 0) continue;
    double area = AreaUnderSlope(distance, length);
    if (first == second) {
      area = std::lerp(std::sqrt(area / 2), area, std::min(length / kRoundedLength, 1.0));
    }
    areas[side < 0] += area;
  }
  return areas;
}

// The silhouette runs between the centres of the stairs (0) and of the pixels over them (1), and
// drifts from one end's offset to the other's. It cuts a triangular corner off both.
Areas DiagonalAreas(uint32_t lower_pattern, uint32_t upper_pattern, double to_lower,
                    double to_upper) {
  constexpr std::array kEndOffsets{0.5, 1.0, 0.0, 0.5};
  const auto offset_at = [&](double position) {
    return std::lerp(kEndOffsets[lower_pattern], kEndOffsets[upper_pattern],
                     position / (to_lower + to_upper + 1));
  };
  const double own_leg = 1 - offset_at(to_lower + 0.25), other_leg = offset_at(to_lower + 0.75);
  return {own_leg * own_leg / 2, other_leg * other_leg / 2};
}

SmaaTable ComputeAreaTable() {
  SmaaTable table{2 * kFilledSide, 7 * kFilledSide};
  table.bytes.resize(2 * table.width * table.height);
  const auto store = [&table](uint32_t x, uint32_t y, const Areas& areas) {
    std::ranges::transform(areas, &table.bytes[2 * (y * table.width + x)], ToByte);
  };
  for (uint32_t y = 0; y < kFilledSide; ++y) {
    for (uint32_t x = 0; x < kFilledSide; ++x) {
      store(x, y,
            StraightAreas(x / kStraightBlock, y / kStraightBlock, std::pow(x % kStraightBlock, 2),
                          std::pow(y % kStraightBlock, 2)));
      store(kFilledSide + x, y,
            DiagonalAreas(x / kDiagonalBlock, y / kDiagonalBlock, x % kDiagonalBlock,
                          y % kDiagonalBlock));
    }
  }
  return table;
}

// The edges that add up to a filtered sample.
struct PairEdges {
  explicit PairEdges(uint32_t sample) {
    const auto take = [&sample](uint32_t weight) {
      const bool present = sample >= weight;
      if (present) sample -= weight;
      return present;
    };
    near = take(21);
    far = take(7);
    above_near = take(3);
    above_far = take(1);
  }

  bool near, far, above_near, above_far;
};

// A pixel's crossing edge is on its left, and so lies behind it when searching backwards.
uint32_t PixelsInLine(const PairEdges& line, const PairEdges& crossing, bool forwards) {
  const bool near_crossed = crossing.near || crossing.above_near;
  const bool far_crossed = crossing.far || crossing.above_far;
  if (!line.near || (forwards && near_crossed)) return 0;
  return line.far && !(forwards ? far_crossed : near_crossed) ? 2 : 1;
}

SmaaTable ComputeSearchTable() {
  SmaaTable table{64, 16};
  for (uint32_t y = 0; y < table.height; ++y) {
    for (uint32_t x = 0; x < table.width; ++x) {
      const uint32_t pixels = PixelsInLine(PairEdges(32 - y), PairEdges(x % 32), x >= 32);
      table.bytes.push_back(ToByte(pixels / 2.0));
    }
  }
  return table;
}

}  // namespace

const SmaaTable& SmaaAreaTable() {
  static const SmaaTable table = ComputeAreaTable();
  return table;
}

const SmaaTable& SmaaSearchTable() {
  static const SmaaTable table = ComputeSearchTable();
  return table;
}

}  // namespace prismark
