/*
 * Turns a file of plant pictures into one array texture, a layer for each kind, with mip levels
 * whose alpha is corrected. Loading runs one way: parse the file, build each kind's chain of
 * levels, gather the chains in layer order, upload them. Within a chain, a level is halved from
 * the corrected one before it, then scaled in alpha towards the coverage of the full picture. A
 * step that fails gives an empty Plants.
 */
#include "prismark/scene/grass/plants.h"

#include <algorithm>
#include <numeric>

#include "prismark/scene/grass/flags.h"
#include "qor/base/file.h"
#include "qor/logging/log.h"

namespace prismark::grass {
namespace {

using Pixels = std::vector<uint8_t>;

constexpr uint32_t kSmallestSide = 4;
constexpr uint32_t kAlpha = 3;

// Tells from 256 counts what the coverage would be at a given scale, so that the trials of
// ScaleFor need not read the pixels again.
class AlphaHistogram {
 public:
  // Neighbouring texels mostly share their alpha; counting them into separate tallies keeps each
  // count from waiting for the one before.
  explicit AlphaHistogram(const Pixels& pixels) : texels_(pixels.size() / 4) {
    constexpr size_t kTallies = 4;
    std::array<std::array<uint32_t, 256>, kTallies> tallies{};
    size_t i = kAlpha;
    // The bound tests the last alpha of a batch: with 64 bytes, i takes 3, 19, 35 and 51, and 51 +
    // 12 = 63 still fits. Texels that do not fill a batch of four are left to the next loop.
    for (; i + 4 * (kTallies - 1) < pixels.size(); i += 4 * kTallies) {
      for (size_t t = 0; t < kTallies; ++t) ++tallies[t][pixels[i + 4 * t]];
    }
    for (; i < pixels.size(); i += 4) ++tallies[0][pixels[i]];
    for (size_t alpha = 0; alpha < counts_.size(); ++alpha) {
      for (const auto& tally : tallies) counts_[alpha] += tally[alpha];
    }
  }

  // The share of texels that are at least half opaque once their alpha is scaled.
  double Coverage(float scale = 1) const {
    uint32_t covered = 0;
    // At a scale of 1 this counts alphas from 128 up, as CoverageOf does; at 2, from 64 up. An
    // alpha of 0 cannot pass, which ends the loop.
    for (int alpha = 255; alpha * scale >= 127.5f; --alpha) covered += counts_[alpha];
    return static_cast<double>(covered) / texels_;
  }

  // Bisects, since coverage cannot fall as the scale grows. Twelve halvings narrow the range of 3
  // to 3 / 4096. `high` is a scale that reached the coverage, or still 4 when no trial did.
  float ScaleFor(double coverage) const {
    constexpr int kHalvings = 12;
    float low = 1, high = 4;
    for (int i = 0; i < kHalvings; ++i) {
      const float trial = std::midpoint(low, high);
      (Coverage(trial) < coverage ? low : high) = trial;
    }
    return high;
  }

 private:
  size_t texels_;
  std::array<uint32_t, 256> counts_{};
};

// Colours are weighted by their alpha, so that what is transparent does not bleed in.
Pixels Halve(const Pixels& from, uint32_t from_side) {
  const uint32_t side = from_side / 2;
  Pixels to(4 * side * side);
  uint8_t* out = to.data();
  for (uint32_t y = 0; y < side; ++y) {
    const uint8_t* upper = &from[8 * y * from_side];
    const uint8_t* lower = upper + 4 * from_side;
    for (uint32_t x = 0; x < side; ++x, upper += 8, lower += 8, out += 4) {
      const uint32_t a = upper[kAlpha], b = upper[4 + kAlpha], c = lower[kAlpha],
                     d = lower[4 + kAlpha];
      // One texel of red 200 and alpha 255 among three clear ones gives red 200 * 255 / 255 = 200
      // and alpha (255 + 2) / 4 = 64.
      const uint32_t weight = a + b + c + d;
      // Four clear texels would divide by zero; their output keeps the zeros it was made with.
      if (weight == 0) continue;
      for (uint32_t i = 0; i < kAlpha; ++i) {
        out[i] = (a * upper[i] + b * upper[4 + i] + c * lower[i] + d * lower[4 + i]) / weight;
      }
      out[kAlpha] = (weight + 2) / 4;
    }
  }
  return to;
}

// The share of texels that are at least half opaque.
double CoverageOf(const Pixels& pixels) {
  uint32_t covered = 0;
  for (size_t i = kAlpha; i < pixels.size(); i += 4) covered += pixels[i] >= 128;
  return static_cast<double>(covered) / (pixels.size() / 4);
}

void RestoreCoverage(Pixels& pixels, double coverage) {
  // Alpha is only ever raised: a level that covers enough stays as it is.
  if (CoverageOf(pixels) >= coverage) return;
  const AlphaHistogram histogram(pixels);
  const float scale = histogram.ScaleFor(coverage);
  for (size_t i = kAlpha; i < pixels.size(); i += 4)
    pixels[i] = std::min(pixels[i] * scale, 255.0f);
}

}  // namespace

std::vector<Pixels> MakePlantMips(Pixels pixels, uint32_t side) {
  const double coverage = CoverageOf(pixels);
  std::vector<Pixels> levels;
  levels.push_back(std::move(pixels));
  // A side of 16 gives levels of 16, 8 and 4; a side below 8 gives the picture alone.
  for (; side / 2 >= kSmallestSide; side /= 2) {
    levels.push_back(Halve(levels.back(), side));
    RestoreCoverage(levels.back(), coverage);
  }
  return levels;
}

Plants LoadPlants(gfx::RenderDevice* device) {
  const std::string path = FLAGS_native_grass_textures.Get();
  const auto bytes = path.empty() ? std::nullopt : qor::ReadFile(path);
  std::optional<PlantFile> file = bytes ? PlantFile::Parse(*bytes) : std::nullopt;
  if (!file) return {};

  Plants plants;
  std::vector<Pixels> levels;
  for (VegKind& kind : file->kinds) {
    plants.kinds[plants.count++] = {kind.color[0], kind.color[1], kind.color[2], kind.aspect};
    std::ranges::move(MakePlantMips(std::move(kind.pixels), file->side),
                      std::back_inserter(levels));
  }
  std::vector<gfx::TextureData> data;
  for (const Pixels& level : levels) data.push_back({level});
  // The kinds share one side, so their chains are equally long: 3 kinds of side 16 make 9 levels,
  // 3 for each layer.
  const uint32_t mips = levels.size() / plants.count;
  plants.texture = device->CreateTexture({.name = "Prismark grass plants",
                                          .type = gfx::TextureType::k2DArray,
                                          .width = file->side,
                                          .height = file->side,
                                          .depth_or_layers = plants.count,
                                          .mip_levels = mips,
                                          .format = gfx::Format::RGBA8_UNORM},
                                         data);
  // A fresh Plants, so that no count is left without its texture.
  if (!plants.texture) return {};
  QOR_LOG_INFO("[prismark] grass: {} plant pictures from the game ({} x {}, {} mips)", plants.count,
               file->side, file->side, mips);
  return plants;
}

}  // namespace prismark::grass
