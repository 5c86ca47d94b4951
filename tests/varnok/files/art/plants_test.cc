// The plants cut out of vegetation textures painted with boxes of one colour each, so that every
// kind tells by its colour and shape where it was cut and how it was turned.
#include "varnok/files/art/plants.h"

#include <gmock/gmock.h>

#include <array>
#include <optional>

#include "tests/support/log_capture.h"

namespace prismark {

void PrintTo(const VegKind& kind, std::ostream* out) {
  *out << "colour " << testing::PrintToString(kind.color) << ", aspect " << kind.aspect << ", "
       << kind.pixels.size() / 4 << " pixels";
  if (kind.pixels.size() >= 4) {
    *out << ", the first "
         << testing::PrintToString(std::vector(kind.pixels.begin(), kind.pixels.begin() + 4));
  }
}

}  // namespace prismark

namespace varnok::art {
namespace {

using Rgba = std::array<uint8_t, 4>;

constexpr int kSide = 512;
constexpr Rgba kRed{200, 0, 0, 255}, kBlue{0, 0, 200, 255}, kGreen{0, 150, 0, 255},
    kYellow{200, 200, 0, 255}, kGrey{100, 100, 100, 255}, kWhite{255, 255, 255, 255},
    kCyan{0, 200, 200, 255}, kPurple{150, 0, 150, 255}, kBrown{120, 60, 0, 255},
    kOrange{250, 120, 0, 255}, kPink{250, 150, 200, 255};
// Too faint to count as the plant.
constexpr Rgba kHaze{255, 255, 255, 64};

Picture Clear(int width, int height) {
  Picture picture = Picture::Blank(width, height);
  std::ranges::fill(picture.pixels, 0);
  return picture;
}

void Paint(Picture& picture, const PixelBox& box, const Rgba& color) {
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) std::ranges::copy(color, picture.At(x, y));
  }
}

Picture Filled(const Rgba& color) {
  Picture picture = Clear(16, 16);
  Paint(picture, {2, 2, 14, 14}, color);
  return picture;
}

// Two tufts: 20 x 16 in the left half, 10 x 20 in the right.
Picture Grass() {
  Picture grass = Clear(64, 32);
  Paint(grass, {2, 4, 22, 20}, kRed);
  Paint(grass, {40, 2, 50, 22}, kBlue);
  Paint(grass, {0, 0, 1, 32}, kHaze);
  return grass;
}

