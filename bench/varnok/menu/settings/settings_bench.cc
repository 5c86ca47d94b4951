// The settings page's frame against a bare ImGui frame of the same lettering and rectangles, the
// rows that each frame builds against drawing them and what building them allocates, what an idle
// page writes, and the pack's copy against a bare loop of reads and writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/menu/menu_bench.h"
#include "bench/support/ratio.h"
#include "tests/support/temp_dir.h"
#include "varnok/app/info/folders.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/body/body.h"
#include "varnok/menu/settings/hd_import.h"
#include "varnok/menu/settings/tabs/tabs.h"
#include "varnok/menu/widgets/fonts.h"

namespace varnok::menu {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBindings = 6;
// The rows panel, where the rows begin without a sub-page's title.
const Rect kRowsPanel{{288, 173}, {907, 640}};

struct SettingsPage : bench::WarmMenu {
  explicit SettingsPage(int tab, ControlsSubPage sub_page = kNoSubPage)
      : WarmMenu(Page::kSettings) {
    ShowSettingsRows(*menu, tab, sub_page);
    ui.RunFrames(3);
  }
};

ControlsSubPage SubPageOf(int tab) { return tab == kBindings ? kSubPageBindings : kNoSubPage; }
int TabOf(int tab) { return tab == kBindings ? kTabControls : tab; }

// Only the drawing of the rows that show, timed inside a frame of the page's own menu.
void DrawVisibleRows(benchmark::State& state) {
  SettingsPage page(TabOf(state.range(0)), SubPageOf(state.range(0)));
  GameMenu& menu = *page.menu;
  const SettingRows rows = RowsOf(menu, TabOf(state.range(0)));
  double seconds = 0;
  const test::FunctionDialog dialog(&page.ui.drawer(), [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##rows", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs);
    Frame frame{menu,
                ImGui::GetWindowDrawList(),
                ImGui::GetIO(),
                Stage(ImGui::GetIO().DisplaySize),
                {},
                ImGui::GetTime()};
    const auto start = Clock::now();
    const std::vector<PlacedRow> placed = PlaceRows(rows, kRowsPanel, 1);
    for (size_t index = 0; index < placed.size(); ++index) {
      if (placed[index].box.min.y < kRowsPanel.max.y) DrawRow(frame, placed[index], index == 0);
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ImGui::End();
  });
  menu.open = false;
  for (auto _ : state) {
    page.ui.RunFrames();
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(DrawVisibleRows)->Arg(kTabControls)->Arg(kBindings)->Arg(kTabGraphics)->UseManualTime();

void BuildRowsTimed(benchmark::State& state) {
  SettingsPage page(TabOf(state.range(0)), SubPageOf(state.range(0)));
  for (auto _ : state) {
    const auto start = Clock::now();
    SettingRows rows = RowsOf(*page.menu, TabOf(state.range(0)));
    benchmark::DoNotOptimize(rows.data());
    // As the page's frame does once it is done with them.
    RecycleRows(*page.menu, std::move(rows));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BuildRowsTimed)->Arg(kTabControls)->Arg(kBindings)->Arg(kTabGraphics)->UseManualTime();

void SettingsFrame(benchmark::State& state) {
  SettingsPage page(kTabDisplay);
  for (auto _ : state) page.ui.RunFrames();
}
BENCHMARK(SettingsFrame);

// What the display tab shows, as plain ImGui calls: a rectangle and two texts for each row, the six
// tabs, the panels and the help.
void BareSettingsFrame(benchmark::State& state) {
  std::vector<std::string> texts;
  {
    SettingsPage page(kTabDisplay);
    for (const SettingRow& row : RowsOf(*page.menu, kTabDisplay)) {
      texts.push_back(row.label);
      texts.push_back(row.ValueText());
      texts.push_back(row.help);
    }
  }
  for (std::string_view tab : settings_page::kTabNames) texts.emplace_back(tab);
  test::DialogHarness ui(1280, 720, [](ImFontAtlas* atlas) { LoadMenuFonts(atlas); });
  const test::FunctionDialog dialog(&ui.drawer(), [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##bare", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (size_t i = 0; i < texts.size(); ++i) {
      const float y = 170 + 14.0f * (i % 33);
      draw->AddRectFilled({288, y}, {907, y + 33}, 0xcc0b0f0d);
      draw->AddText({300, y}, 0xffd3eaf1, texts[i].c_str());
    }
    ImGui::End();
  });
  for (auto _ : state) ui.RunFrames();
}
BENCHMARK(BareSettingsFrame);

// The settings file's modification time, to the nanosecond.
int64_t ModifiedAt(const std::filesystem::path& file) {
  struct stat status {};
  stat(file.c_str(), &status);
  return status.st_mtim.tv_sec * 1'000'000'000 + status.st_mtim.tv_nsec;
}

// Every frame that finds the file changed counts as a write.
int WritesOver(SettingsPage& page, int frames) {
  const std::filesystem::path file = page.user_dir / kSettingsFileName;
  int writes = 0;
  for (int frame = 0; frame < frames; ++frame) {
    const int64_t before = ModifiedAt(file);
    page.ui.RunFrames();
    writes += ModifiedAt(file) != before;
  }
  return writes;
}

double WritesOfIdleFrames() {
  int writes = 0;
  for (int tab = 0; tab < SettingsView::kTabCount; ++tab) {
    SettingsPage page(tab);
    writes += WritesOver(page, 50);
  }
  return writes;
}

// The mouse holds the brightness slider's knob still.
double WritesOfAHeldSlider() {
  SettingsPage page(kTabDisplay);
  const SettingRows rows = RowsOf(*page.menu, kTabDisplay);
  const std::vector<PlacedRow> placed = PlaceRows(rows, kRowsPanel, 1);
  const auto brightness = std::ranges::find(rows, "Brightness", &SettingRow::label) - rows.begin();
  const Rect track = *placed[brightness].SliderTrack();
  page.ui.MoveMouse(track.min.x + track.width() * 0.8f, track.min.y);
  page.ui.SetDown(qor::ui::VirtualKey::kMouseLeft, true);
  page.ui.RunFrames(2);
  return WritesOver(page, 100);
}

struct PackFiles {
  PackFiles() {
    std::string bytes(256 << 20, 'x');
    bytes.replace(0, 4, "VNHD");
    source = dir.Write("pack.vnhd", bytes);
  }
  test::TempDir dir;
  std::filesystem::path source;
  std::filesystem::path destination = dir / "hd" / "varnok-hd.vnhd";
};

PackFiles& Pack() {
  static PackFiles files;
  return files;
}

void CopyPack(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    CopyHdPack(Pack().source, Pack().destination, [](int) {});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(CopyPack)->UseManualTime()->Iterations(5);

// The same bytes through one 8 MiB buffer, with the sync and the rename that make the copy safe.
void BareCopy(benchmark::State& state) {
  const auto buffer = std::make_unique<char[]>(8 << 20);
  const std::string temporary = Pack().destination.string() + ".bare";
  for (auto _ : state) {
    const auto start = Clock::now();
    const int in = open(Pack().source.c_str(), O_RDONLY);
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (ssize_t got; (got = read(in, buffer.get(), 8 << 20)) > 0;) {
      benchmark::DoNotOptimize(write(out, buffer.get(), got));
    }
    fsync(out);
    close(out);
    close(in);
    rename(temporary.c_str(), Pack().destination.c_str());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BareCopy)->UseManualTime()->Iterations(5);

// The most that the resident memory grows by while 256 MiB are copied.
double CopyGrowthKiB() {
  const size_t before = bench::ResidentKiB();
  size_t most = before;
  CopyHdPack(Pack().source, Pack().destination,
             [&](int) { most = std::max(most, bench::ResidentKiB()); });
  return static_cast<double>(most - before);
}

// What building the graphics tab's rows allocates, as each frame does, with a spatial upscaler,
// whose mode row tells what each mode draws in this window.
double AllocationsOfGraphicsRows() {
  SettingsPage page(kTabGraphics);
  page.menu->SetCvar("prismark_scaling", "fsr");
  page.ui.RunFrames(3);
  constexpr int kBuilds = 100;
  const uint64_t before = bench::AllocationCount();
  for (int build = 0; build < kBuilds; ++build) {
    RecycleRows(*page.menu, RowsOf(*page.menu, kTabGraphics));
  }
  return static_cast<double>(bench::AllocationCount() - before) / kBuilds;
}

// A whole frame of the page, idle, on tabs whose rows allocate nothing once built: what the page
// draws around its rows, the side panel, the prompts and the rows' places, allocates nothing.
double AllocationsOfTheFrameAroundItsRows() {
  double allocations = 0;
  for (const int tab : {kTabAudio, kTabEnhancements}) {
    SettingsPage page(tab);
    allocations += bench::AllocationsPerFrame(page);
  }
  return allocations / 2;
}

const bench::Ratio kRatios[] = {
    {"rows of the controls tab against drawing those that show", "BuildRowsTimed/3",
     "DrawVisibleRows/3", 1},
    {"rows of the key bindings against drawing those that show", "BuildRowsTimed/6",
     "DrawVisibleRows/6", 1},
    {"rows of the graphics tab against drawing those that show", "BuildRowsTimed/1",
     "DrawVisibleRows/1", 1},
    {"settings frame against a bare ImGui frame of its lettering", "SettingsFrame",
     "BareSettingsFrame", 5},
    {"settings file writes in 300 idle frames over the six tabs", WritesOfIdleFrames, 0},
    {"allocations in building the graphics tab's rows with the upscaler's modes",
     AllocationsOfGraphicsRows, 0},
    {"allocations in an idle frame of the settings page on its audio and flags tabs",
     AllocationsOfTheFrameAroundItsRows, 0},
    {"settings file writes in 100 frames of a slider held still", WritesOfAHeldSlider, 0},
    {"pack copy against a bare loop of 8 MiB reads and writes", "CopyPack", "BareCopy", 1 / 0.8},
    {"resident KiB gained while a 256 MiB pack is copied", CopyGrowthKiB, 9 * 1024},
};

}  // namespace
}  // namespace varnok::menu
