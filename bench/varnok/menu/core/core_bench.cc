// What the menu costs the running game: its closed frame against an empty ImGui frame, a pad read
// against a bare lock while the UI thread draws, and how the text filter and the settings file grow
// with their input.
#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "tests/support/menu/fake_game.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/app/info/folders.h"
#include "varnok/kit/game_font/font_data.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/widgets/chrome.h"
#include "varnok/menu/widgets/fonts.h"
#include "varnok/menu/widgets/map_pictures.h"
#include "varnok/menu/widgets/prompts.h"
#include "varnok/online/text_filter/text_filter.h"
#include "varnok/settings/settings.h"
#include "varnok/update/update.h"

namespace varnok::menu {
namespace {

void LoadFonts(ImFontAtlas* atlas) { LoadMenuFonts(atlas); }

// The game's fonts as plain blocks, where the extraction leaves them: without them the kit looks
// for them again every two seconds, as it should, and the frames measured would include that.
void WriteGameFonts(const test::TempDir& user_dir) {
  game_font::FontData font{.width = 16, .height = 16, .pixels = std::vector<uint8_t>(256)};
  for (int code = '!'; code <= '~'; ++code) {
    font.glyphs[code] = {.width = 8, .rows = 8, .advance = 9};
  }
  const std::vector<uint8_t> file = game_font::EncodeCache(font);
  for (const std::string_view name :
       {"normal_large", "headline_large", "headline_medium", "normal_medium", "list_header",
        "list_item", "normal_small", "headnumbers"}) {
    user_dir.Write(std::filesystem::path("cache") / fmt::format("vn_font_{}.bin", name), file);
  }
}

// The menu as a match sees it: closed, the game in play, warm.
struct Menu {
  explicit Menu(bool in_match) : ui(1280, 720, LoadFonts) {
    WriteGameFonts(user_dir);
    SetCacheDir(user_dir / "cache");
    auto fake = std::make_unique<test::FakeGame>();
    if (in_match) {
      fake->stage = kStageMatch;
      fake->level_loaded = true;
    }
    menu.emplace(&ui.drawer(),
                 user_dir.Write(kSettingsFileName,
                                "player_name = Ada\nplayer_name_chosen = 1\n"
                                "auto_detect_gpu = done\n"),
                 Shell{}, std::move(fake));
    menu->open = !in_match;
    menu->page = in_match ? Page::kPause : Page::kMainMenu;
    ui.RunFrames(10);
  }

