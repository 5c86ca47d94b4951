// The real program under the newest validation layer that setup installed, on the system's
// software driver and on the newer one: tours of the island with every effect and every setting
// that changes the renderers' pipelines on, on the native renderer and on the plug-in, and the home
// page with the title behind it. The layer reports no error but its own timeouts.
#include <gmock/gmock.h>

#include <chrono>

#include "tests/support/layer_messages.h"
#include "tests/support/newer_driver.h"
#include "tests/support/program/program.h"
#include "varnok/app/info/version.h"

namespace {

using test::Driver;
using test::Program;
using testing::HasSubstr;
using testing::IsEmpty;

struct Journey {
  const char* name;
  // Lines of the player's settings.
  std::string settings;
  // What the program logs when the settings took effect, so that the layer saw them at work.
  std::vector<std::string> engaged;
  // Started as a player starts it, to the home page with the title behind; else a tour.
  bool through_the_menu = false;
};

// Every effect of the native renderer at once, with `modes`: antialiasing, temporal upscaling and
// the spatial upscaler's filters are chosen at the start, so each takes a run of its own.
std::string EveryEffectWith(std::string_view modes, bool native = true) {
  return fmt::format(
      "cvar.prismark = {}\ncvar.native_ao_mode = 1\ncvar.native_gi_mode = 1\n"
      "cvar.native_grass = true\ncvar.native_grass_density = 0.7\ncvar.prismark_night = true\n"
      "cvar.prismark_motion_blur_objects = true\n{}",
      native, modes);
}

// The same settings of a player who has moved to the plug-in, with the plug-in's own `modes`.
std::string EveryEffectOnThePlugInWith(std::string_view modes) {
  return EveryEffectWith(modes, /*native=*/false);
}

// What every run of every effect logs once they have started and drawn.
std::vector<std::string> EngagedWith(std::vector<std::string> modes) {
  for (const char* effect :
       {"[prismark] ambient occlusion (GTAO, D132): on",
        "[prismark] global illumination (SSGI, D133): on",
        "[prismark] grass prototype: terrain draw", "[prismark] night: on the finished scene",
        "[prismark] motion blur: the view"}) {
    modes.emplace_back(effect);
  }
  return modes;
}

// Each antialiasing mode, temporal and spatial, each quality of motion blur, each of the spatial
// upscaler's filters and modes and a render scale, with every other effect on; the plug-in's tour
// with those settings and its own antialiasing, resolution scale and render-target path; and the
// home page as a player first sees it.
const Journey kJourneys[]{
    {"EveryEffectWithTemporalAntialiasing",
     EveryEffectWith("cvar.vn_temporal = taa\ncvar.prismark_motion_blur = high\n"),
     EngagedWith({"[prismark] antialiasing: TAA at the render resolution"})},
    {"EveryEffectWithSmaaAndNisAtQuality",
     EveryEffectWith("cvar.vn_post_aa = smaa_ultra\ncvar.prismark_motion_blur = medium\n"
                     "cvar.prismark_scaling = nis\ncvar.vn_upscaler_mode = quality\n"),
     EngagedWith({"VN upscaler: NVIDIA NIS at quality", "antialiasing (SMAA) applied"})},
    {"EveryEffectWithFxaaAndFsrAtPerformance",
     EveryEffectWith("cvar.vn_post_aa = fxaa\ncvar.prismark_motion_blur = low\n"
                     "cvar.prismark_scaling = fsr\ncvar.vn_upscaler_mode = performance\n"),
     EngagedWith({"VN upscaler: AMD FSR 1 at performance", "antialiasing (FXAA) applied"})},
    {"EveryEffectWithCmaaAndFsrAtBalanced",
     EveryEffectWith("cvar.vn_post_aa = cmaa_ultra\ncvar.prismark_motion_blur = high\n"
                     "cvar.prismark_scaling = fsr\ncvar.vn_upscaler_mode = balanced\n"),
     EngagedWith({"VN upscaler: AMD FSR 1 at balanced", "antialiasing (CMAA"})},
    {"EveryEffectWithSmaaLowAndNisAtNative",
     EveryEffectWith("cvar.vn_post_aa = smaa_low\ncvar.prismark_motion_blur = medium\n"
                     "cvar.prismark_scaling = nis\ncvar.vn_upscaler_mode = native\n"),
     EngagedWith({"VN upscaler: NVIDIA NIS at native", "antialiasing (SMAA) applied"})},
    {"EveryEffectWithSmaaMediumDrawnAtThreeQuarters",
     EveryEffectWith("cvar.vn_post_aa = smaa_medium\ncvar.prismark_motion_blur = low\n"
                     "cvar.prismark_scaling = bilinear\ncvar.vn_render_scale = 75\n"),
     EngagedWith({"VN upscaler: Off, the game drawn at 75%", "antialiasing (SMAA) applied"})},
    // The plug-in's antialiasing runs as it presents, and interlock where the driver has it.
    {"TourOnThePlugInWithFxaaAtTwiceTheResolution",
     EveryEffectOnThePlugInWith("cvar.swap_post_effect = fxaa\ncvar.resolution_scale = 2\n"),
     {"src_size=2560x1440 src_unscaled=1280x720"}},
    {"TourOnThePlugInWithExtremeFxaaAndInterlock",
     EveryEffectOnThePlugInWith(
         "cvar.swap_post_effect = fxaa_extreme\ncvar.render_target_path_vulkan = fsi\n"),
     {}},
    // The run waits for the home page in either of its names: as the main menu where the title
    // reaches its main menu behind the shaders' page of this first start.
    {"HomePageWithTheTitleBehind", "", {}, true},
};

// The island's tour: it turns, goes backwards and cuts, so that every motion blurs.
constexpr int kTourFrames = 90;
constexpr int kFramesBetween = 10;

// Report by report, since a frame under the layer may take seconds on a loaded machine.
bool AwaitTheTour(const Program& program) {
  return test::WaitForReports(program, "sample: drew ", kTourFrames / kFramesBetween) &&
         program.WaitFor(fmt::format("sample: drew {} frames", kTourFrames));
}

class Validated : public testing::TestWithParam<std::tuple<Journey, Driver>> {
 protected:
  // The program's run to its end, or to its close once the home page has drawn a while.
  std::string RunToTheEnd(const Journey& run, Driver driver) {
    installation_.Replace("game/sample.txt",
                          run.through_the_menu
                              ? fmt::format("report_every {}\n", kFramesBetween)
                              : fmt::format("scene island\ntour\nreport_every {}\nframes {}\n",
                                            kFramesBetween, kTourFrames));
    // As a start after the setup, with the news of this version read.
    installation_.Replace(
        "bin/user/varnok-settings.txt",
        fmt::format("launcher_setup = done\nplayer_name = Al\nplayer_name_chosen = 1\n"
                    "last_version = {}\ncvar.vsync = false\n{}",
                    varnok::VnVersion(), run.settings));
    std::vector<std::string> arguments{"--log_level=debug"};
    if (!run.through_the_menu) arguments.push_back("--vn_launcher=false");
    Program program(installation_, arguments, {"VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation"},
                    test::NewestLayerLauncher(driver));
    if (run.through_the_menu) {
      EXPECT_TRUE(test::WaitForHomePage(program)) << "the home page did not come";
      const int earlier = program.Count("sample: drew ");
      EXPECT_TRUE(test::WaitForReports(program, "sample: drew ", earlier + 3))
          << "the title did not draw";
      EXPECT_EQ(program.Close(), 0);
    } else {
      EXPECT_TRUE(AwaitTheTour(program)) << "the tour did not end";
      EXPECT_EQ(program.Wait(), 0);
    }
    return program.output();
  }

  const test::Installation installation_;
  const test::CaseLimit case_limit_{std::chrono::seconds(1680)};
};

TEST_P(Validated, TheLayerReportsNoError) {
  const auto& [run, driver] = GetParam();
  if (driver == Driver::kNewer && !test::HasTheNewerDriver()) {
    GTEST_SKIP() << "the newer software driver is not installed";
  }
  const std::string output = RunToTheEnd(run, driver);
  EXPECT_THAT(test::FailingLayerMessages(test::LayerMessagesIn(output)), IsEmpty());
  for (const std::string& engaged : run.engaged) EXPECT_THAT(output, HasSubstr(engaged));
}

INSTANTIATE_TEST_SUITE_P(, Validated,
                         testing::Combine(testing::ValuesIn(kJourneys),
                                          testing::Values(Driver::kSystem, Driver::kNewer)),
                         [](const auto& info) {
                           const Driver driver = std::get<1>(info.param);
                           // Not "NewerDriver": the tests' registration runs cases of that name
                           // apart.
                           return fmt::format(
                               "{}On{}", std::get<0>(info.param).name,
                               driver == Driver::kSystem ? "TheSystemsDriver" : "TheLaterDriver");
                         });

}  // namespace