Rgba Pixel(const prismark::VegKind& kind, int x, int y) {
  const uint8_t* pixel = &kind.pixels[4 * (static_cast<size_t>(y) * kSide + x)];
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// A plant of one colour fills its picture with it.
MATCHER_P2(IsPlant, color, aspect, "") {
  const prismark::VegKind& kind = arg;
  if (kind.pixels.size() != size_t{4} * kSide * kSide) return false;
  const std::array<float, 3> mean{color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f};
  return Pixel(kind, 0, 0) == color && Pixel(kind, 511, 511) == color &&
         Pixel(kind, 200, 300) == color &&
         testing::Value(kind.color, testing::Pointwise(testing::FloatNear(1e-6f), mean)) &&
         std::abs(kind.aspect - aspect) < 1e-6f;
}

std::optional<prismark::PlantFile> Cut(const PlantTextures& textures) {
  std::optional<prismark::PlantFile> plants = CutPlants(textures);
  if (plants) {
    EXPECT_EQ(plants->side, 512u);
  }
  return plants;
}

TEST(Plants, EveryKindIsCutFromItsTextureInTheFilesOrder) {
  PlantTextures textures{.grass = Grass(), .undergrowth = Clear(100, 24)};
  Paint(textures.undergrowth, {0, 0, 7, 24}, kGrey);  // too narrow
  Paint(textures.undergrowth, {10, 0, 18, 12}, kGreen);
  Paint(textures.undergrowth, {19, 4, 35, 12}, kYellow);
  Paint(textures.undergrowth, {40, 0, 48, 7}, kGrey);  // too low
  Paint(textures.undergrowth, {50, 0, 60, 24}, kWhite);
  Paint(textures.undergrowth, {70, 0, 80, 24}, kGrey);  // a fourth
  textures.leaves = {Filled(kCyan), Filled(kPurple), Picture(), Clear(16, 16), Filled(kBrown)};
  // A frond that grows to the right, its tip orange: a quarter turn anticlockwise stands it up.
  textures.palm = Clear(16, 33);
  Paint(textures.palm, {0, 0, 8, 8}, kPink);
  Paint(textures.palm, {8, 0, 12, 8}, kOrange);
  Paint(textures.palm, {0, 16, 16, 26}, kBrown);
  Paint(textures.palm, {0, 32, 16, 33}, kGrey);  // the odd row, which is not used

  const std::optional<prismark::PlantFile> plants = Cut(textures);
  ASSERT_TRUE(plants);
  const std::vector<prismark::VegKind>& kinds = plants->kinds;
  ASSERT_EQ(kinds.size(), 12u);
  EXPECT_THAT(kinds[0], IsPlant(kRed, 20 / 16.0f));
  EXPECT_THAT(kinds[1], IsPlant(kBlue, 10 / 20.0f));
  EXPECT_THAT(kinds[2], IsPlant(kGreen, 8 / 12.0f));
  EXPECT_THAT(kinds[3], IsPlant(kYellow, 16 / 8.0f));
  EXPECT_THAT(kinds[4], IsPlant(kWhite, 10 / 24.0f));
  EXPECT_THAT(kinds[5], IsPlant(kCyan, 1));
  EXPECT_THAT(kinds[6], IsPlant(kPurple, 1));
  EXPECT_THAT(kinds[7], IsPlant(kRed, 20 / 16.0f)) << "a missing texture";
  EXPECT_THAT(kinds[8], IsPlant(kRed, 20 / 16.0f)) << "a texture without a plant";
  EXPECT_THAT(kinds[9], IsPlant(kBrown, 1));
  // The top frond, 12 x 8, stands 8 x 12 with its tip up.
  const prismark::VegKind& frond = kinds[10];
  EXPECT_FLOAT_EQ(frond.aspect, 8 / 12.0f);
  EXPECT_EQ(Pixel(frond, 0, 0), kOrange);
  EXPECT_EQ(Pixel(frond, 511, 511), kPink);
  EXPECT_THAT(kinds[11], IsPlant(kBrown, 10 / 16.0f));
}

TEST(Plants, AStripAtTheRightEdgeIsCutAndTheGrassFillsWhatIsMissing) {
  PlantTextures textures{.grass = Grass(), .undergrowth = Clear(40, 16)};
  Paint(textures.undergrowth, {30, 0, 40, 16}, kGreen);
  const std::optional<prismark::PlantFile> plants = Cut(textures);
  ASSERT_TRUE(plants);
  ASSERT_EQ(plants->kinds.size(), 12u);
  EXPECT_THAT(plants->kinds[2], IsPlant(kGreen, 10 / 16.0f));
  for (const size_t kind : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u}) {
    EXPECT_THAT(plants->kinds[kind], IsPlant(kRed, 20 / 16.0f)) << "kind " << kind;
  }
}

TEST(Plants, WithoutBothTuftsOfGrassThereAreNoPlants) {
  const test::LogCapture log;
  EXPECT_FALSE(Cut({}));
  EXPECT_TRUE(log.Has("VN game art: the grass texture could not be decoded"));
  PlantTextures textures{.grass = Grass()};
  Paint(textures.grass, {32, 0, 64, 32}, {0, 0, 200, 64});
  EXPECT_FALSE(Cut(textures));
  EXPECT_TRUE(log.Has("VN game art: the grass texture (64x32) has no picture in its half 1"));
}

}  // namespace
}  // namespace varnok::art
