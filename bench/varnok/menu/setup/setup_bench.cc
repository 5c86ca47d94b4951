// A setup step's frame against a bare ImGui frame of the same lettering and rectangles, what an
// idle step costs over many frames, and the file browser's listing and drawing of long folders.
#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <map>
#include <memory>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/menu/menu_bench.h"
#include "bench/support/ratio.h"
#include "tests/support/temp_dir.h"
#include "varnok/menu/setup/file_browser.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

using bench::ResidentKiB;
using bench::WarmMenu;

constexpr std::string_view kBareText = "VOICE CHAT · OPEN MIC OR PUSH TO TALK, SAID TWICE";

void SetupStep(benchmark::State& state) {
  WarmMenu menu(Page::kSetupVoice);
  for (auto _ : state) menu.ui.RunFrames();
}
BENCHMARK(SetupStep);

void BareFrame(benchmark::State& state) { bench::RunBareFrames(state, kBareText); }
BENCHMARK(BareFrame);

// The baseline is fair when it emits about as many vertices as the step.
double VerticesAgainstBare() { return bench::VerticesAgainstBare(Page::kSetupVoice, kBareText); }

double AllocationsPerIdleFrame() {
  WarmMenu menu(Page::kSetupVoice);
  const uint64_t before = bench::AllocationCount();
  menu.ui.RunFrames(100);
  return static_cast<double>(bench::AllocationCount() - before) / 100;
}

double GrowthOverTenThousandFrames() {
  WarmMenu menu(Page::kSetupSettings);
  menu.ui.RunFrames(1000);
  const size_t before = ResidentKiB();
  menu.ui.RunFrames(10000);
  return static_cast<double>(ResidentKiB()) - static_cast<double>(before);
}

// Each idle step leaves the settings file as it was.
double FilesWrittenByIdleSteps() {
  double written = 0;
  for (Page page : {Page::kSetupSettings, Page::kSetupPrompts, Page::kSetupVoice, Page::kSetupReady,
                    Page::kSoldierName, Page::kGameFiles}) {
    WarmMenu menu(page);
    const fs::path file = menu.menu->settings.file;
    const auto before = fs::last_write_time(file);
    menu.ui.RunFrames(200);
    written += fs::last_write_time(file) != before;
  }
  return written;
}

// A folder of that many files, made once for each size.
const fs::path& Folder(int64_t entries) {
  static std::map<int64_t, std::unique_ptr<test::TempDir>> folders;
  auto& folder = folders[entries];
  if (!folder) {
    folder = std::make_unique<test::TempDir>();
    for (int64_t i = 0; i < entries; ++i) folder->Write(fmt::format("Entry {:05}.bin", i), "x");
  }
  return folder->path();
}

void BrowseLoadFolder(benchmark::State& state) {
  const fs::path& folder = Folder(state.range(0));
  FileBrowser browser;
  for (auto _ : state) BrowseLoad(browser, folder);
}
BENCHMARK(BrowseLoadFolder)->Arg(4000);

// The least that a listing does: read each name and ask what it is.
void ReadDirAndStat(benchmark::State& state) {
  const std::string folder = Folder(state.range(0)).string();
  for (auto _ : state) {
    DIR* listing = opendir(folder.c_str());
    size_t files = 0;
    while (const dirent* entry = readdir(listing)) {
      struct stat status;
      files +=
          stat((folder + "/" + entry->d_name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
    }
    closedir(listing);
    benchmark::DoNotOptimize(files);
  }
}
BENCHMARK(ReadDirAndStat)->Arg(4000);

void BrowserFrame(benchmark::State& state) {
  WarmMenu menu(Page::kGameFiles);
  FileBrowser& browser = menu.menu->State<FileBrowser>();
  BrowseLoad(browser, Folder(state.range(0)));
  browser.browse_open = true;
  menu.ui.RunFrames(10);
  for (auto _ : state) menu.ui.RunFrames();
}
BENCHMARK(BrowserFrame)->Arg(10)->Arg(4000);

const bench::Ratio kRatios[] = {
    {"voice step frame against a bare ImGui frame of its lettering", "SetupStep", "BareFrame", 5},
    {"resident KiB gained by an idle settings step over 10,000 frames", GrowthOverTenThousandFrames,
     256},
    {"allocations in an idle voice step frame", AllocationsPerIdleFrame, 200},
    {"vertices of the voice step against the bare frame's", VerticesAgainstBare, 1.25},
    {"settings files written by 200 idle frames of each step", FilesWrittenByIdleSteps, 0},
    {"listing 4000 entries against a bare readdir and stat loop", "BrowseLoadFolder/4000",
     "ReadDirAndStat/4000", 2.5},
    {"browser frame of 4000 entries against one of 10", "BrowserFrame/4000", "BrowserFrame/10",
     1.2},
};

}  // namespace
}  // namespace varnok::menu
