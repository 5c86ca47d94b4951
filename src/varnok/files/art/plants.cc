/*
 * Cuts single plants out of the game's textures and brings each to one square size, with its mean
 * colour and its proportions. CutPlants fills the list of kinds in a fixed order: two tufts of
 * grass, three plants of undergrowth, the leaves and two palm fronds. A later plant that cannot be
 * cut is replaced by a copy of the first tuft, so the places in the list do not shift. That is why
 * the grass comes first and why its failure ends the whole work.
 */
#include "varnok/files/art/plants.h"

#include "qor/logging/log.h"
#include "varnok/files/art/bilinear.h"

namespace varnok::art {
namespace {

using prismark::VegKind;

constexpr int kSide = 512;
constexpr int kSmallestPlant = 8;
constexpr uint8_t kLeastPlantAlpha = 65;
constexpr uint8_t kLeastSolidAlpha = 129;
constexpr float kColorWithoutSolidPixels = 0.4f;
// Two tufts and three plants of undergrowth. AddUndergrowth fills the list up to exactly this
// length.
constexpr size_t kGrassAndUndergrowthKinds = 5;

Picture Stretch(const Picture& picture, const PixelBox& box) {
  Picture stretched = Picture::Blank(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    // The taps stay inside the box, so nothing beyond it bleeds in: for a box from 100 to 356,
    // pixel 0 falls on 99.75 and is held at 100.
    const Tap row(y, kSide, box.top, box.bottom);
    for (int x = 0; x < kSide; ++x) {
      const Tap column(x, kSide, box.left, box.right);
      for (int channel = 0; channel < 4; ++channel) {
        stretched.At(x, y)[channel] = RoundToByte(
            SampleBilinear(column, row, [&](int u, int v) { return picture.At(u, v)[channel]; }));
      }
    }
  }
  return stretched;
}

std::array<float, 3> MeanColor(const Picture& plant) {
  double sums[3] = {}, count = 0;
  for (size_t i = 0; i < plant.pixels.size(); i += 4) {
    // Leaves out the clear and the half-clear pixels, whose colours would shift the mean.
    if (plant.pixels[i + Picture::kAlpha] < kLeastSolidAlpha) continue;
    for (int channel = 0; channel < 3; ++channel) sums[channel] += plant.pixels[i + channel];
    ++count;
  }
  const auto mean = [&](double sum) -> float {
    // Scaled to the range from 0 to 1; a plant without a single solid pixel gets a plain grey.
    return count > 0 ? sum / count / 255 : kColorWithoutSolidPixels;
  };
  return {mean(sums[0]), mean(sums[1]), mean(sums[2])};
}

PixelBox PlantBox(const Picture& picture, int first_column, int end_column) {
  return VisibleBox(picture, {first_column, 0, end_column, picture.height}, kLeastPlantAlpha);
}

std::optional<VegKind> CropPlant(const Picture& picture, int first_column, int end_column) {
  const PixelBox box = PlantBox(picture, first_column, end_column);
  if (box.width() < kSmallestPlant || box.height() < kSmallestPlant) return std::nullopt;
  Picture plant = Stretch(picture, box);
  // Has to be taken before the pixels are moved away in the next statement.
  const std::array<float, 3> color = MeanColor(plant);
  // Stretching to a square loses the proportions, so they are kept beside it: a box 100 wide and
  // 200 high gives 0.5.
  return VegKind{std::move(plant.pixels), color, static_cast<float>(box.width()) / box.height()};
}

bool AddGrass(const Picture& grass, std::vector<VegKind>& kinds) {
  if (grass.pixels.empty()) {
    QOR_LOG_WARN("VN game art: the grass texture could not be decoded");
    return false;
  }
  for (const int half : {0, 1}) {
    auto tuft = CropPlant(grass, half * grass.width / 2, (half + 1) * grass.width / 2);
    if (!tuft) {
      QOR_LOG_WARN("VN game art: the grass texture ({}x{}) has no picture in its half {}",
                   grass.width, grass.height, half);
      // One tuft may already be in the list by now, but CutPlants gives the list up.
      return false;
    }
    kinds.push_back(std::move(*tuft));
  }
  return true;
}

void AddUndergrowth(const Picture& set, std::vector<VegKind>& kinds) {
  int start = 0;
  for (int x = 0; x <= set.width && kinds.size() < kGrassAndUndergrowthKinds; ++x) {
    // A column without visible pixels ends a plant, and the position just past the last column
    // counts as one. With a plant in columns 3 to 40, column 41 triggers the cut from 3 up to 41.
    // Several empty columns in a row give a strip of no width, which CropPlant turns down.
    if (x < set.width && !PlantBox(set, x, x + 1).empty()) continue;
    if (auto plant = CropPlant(set, start, x)) kinds.push_back(std::move(*plant));
    start = x + 1;
  }
  while (kinds.size() < kGrassAndUndergrowthKinds) kinds.push_back(kinds[0]);
}

void AddWhole(const Picture& picture, std::vector<VegKind>& kinds) {
  kinds.push_back(CropPlant(picture, 0, picture.width).value_or(kinds[0]));
}

// A quarter turn anticlockwise.
Picture UprightFrond(const Picture& palm, int half) {
  // The palm texture holds two fronds lying one above the other, so half its height becomes the
  // width: 256x128 gives two fronds of 64x256.
  Picture frond = Picture::Blank(palm.height / 2, palm.width);
  for (int y = 0; y < frond.height; ++y) {
    for (int x = 0; x < frond.width; ++x) {
      // The top row comes from the palm's last column; for half 1 the reading starts at the middle
      // row.
      std::copy_n(palm.At(palm.width - 1 - y, half * frond.width + x), 4, frond.At(x, y));
    }
  }
  return frond;
}

}  // namespace

std::optional<prismark::PlantFile> CutPlants(const PlantTextures& textures) {
  prismark::PlantFile plants{.side = kSide};
  if (!AddGrass(textures.grass, plants.kinds)) return std::nullopt;
  AddUndergrowth(textures.undergrowth, plants.kinds);
  for (const Picture& leaves : textures.leaves) AddWhole(leaves, plants.kinds);
  for (const int half : {0, 1}) AddWhole(UprightFrond(textures.palm, half), plants.kinds);
  return plants;
}

}  // namespace varnok::art
