/*
 * Sets up the menu against a fake game, drives it frame by frame and reads back what it drew. The
 * constructor brings state shared by the whole process to a known start, Create then makes the
 * menu, and the destructor drops it and restores the flags. Results are read in two ways: from the
 * pixels of a picture, or from the vertices of ImGui's last draw data, out of which text is
 * rebuilt by matching texture corners to glyphs.
 */
#include "tests/support/menu/menu_test.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "qor/base/text.h"
#include "tests/support/paths.h"
#include "varnok/app/info/folders.h"
#include "varnok/kit/game_font/font_cache.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/widgets/fonts.h"
#include "varnok/update/update.h"

namespace test {

using namespace varnok::menu;

MenuTest::MenuTest() : ui(1280, 720, [](ImFontAtlas* atlas) { LoadMenuFonts(atlas); }) {
  // Taken before the constructor changes a flag below, so that the destructor has the earlier
  // values to put back.
  for (const auto& flag : qor::cvar::ListFlags())
    flags_before_.emplace_back(flag->name, flag->get());
  qor::cvar::SetFlagByName("vn_online_host", "");
  // Must come before the font step, which takes its folder from CacheDir().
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
  // The menu goes first: its callbacks write to members declared after it, which would otherwise
  // be destroyed before it. Flags that it changes while closing are also still put back below.
  menu.reset();
  for (const auto& [name, value] : flags_before_) {
    if (qor::cvar::GetFlagByName(name) != value) qor::cvar::SetFlagByName(name, value);
  }
}

void MenuTest::Create(std::string_view settings_text) {
  auto fake = std::make_unique<FakeGame>();
  // The plain pointer is taken before ownership moves into the menu. A second Create replaces the
  // earlier menu and its fake, so a test must not keep an old copy of this pointer.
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

// Needs Create first, as the menu is an empty optional until then.
void MenuTest::Show(Page page) {
  menu->page = page;
  menu->open = true;
  ui.RunFrames();
}

// Press and release are both handed over before the one frame runs, so no button is still held
// when the next Tap begins.
void MenuTest::Tap(uint16_t buttons) {
  varnok::GameMenuPad(buttons, 0, 0);
  varnok::GameMenuPad(0, 0, 0);
  ui.RunFrames();
}

// Every pixel is compared with the square's top left one, channel by channel. The square must lie
// inside the picture: with x or y below the radius the unsigned subtraction wraps round.
bool PlainAround(const Picture& picture, uint32_t x, uint32_t y, uint32_t radius) {
  constexpr int kTolerance = 8;
  const uint32_t plain = picture.At(x - radius, y - radius);
  for (uint32_t row = y - radius; row <= y + radius; ++row) {
    for (uint32_t column = x - radius; column <= x + radius; ++column) {
      const uint32_t rgb = picture.At(column, row);
      for (int shift : {16, 8, 0}) {
        // The casts to int keep a negative difference from wrapping. A channel of 0xE8 against
        // 0xF0 differs by 8 and passes; 0xE7 differs by 9 and fails.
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
  // Without draw data the loop is skipped and the result stays empty. Only vertices count, so a
  // shape that spans the area with all its corners outside adds nothing.
  for (int list = 0; data && list < data->CmdListsCount; ++list) {
    for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
      const ImVec2 at = vertex.pos;
      if ((colour && vertex.col != *colour) || at.x < area.min.x || at.y < area.min.y ||
          at.x > area.max.x || at.y > area.max.y) {
        continue;
      }
      // Starts from the first vertex found, as a rectangle starting at zero would stretch to the
      // origin.
      if (!drawn) drawn = varnok::kit::Rect{at, at};
      drawn->min = {std::min(drawn->min.x, at.x), std::min(drawn->min.y, at.y)};
      drawn->max = {std::max(drawn->max.x, at.x), std::max(drawn->max.y, at.y)};
    }
  }
  return drawn;
}

namespace {

struct Letter {
  varnok::kit::Rect box;
  char32_t code_point;
};

bool Inside(const ImVec2& at, const varnok::kit::Rect& area) {
  return at.x >= area.min.x && at.y >= area.min.y && at.x <= area.max.x && at.y <= area.max.y;
}

// A letter is drawn as four vertices, the first at its picture's top left in the atlas and the
// third at its bottom right, which no other letter shares.
std::vector<Letter> LettersWithin(const varnok::kit::Rect& area, ImU32 colour, ImFont* font,
                                  float size) {
  // Exact float keys work because ImGui copies a glyph's texture corners unchanged into the
  // vertices of an unclipped letter. The font size must be the drawn one, since each size has
  // glyphs and corners of its own.
  std::map<std::pair<float, float>, const ImFontGlyph*> by_corner;
  for (const ImFontGlyph& glyph : font->GetFontBaked(size)->Glyphs) {
    if (glyph.Visible) by_corner[{glyph.U0, glyph.V0}] = &glyph;
  }
  std::vector<Letter> letters;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int list = 0; data && list < data->CmdListsCount; ++list) {
    const ImVector<ImDrawVert>& vertices = data->CmdLists[list]->VtxBuffer;
    for (int i = 0; i + 3 < vertices.Size; ++i) {
      const ImDrawVert* quad = &vertices[i];
      const auto glyph = by_corner.find({quad[0].uv.x, quad[0].uv.y});
      if (glyph == by_corner.end() || quad[2].uv.x != glyph->second->U1 ||
          quad[2].uv.y != glyph->second->V1) {
        continue;
      }
      Letter letter{{quad[0].pos, quad[0].pos}, glyph->second->Codepoint};
      bool wanted = true;
      for (int corner = 0; corner < 4; ++corner) {
        // All four corners must have the colour and lie in the area, so a letter cut by its edge
        // is left out whole. The box takes the least and greatest of the corners, which also holds
        // for a turned letter.
        wanted &= quad[corner].col == colour && Inside(quad[corner].pos, area);
        const ImVec2 at = quad[corner].pos;
        letter.box.min = {std::min(letter.box.min.x, at.x), std::min(letter.box.min.y, at.y)};
        letter.box.max = {std::max(letter.box.max.x, at.x), std::max(letter.box.max.y, at.y)};
      }
      if (wanted) letters.push_back(letter);
      // Other shapes may have any number of vertices, so the search moves on by one until a letter
      // matches, then past its whole quad: one found at 5 covers 5 to 8, and the search resumes at
      // 9.
      i += 3;
    }
  }
  return letters;
}

}  // namespace

std::vector<std::string> LinesWithin(const varnok::kit::Rect& area, ImU32 colour, ImFont* font,
                                     float size) {
  std::vector<Letter> letters = LettersWithin(area, colour, font, size);
  const auto middle = [](const Letter& letter) { return letter.box.centre().y; };
  // Sorting by height puts a line's letters next to each other, which the loop below needs, as it
  // looks only at the latest line.
  std::ranges::sort(letters, {}, middle);
  // Letters of a line lie within half a line of its first letter's middle, even on a card that
  // is turned a little.
  std::vector<std::vector<Letter>> lines;
  for (const Letter& letter : letters) {
    // Measured from the line's first letter, not the previous one, so small steps cannot add up.
    // At size 20, with a first middle of 100, a letter at 109 joins the line and one at 111 starts
    // another.
    if (lines.empty() || middle(letter) - middle(lines.back().front()) > size / 2) {
      lines.emplace_back();
    }
    lines.back().push_back(letter);
  }
  // Letters within a word stand closer than most of a space apart.
  const float space = 0.6f * font->GetFontBaked(size)->FindGlyph(' ')->AdvanceX;
  std::vector<std::string> texts;
  for (std::vector<Letter>& line : lines) {
    std::ranges::sort(line, {}, [](const Letter& letter) { return letter.box.min.x; });
    std::string& text = texts.emplace_back();
    for (size_t i = 0; i < line.size(); ++i) {
      // The gap runs from the previous letter's right edge to this one's left. With a space 10
      // wide the limit is about 6: a gap of 2 joins, and one of 8 or 50 gives a single space.
      if (i > 0 && line[i].box.min.x - line[i - 1].box.max.x >= space) text += ' ';
      qor::AppendUtf8(text, line[i].code_point);
    }
  }
  return texts;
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
  // Worked out from the display's size at each click, as the harness clicks in display
  // coordinates.
  const ImVec2 point = Stage(ImGui::GetIO().DisplaySize).At(x, y);
  ui.Click(point.x, point.y);
}

std::string MenuTest::Saved(std::string_view key) const {
  return varnok::Settings::Of(user_dir.path()).Get(key);
}

}  // namespace test
