/*
 * Smooths rendered shapes with each antialiasing mode and measures how much nearer they come to a
 * finer rendering of the same shape. Choose sets the mode and has to come before Apply, which
 * uploads a picture, smooths it in place and reads it back; ErrorLeft turns the two pictures into
 * one ratio. Further tests cover the faintest edges seen, corners, full lists, reuse of textures
 * and the parsing of mode names.
 */
#include "prismark/post/antialiasing.h"

#include <map>

#include "tests/prismark/post/charts.h"
#include "tests/support/log_capture.h"

namespace prismark {
namespace {

using namespace test;
using Mode = Antialiasing::Mode;

// Odd, so that the last quads are partial.
constexpr uint32_t kWidth = 95, kHeight = 67;

class Smoothing : public GfxTest {
 protected:
  void Choose(std::string_view mode) {
    ASSERT_TRUE(antialiasing_.Initialize(device(), Antialiasing::ParseMode(mode)));
  }

  // In place, as the renderer does it. Gives the picture before and after.
  std::pair<Grey, Grey> Apply(const Grey& picture) {
    const auto scene = UploadGrey(*this, picture);
    // Read before the smoothing, which overwrites the scene.
    Grey before = ReadGrey(*this, scene);
    antialiasing_.Apply(context(), scene, scene->target_view());
    return {before, ReadGrey(*this, scene)};
  }

  // The share of the distance to the true coverage that is left.
  double ErrorLeft(const Shape& shape) {
    const Grey truth = Render(shape, kWidth, kHeight, 8);
    const auto [before, after] = Apply(Render(shape, kWidth, kHeight));
    EXPECT_EQ(ChangeInFlatAreas(before, after, 1), 0);
    // Distances of 10 before and 4 after give 0.4; 1 means no gain, and more means harm.
    return Distance(after, truth) / Distance(before, truth);
  }

  LogCapture log_;
  Antialiasing antialiasing_;
};

TEST_F(Smoothing, EveryModeComesNearerToTheTrueCoverageInItsOwnWay) {
  const std::map<std::string, Shape> shapes{{"disc", Disc(40, 33, 25)}, {"shallow", Edge(0.035f)},
                                            {"gentle", Edge(-0.2f)},    {"diagonal", Edge(0.92f)},
                                            {"falling", Edge(-1.08f)},  {"steep", Edge(7)}};
  std::map<std::string, std::map<std::string, double>> left;
  for (const char* mode : {"fxaa", "smaa_low", "smaa_medium", "smaa_high", "smaa_ultra", "cmaa"}) {
    Choose(mode);
    for (const auto& [name, shape] : shapes) {
      // Stores the ratio while checking it, for the comparisons between modes below.
      EXPECT_LT(left[mode][name] = ErrorLeft(shape), 0.97) << mode << " " << name;
    }
  }
  // Long searches, diagonals and Z shapes each show where they should.
  EXPECT_LT(left["smaa_high"]["shallow"], 0.7 * left["smaa_low"]["shallow"]);
  EXPECT_LT(left["smaa_high"]["diagonal"], 0.7 * left["smaa_medium"]["diagonal"]);
  EXPECT_LT(left["smaa_high"]["falling"], 0.7 * left["smaa_medium"]["falling"]);
  EXPECT_LT(left["cmaa"]["shallow"], 0.7 * left["fxaa"]["shallow"]);
  EXPECT_LT(left["cmaa"]["steep"], 0.6);
}

TEST_F(Smoothing, PresetsDifferInTheFaintestEdgeThatTheySee) {
  const std::tuple<const char*, float, float> cases[]{
      {"smaa_low", 0.14f, 0.16f},  {"smaa", 0.09f, 0.11f},   {"smaa_ultra", 0.04f, 0.06f},
      {"cmaa_low", 0.16f, 0.175f}, {"cmaa2", 0.07f, 0.085f}, {"cmaa_ultra", 0.05f, 0.06f}};
  for (const auto& [mode, unseen, seen] : cases) {
    Choose(mode);
    for (const float contrast : {unseen, seen}) {
      const auto [before, after] =
          Apply(Render([&](float x, float y) { return y > x * 0.7f ? contrast : 0; }, 16, 16));
      // Each pair brackets a preset's threshold: "smaa" must leave a step of 0.09 alone and change
      // one of 0.11.
      EXPECT_EQ(after != before, contrast == seen) << mode << " " << contrast;
    }
  }
  // An unknown name would fall back to SMAA with a warning, so this proves that the names were
  // recognised.
  EXPECT_FALSE(log_.Has("unknown"));
}

TEST_F(Smoothing, SmaaKeepsTrueCornersSharper) {
  const Grey square = Render([](float x, float y) { return x > 8 && y > 8 ? 1.0f : 0.0f; }, 20, 20);
  Choose("smaa_medium");
  // The square's edges lie between whole pixels, so the picture is its own truth and any change is
  // an error.
  const double rounded = Distance(Apply(square).second, square);
  Choose("smaa_high");
  EXPECT_LT(Distance(Apply(square).second, square), 0.3 * rounded);
}

TEST_F(Smoothing, CmaaChangesNothingAwayFromEdgesWhenItsListsOverflow) {
  Choose("cmaa");
  // Long Z shapes fill the groups' shared lists, and a chequer the candidates.
  const Shape stripes = [](float x, float y) {
    // Bands of three light and three dark rows that shift by one row every 24 pixels.
    return y > 16 && std::fmod(y + x / 24, 6.0f) < 3 ? kLight : kDark;
  };
  const Shape chequer = [](float x, float y) { return y > 16 && (int(x) + int(y)) % 2 ? 1.0f : 0; };
  // The stripes come again last, after pictures that fill the lists differently.
  for (const Shape& shape : {stripes, chequer, Disc(90, 90, 20), stripes}) {
    const auto [before, after] = Apply(Render(shape, 255, 160));
    EXPECT_EQ(ChangeInFlatAreas(before, after, 1), 0);
    EXPECT_GT(Distance(before, after), 0);
  }
}

TEST_F(Smoothing, TwoSizesKeepTheirTextures) {
  const auto apply = [&](uint32_t width, int times = 1) {
    const auto scene = MakeTarget(width, 4);
    for (int i = 0; i < times; ++i) antialiasing_.Apply(context(), scene, scene->target_view());
    return antialiasing_.TakeCounters().texture_sets_made;
  };
  Choose("off");
  EXPECT_EQ(apply(4), 0u);
  Choose("fxaa");
  std::vector<uint32_t> made;
  for (const uint32_t width : {4, 5, 4, 5, 4, 6, 4, 5}) made.push_back(apply(width));
  // Two sizes are kept. Width 6 replaces 5, the one used longer ago, so the last 5 is made again
  // while 4 is still there.
  EXPECT_EQ(made, (std::vector<uint32_t>{1, 1, 0, 0, 0, 1, 0, 1}));
  // So many frames at one size let the other's textures go, and width 4 has to be made anew.
  apply(5, 1200);
  EXPECT_EQ(apply(4), 1u);
}

TEST(AntialiasingModes, UnknownTextsGiveSmaaWithAWarning) {
  const LogCapture log;
  // Names match exactly: capitals and a trailing space are enough to miss.
  for (const char* text : {"SMAA", "", "fxaa "}) {
    EXPECT_EQ(Antialiasing::ParseMode(text), Mode::kSmaa);
    EXPECT_TRUE(log.Has(fmt::format("antialiasing \"{}\" unknown: SMAA", text)));
  }
}

}  // namespace
}  // namespace prismark