  test::TempDir user_dir;
  test::DialogHarness ui;
  std::optional<GameMenu> menu;
};

void ClosedMenuFrame(benchmark::State& state) {
  Menu closed(/*in_match=*/true);
  for (auto _ : state) closed.ui.RunFrames();
}
BENCHMARK(ClosedMenuFrame);

void EmptyFrame(benchmark::State& state) {
  test::DialogHarness ui(1280, 720, LoadFonts);
  const test::FunctionDialog dialog(&ui.drawer(), [] {});
  for (auto _ : state) ui.RunFrames();
}
BENCHMARK(EmptyFrame);

// The game's pad read, pressing and letting go, while another thread draws the open menu.
void PadWhileDrawing(benchmark::State& state) {
  Menu open(/*in_match=*/false);
  std::atomic<bool> stop = false;
  std::thread ui_thread([&] {
    while (!stop) open.ui.RunFrames();
  });
  uint16_t buttons = 0;
  for (auto _ : state) {
    buttons ^= kPadA;
    GameMenuPad(buttons, 0, 0);
  }
  stop = true;
  ui_thread.join();
}
BENCHMARK(PadWhileDrawing);

void BareLock(benchmark::State& state) {
  std::mutex mutex;
  for (auto _ : state) {
    mutex.lock();
    benchmark::DoNotOptimize(&mutex);
    mutex.unlock();
  }
}
BENCHMARK(BareLock);

// A chat line with a masked word, a spelled-out one and plenty that passes, repeated.
std::string ChatText(int64_t copies) {
  std::string text;
  for (int64_t i = 0; i < copies; ++i) text += "gg wp, that was a sh1t round - s h i t happens! ";
  return text;
}

void Censor(benchmark::State& state) {
  const std::string text = ChatText(state.range());
  for (auto _ : state) benchmark::DoNotOptimize(text_filter::Censor(text));
}
BENCHMARK(Censor)->Arg(1)->Arg(100);

std::string SettingsText(int64_t entries) {
  std::string text = "# Varnok PC settings (our menu)\n";
  for (int64_t i = 0; i < entries; ++i) {
    text +=
        fmt::format("stat.event_{:06} = {},{}\ncvar.flag_{:06} = value {}\n", i, i, i * 7, i, i);
  }
  return text;
}

void SettingsLoad(benchmark::State& state) {
  test::TempDir dir;
  dir.Write(kSettingsFileName, SettingsText(state.range()));
  for (auto _ : state) benchmark::DoNotOptimize(Settings::Of(dir.path()).values().size());
}
BENCHMARK(SettingsLoad)->Arg(20)->Arg(2000);

void SettingsSave(benchmark::State& state) {
  test::TempDir dir;
  dir.Write(kSettingsFileName, SettingsText(state.range()));
  const Settings settings = Settings::Of(dir.path());
  for (auto _ : state) benchmark::DoNotOptimize(settings.Save());
}
BENCHMARK(SettingsSave)->Arg(20)->Arg(2000);

// What every full page draws of the core's: backdrop, prompts, a green button, header and foot.
void CorePage(Frame& frame) {
  static const std::vector<Cue> kCues{{kit::Button::A, "Select"}, {kit::Button::B, "Back"}};
  MenuBackdrop(frame);
  Prompts(frame, frame.stage.At(48, 660), kCues, 15);
  GreenButton(frame, frame.stage.Box(48, 560, 348, 610), kit::Button::A, "PLAY");
  MenuChrome(frame);
  MenuFoot(frame);
}

double AllocationsPer(Menu& menu) {
  menu.ui.RunFrames(10);
  const uint64_t before = bench::AllocationCount();
  menu.ui.RunFrames(100);
  return static_cast<double>(bench::AllocationCount() - before) / 100;
}

double AllocationsInClosedFrame() {
  Menu closed(/*in_match=*/true);
  return AllocationsPer(closed);
}

// The foot's update note in each of its wordings; the texts are longer than a string keeps inline.
double AllocationsInOpenFrame() {
  Menu open(/*in_match=*/false);
  for (PageInfo& info : open.menu->pages) info.draw = CorePage;
  update::Status& status = update::Get();
  status.SetVersion("0.5.0-release-candidate-7");
  const std::pair<update::State, std::string_view> kWordings[] = {
      {update::State::Checked, "Not checked: the release feed did not answer"},
      {update::State::Checked, update::kUpToDate},
      {update::State::Downloading, "Downloading version 0.5.0-release-candidate-7"},
      {update::State::Ready, "Version 0.5.0-release-candidate-7 is ready to install"},
  };
  double most = 0;
  for (const auto& [state, message] : kWordings) {
    status.SetState(state, message);
    most = std::max(most, AllocationsPer(open));
  }
  status.SetState(update::State::Idle);
  return most;
}

const bench::Ratio kRatios[] = {
    {"closed menu frame in a match against an empty ImGui frame", "ClosedMenuFrame", "EmptyFrame",
     2},
    {"the game's pad read while the menu draws against a bare lock", "PadWhileDrawing", "BareLock",
     10},
    {"Censor, 100 times the text against once", "Censor/100", "Censor/1", 150},
    {"settings load, 100 times the entries against once", "SettingsLoad/2000", "SettingsLoad/20",
     150},
    {"settings save, 100 times the entries against once", "SettingsSave/2000", "SettingsSave/20",
     150},
    {"allocations in a closed menu frame in a match", AllocationsInClosedFrame, 0},
    {"allocations in an open frame of the core's widgets", AllocationsInOpenFrame, 0},
};

}  // namespace
}  // namespace varnok::menu
