// The sample title's frames, all the way from the guest's code to the window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/title_window/title_window.h"

namespace {

using test::Picture;
using test::Renderer;
using test::TitleWindow;
using testing::HasSubstr;
using testing::Not;

struct Probe {
  uint32_t x, y;
  uint32_t color;
};

// One line for each probe that the picture does not match.
std::string Mismatches(const Picture& picture, std::span<const Probe> probes, int tolerance) {
  std::string lines;
  for (const auto& [x, y, color] : probes) {
    if (test::IsNear(picture.At(x, y), color, tolerance)) continue;
    lines += fmt::format("({}, {}) is {:06X}, not {:06X}\n", x, y, picture.At(x, y), color);
  }
  return lines;
}

Picture ExpectPicture(TitleWindow& run, std::string_view name, std::span<const Probe> probes,
                      int tolerance) {
  const Picture picture = run.WaitForPicture(
      name, [&](const Picture& shown) { return Mismatches(shown, probes, tolerance).empty(); });
  EXPECT_EQ(Mismatches(picture, probes, tolerance), "");
  EXPECT_THAT(run.program().output(), Not(HasSubstr("[error]")));
  return picture;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00,
                   kMagenta = 0xFF00FF, kCyan = 0x00FFFF, kBackdrop = 0x333333;

struct Trial {
  const char* name;
  // The colour in the middle of each cell of the 8 x 4 that shows something.
  std::map<uint32_t, uint32_t> cells;
  std::vector<Probe> probes;
  const char* report = "";
  // The native renderer skips its draws.
  bool needs_plugin = false;
};

const Trial kTrials[] = {
    {"primitives",
     {{0, kRed},
      {1, kGreen},
      {2, kBlue},
      {3, kYellow},
      {5, kYellow},
      {6, kMagenta},
      {8, kGreen},
      {10, kCyan},
      {11, kMagenta},
      {12, kYellow}},
     // The rectangle's fourth corner, and both sides of the point's edge.
     {{460, 158, kBlue}, {1088, 90, kMagenta}, {1092, 90, kBackdrop}}},
    {"shaders",
     {{0, kRed}, {1, kYellow}, {4, 0x8F2000}, {5, kBlue}, {6, kYellow}},
     // The bars around the holes.
     {{350, 90, kGreen}, {510, 90, kGreen}}},
    {"textures",
     {{0, kRed},
      {1, kGreen},
      {2, kBlue},
      {3, kYellow},
      {4, kMagenta},
      {5, kBlue},
      {8, kGreen},
      {9, kCyan},
      {16, 0x404040},
      {17, 0x808080},
      {18, 0x101010},
      {19, 0x808080},
      {20, 0x400040}}},
    {.name = "emulator", .cells = {{0, kMagenta}, {1, kCyan}}, .needs_plugin = true},
    {"recorded", {{0, kRed}, {1, kGreen}, {2, kBlue}}},
    {"tiled", {{0, kRed}, {17, kGreen}, {26, kBlue}}, {{240, 380, kGreen}, {240, 376, kBackdrop}}},
    {"queries", {{0, kGreen}}, {{79, 90, kRed}}, "query counted 9216 samples"},
    {"resolves", {{0, kRed}, {1, kGreen}, {2, kYellow}, {3, kBlue}, {4, kCyan}, {5, kMagenta}}},
    {"aliases", {{0, kRed}, {1, kGreen}, {2, kBlue}, {3, kYellow}}},
};

class SampleTrial : public testing::TestWithParam<std::tuple<Renderer, Trial>> {};

TEST_P(SampleTrial, ShowsItsCells) {
  const auto& [renderer, trial] = GetParam();
  const bool drawn = renderer == Renderer::kPlugin || !trial.needs_plugin;
  std::vector<Probe> probes = trial.probes;
  for (uint32_t cell = 0; cell < 32; ++cell) {
    const uint32_t color = drawn && trial.cells.contains(cell) ? trial.cells.at(cell) : kBackdrop;
    probes.push_back({cell % 8 * 160 + 80, cell / 8 * 180 + 90, color});
  }
  // Anisotropic filtering would choose other mips.
  TitleWindow run(renderer, fmt::format("scene {}", trial.name), "cvar.anisotropic_override = 0");
  ExpectPicture(run, trial.name, probes, /*tolerance=*/2);
  EXPECT_TRUE(run.program().WaitFor(trial.report));
}

auto TrialsOf(Renderer renderer) {
  return testing::Combine(testing::Values(renderer), testing::ValuesIn(kTrials));
}
const auto kTrialName = [](const auto& info) { return std::get<Trial>(info.param).name; };

INSTANTIATE_TEST_SUITE_P(Plugin, SampleTrial, TrialsOf(Renderer::kPlugin), kTrialName);
INSTANTIATE_TEST_SUITE_P(Native, SampleTrial, TrialsOf(Renderer::kNative), kTrialName);

TEST(SampleTitle, ShowsTheSameIslandInEveryRun) {
  constexpr Probe kProbes[] = {
      {900, 90, 0x4682DF},    // The sky.
      {1000, 232, 0xE5E7ED},  // A cloud.
      {1250, 380, 0x4D89BE},  // The sea.
      {560, 640, 0x67943F},   // The meadow.
      {600, 506, 0xAD8653},   // The road.
      {420, 325, 0x3A87E8},   // The flag.
      {228, 402, 0xE1DAC9},   // A wall.
      {880, 690, 0x8C4F26},   // The weapon.
      {1150, 671, 0x91E468},  // The health bar.
      {44, 542, 0x175A96},    // The minimap's sea.
  };
  const auto draw = [&] {
    // No draw may be left out while its pipeline is made.
    TitleWindow run(Renderer::kPlugin, "scene island\nclock 3",
                    "cvar.async_shader_compilation = false");
    return ExpectPicture(run, "island", kProbes, /*tolerance=*/16);
  };
  EXPECT_TRUE(draw() == draw());
}

TEST(SampleTitle, EndsAfterItsFramesEvenWithoutItsScene) {
  const test::Installation installation;
  // More frames than there are command segments.
  installation.Replace("game/sample.txt", "scene island\r\nframes 20\r\n");
  installation.Replace("game/scene.bin", "");
  test::Program program(installation, {"--vn_launcher=false", "--log_level=debug"});
  EXPECT_TRUE(program.WaitFor("sample: drew 20 frames"));
  EXPECT_TRUE(program.WaitFor("Execution complete"));
  EXPECT_THAT(program.output(), HasSubstr("sample: cannot read scene.bin"));
}

}  // namespace
