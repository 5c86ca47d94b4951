// Once warm, the real program's frames make no Vulkan object, whichever draws them: the native
// renderer or the plug-in, each with the home page's menu over the title or the title alone, on
// the system's software driver and on the newer one. A layer counts what the process makes.
#include "tests/support/vulkan_objects/vulkan_objects.h"

#include <gmock/gmock.h>

#include "tests/support/newer_driver.h"
#include "tests/support/program/program.h"
#include "tests/support/title_window/title_window.h"
#include "varnok/app/info/version.h"

namespace {

using test::Driver;
using test::Program;
using test::VulkanObjectCounts;

struct Drawn {
  const char* name;
  // Lines of the title's options and of the player's settings.
  const char* options;
  const char* settings;
  bool through_the_menu;  // Started as a player starts it, to the home page with the title behind.
};

void PrintTo(const Drawn& drawn, std::ostream* out) { *out << drawn.name; }

// The island from one place with its clock running, so that each frame's constants differ and its
// draws do not: all that a frame could make, an earlier one has made. And the home page, as a
// player sees it first, with the title running behind it.
constexpr Drawn kDrawn[]{
    {"IslandOnTheNativeRenderer", "scene island\nclock 3\n", "cvar.prismark = true\n", false},
    {"IslandOnThePlugIn", "scene island\nclock 3\n", "cvar.prismark = false\n", false},
    {"HomePageOnTheNativeRenderer", "", "cvar.prismark = true\n", true},
    {"HomePageOnThePlugIn", "", "cvar.prismark = false\n", true},
};

// The title's frames before the program counts as warm, and in all: the plug-in presents pictures
// of its own while the title loads, so frames, not pictures, tell the warm-up's end.
constexpr int kWarmUpFrames = 100;
constexpr int kTitleFrames = 160;
constexpr int kFramesBetween = 10;
// Pictures after the warm-up, at least.
constexpr uint64_t kWarmPictures = 20;

constexpr char kReport[] = "sample: drew ";

// The fonts that the home page letters with. On a first start the menu prepares them from the
// game's atlases behind its first frames, and the page looks for each that it missed again a while
// later, so its lettering, and the atlas pictures that hold it, may come well after its first
// frame on a slow machine.
constexpr int kHomePageFonts = 3;

// How many of the menu's fonts the output says are ready.
int FontsReady(std::string_view output) {
  int ready = 0;
  for (size_t at = output.find("VN menu font "); at != std::string_view::npos;
       at = output.find("VN menu font ", at + 1)) {
    const std::string_view line = output.substr(at, output.find('\n', at) - at);
    if (line.find(": ready (") != std::string_view::npos) ++ready;
  }
  return ready;
}

// What the layer counted in a run, and the last picture of the warm-up.
struct Counted {
  std::vector<VulkanObjectCounts> pictures;
  uint64_t warm = 0;
};

class VulkanObjects : public testing::TestWithParam<std::tuple<Drawn, Driver>> {
 protected:
  // The program's run until the title has drawn its frames, with the layer counting.
  Counted Run(const Drawn& drawn, Driver driver) {
    // On the newer driver as a player's start finds its files: beside its own executable.
    std::vector<std::string> launcher;
    if (driver == Driver::kNewer) launcher = test::NewestLayerLauncher(driver);
    // The menu's title runs until the program is closed; the island ends after its last frame.
    installation_.Replace("game/sample.txt",
                          fmt::format("{}report_every {}\nframes {}\n", drawn.options,
                                      kFramesBetween, drawn.through_the_menu ? 0 : kTitleFrames));
    // As a start after the setup, with the news of this version read.
    installation_.Replace(
        "bin/user/varnok-settings.txt",
        fmt::format("launcher_setup = done\nplayer_name = Al\nplayer_name_chosen = 1\n"
                    "last_version = {}\ncvar.vsync = false\n{}{}",
                    varnok::VnVersion(), test::kPlainPicture, drawn.settings));
    std::vector<std::string> arguments{"--log_level=debug",
                                       "--user_data_root=" + installation_.user_dir().native(),
                                       "--game_data_root=" + (installation_ / "game").native()};
    if (!drawn.through_the_menu) arguments.push_back("--vn_launcher=false");
    const std::filesystem::path report = installation_ / "objects.txt";
    Program run(installation_, arguments, test::VulkanObjectCountsEnvironment(report), launcher);
    if (drawn.through_the_menu) {
      EXPECT_TRUE(test::WaitForHomePage(run)) << "the home page did not come";
      EXPECT_TRUE(run.WaitForOutput([](std::string_view output) {
        return FontsReady(output) >= kHomePageFonts;
      })) << "the home page's fonts did not come";
    }
    // Behind the menu the frames count from the home page's lettering, since it loads its
    // pictures and its fonts.
    const int reported = drawn.through_the_menu ? run.Count(kReport) : 0;
    Counted counted;
    // Report by report, since a frame under the counting layer may take seconds on a loaded
    // machine.
    EXPECT_TRUE(test::WaitForReports(run, kReport, reported + kWarmUpFrames / kFramesBetween))
        << "the title did not warm up";
    const std::vector<VulkanObjectCounts> warm = test::ReadVulkanObjectReport(report);
    if (!warm.empty()) counted.warm = warm.back().present;
    EXPECT_TRUE(test::WaitForReports(run, kReport, reported + kTitleFrames / kFramesBetween))
        << "the title did not draw its frames";
    if (drawn.through_the_menu) {
      EXPECT_EQ(run.Close(), 0);
    } else {
      EXPECT_EQ(run.Wait(), 0);
    }
    counted.pictures = test::ReadVulkanObjectReport(report);
    return counted;
  }

