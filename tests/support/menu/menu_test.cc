#include "tests/support/menu/menu_test.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/paths.h"
#include "varnok/app/info/folders.h"
#include "varnok/kit/game_font/font_cache.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/widgets/fonts.h"
#include "varnok/update/update.h"

namespace test {

using namespace varnok::menu;

MenuTest::MenuTest() : ui(1280, 720, [](ImFontAtlas* atlas) { LoadMenuFonts(atlas); }) {
  for (const auto& flag : qor::cvar::ListFlags())
    flags_before_.emplace_back(flag->name, flag->get());
  qor::cvar::SetFlagByName("vn_online_host", "");
  varnok::SetCacheDir(user_dir / "cache");
  // As the program's first start does from the game that it finds, here the sample's.
  varnok::VnFontPrepare(std::filesystem::path(BinaryDir()) / ".." / "game", varnok::CacheDir());
  // The update's status lives as long as the process: each case begins before any check.
  varnok::update::Status& update = varnok::update::Get();
  update.SetVersion("");
  update.downloaded = update.total = 0;
  update.SetState(varnok::update::State::Idle);
}

MenuTest::~MenuTest() {
  menu.reset();
  for (const auto& [name, value] : flags_before_) {
    if (qor::cvar::GetFlagByName(name) != value) qor::cvar::SetFlagByName(name, value);
  }
}

void MenuTest::Create(std::string_view settings_text) {
  auto fake = std::make_unique<FakeGame>();
  game = fake.get();
  Shell shell{.set_fullscreen = [this](bool on) { fullscreen_requests.push_back(on); },
              .quit = [this] { ++quits; },
              .game_folder = [this] { return user_dir / "game"; }};
  menu.emplace(&ui.drawer(), user_dir.Write(varnok::kSettingsFileName, settings_text),
               std::move(shell), std::move(fake));
}

void MenuTest::Start(Page page, std::string_view settings_text) {
  Create(settings_text);
  Show(page);
}

void MenuTest::Show(Page page) {
  menu->page = page;
  menu->open = true;
  ui.RunFrames();
}

void MenuTest::Tap(uint16_t buttons) {
  varnok::GameMenuPad(buttons, 0, 0);
  varnok::GameMenuPad(0, 0, 0);
  ui.RunFrames();
}

bool PlainAround(const Picture& picture, uint32_t x, uint32_t y, uint32_t radius) {
  constexpr int kTolerance = 8;
  const uint32_t plain = picture.At(x - radius, y - radius);
  for (uint32_t row = y - radius; row <= y + radius; ++row) {
    for (uint32_t column = x - radius; column <= x + radius; ++column) {
      const uint32_t rgb = picture.At(column, row);
      for (int shift : {16, 8, 0}) {
        if (std::abs(int((rgb >> shift) & 0xff) - int((plain >> shift) & 0xff)) > kTolerance)
          return false;
      }
    }
  }
  return true;
}

std::optional<varnok::kit::Rect> DrawnWithin(const varnok::kit::Rect& area,
                                             std::optional<ImU32> colour) {
  const ImDrawData* data = ImGui::GetDrawData();
  std::optional<varnok::kit::Rect> drawn;
  for (int list = 0; data && list < data->CmdListsCount; ++list) {
    for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
      const ImVec2 at = vertex.pos;
      if ((colour && vertex.col != *colour) || at.x < area.min.x || at.y < area.min.y ||
          at.x > area.max.x || at.y > area.max.y) {
        continue;
      }
      if (!drawn) drawn = varnok::kit::Rect{at, at};
      drawn->min = {std::min(drawn->min.x, at.x), std::min(drawn->min.y, at.y)};
      drawn->max = {std::max(drawn->max.x, at.x), std::max(drawn->max.y, at.y)};
    }
  }
  return drawn;
}

bool Within(const varnok::kit::Rect& inner, const varnok::kit::Rect& outer) {
  return inner.min.x >= outer.min.x - 0.5f && inner.min.y >= outer.min.y - 0.5f &&
         inner.max.x <= outer.max.x + 0.5f && inner.max.y <= outer.max.y + 0.5f;
}

std::string Shown(const std::optional<varnok::kit::Rect>& rect) {
  if (!rect) return "nothing";
  return fmt::format("({}, {}) to ({}, {})", rect->min.x, rect->min.y, rect->max.x, rect->max.y);
}

void MenuTest::ClickAt(float x, float y) {
  const ImVec2 point = Stage(ImGui::GetIO().DisplaySize).At(x, y);
  ui.Click(point.x, point.y);
}

std::string MenuTest::Saved(std::string_view key) const {
  return varnok::Settings::Of(user_dir.path()).Get(key);
}

}  // namespace test
