// The server browser's frame for a short list and a long one, and with a registry that never
// answers. The list and the filters stay as they are while the frames are timed.
#include <fmt/format.h>

#include "bench/support/ratio.h"
#include "tests/support/menu/fake_game.h"
#include "tests/support/online/registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "tests/support/wait.h"
#include "varnok/app/info/folders.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/widgets/fonts.h"
#include "varnok/online/net/json_line.h"
#include "varnok/settings/settings.h"

namespace varnok::menu {
namespace {

const std::string kHost = test::OwnLoopbackAddress();

std::string ListAnswer(int servers) {
  std::vector<std::string> objects;
  for (int i = 0; i < servers; ++i) {
    objects.push_back(JsonLine()
                          .Text("gid", std::to_string(i))
                          .Text("name", fmt::format("Server {} of the Pacific", i))
                          .Text("address", "127.0.0.1:9")
                          .Text("map", i % 2 ? "Wake Island" : "Iwo Jima")
                          .Number("players", i % 17)
                          .Number("max_players", 16)
                          .Text("region", i % 3 ? "de" : "jp")
                          .Number("tick", i % 4 ? 30 : 60)
                          .str());
  }
  return fmt::format(R"({{"op": "list", "servers": [{}]}})", fmt::join(objects, ", "));
}

// The browser on the community tab, warm, over a registry that lists that many servers or, with
// -1, one that takes requests and never answers.
class Browser {
 public:
  explicit Browser(int servers) : ui(1280, 720, [](ImFontAtlas* atlas) { LoadMenuFonts(atlas); }) {
    qor::cvar::SetFlagByName("vn_online_host", kHost);
    if (servers < 0) {
      registry.SetFault(test::Registry::Fault::kSilent);
    } else {
      registry.Answer("list", ListAnswer(servers));
    }
    SetCacheDir(user_dir / "cache");
    menu.emplace(&ui.drawer(), user_dir.Write(kSettingsFileName, "player_name = Ada\n"), Shell{},
                 std::make_unique<test::FakeGame>());
    if (servers > 0 && !test::WaitUntil([&] { return menu->server_list.servers()->size() > 0; }))
      qor::FatalError("no list came");
    menu->page = Page::kBrowser;
    ui.RunFrames(10);
  }

  test::Registry registry{kHost, 18250};
  test::TempDir user_dir;
  test::DialogHarness ui;
  std::optional<GameMenu> menu;
};

void BrowserFrame(benchmark::State& state) {
  Browser browser(static_cast<int>(state.range()));
  for (auto _ : state) browser.ui.RunFrames();
}
BENCHMARK(BrowserFrame)->Arg(20)->Arg(2000)->Arg(-1);

const bench::Ratio kRatios[] = {
    {"browser frame, 2,000 servers against 20", "BrowserFrame/2000", "BrowserFrame/20", 2},
    {"browser frame, a silent registry against a live one", "BrowserFrame/-1", "BrowserFrame/20",
     1.2},
};

}  // namespace
}  // namespace varnok::menu