  const test::Installation installation_;
};

bool OnlyBuffersMade(const VulkanObjectCounts& before, const VulkanObjectCounts& after) {
  for (size_t kind = 0; kind < test::kVulkanObjectKindCount; ++kind) {
    const bool buffer = kind == test::kBuffers || kind == test::kMemoryAllocations;
    if (!buffer && after.made[kind] != before.made[kind]) return false;
  }
  return true;
}

TEST_P(VulkanObjects, WarmFramesMakeNone) {
  const auto& [drawn, driver] = GetParam();
  if (driver == Driver::kNewer && !test::HasTheNewerDriver()) {
    GTEST_SKIP() << "the newer software driver is not installed";
  }
  const Counted counted = Run(drawn, driver);
  ASSERT_GT(counted.warm, 0u) << "no picture was presented in the warm-up";
  ASSERT_GE(counted.pictures.size(), counted.warm + kWarmPictures) << "too few pictures";
  const VulkanObjectCounts& warm = counted.pictures[counted.warm - 1];
  // Made in the warm-up at all, so the layer saw the program's objects.
  EXPECT_GT(warm.made[test::kPipelines], 0u);
  EXPECT_GT(warm.made[test::kImageViews], 0u);
  // The first few pictures that made something, and how many did. An upload ring takes another
  // page when a frame draws more than any before it, as when a line of text appears on the page,
  // so the warm pictures may add a page or two in all: a buffer and its memory each. What a frame
  // makes anew in each frame, or a ring that gives its pages back and takes them again, adds more.
  constexpr int kShown = 5;
  constexpr uint64_t kRingPages = 2;
  std::string made;
  int making = 0, shown = 0;
  uint64_t ring_pages = 0;
  for (size_t at = counted.warm; at < counted.pictures.size(); ++at) {
    const VulkanObjectCounts &before = counted.pictures[at - 1], &after = counted.pictures[at];
    const std::string more = test::MadeBetween(before, after);
    if (more.empty()) continue;
    if (OnlyBuffersMade(before, after)) {
      ring_pages +=
          std::max(after.made[test::kBuffers] - before.made[test::kBuffers],
                   after.made[test::kMemoryAllocations] - before.made[test::kMemoryAllocations]);
    } else {
      ++making;
    }
    if (++shown <= kShown) made += fmt::format("picture {}: {}\n", after.present, more);
  }
  EXPECT_EQ(making, 0) << "pictures after the warm-up's last, " << warm.present
                       << ", made objects:\n"
                       << made;
  EXPECT_LE(ring_pages, kRingPages)
      << "pictures after the warm-up's last, " << warm.present << ", made buffers:\n"
      << made;
}

INSTANTIATE_TEST_SUITE_P(
    , VulkanObjects,
    testing::Combine(testing::ValuesIn(kDrawn), testing::Values(Driver::kSystem, Driver::kNewer)),
    [](const auto& info) {
      // Not "NewerDriver", which names the suites that CTest runs apart.
      return fmt::format("{}OnThe{}", std::get<0>(info.param).name,
                         std::get<1>(info.param) == Driver::kSystem ? "SystemsDriver" : "NewerOne");
    });

}  // namespace
