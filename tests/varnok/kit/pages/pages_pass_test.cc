// The kit's caches on the real menu: passes over every page stop adding to the atlas.
#include <imgui_internal.h>

#include "tests/support/menu/menu_test.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/core/page.h"
#include "varnok/menu/setup/setup.h"

namespace varnok::kit {
namespace {

using varnok::menu::Page;

// What the atlas holds: its rectangles, its baked font sizes and its texture's size.
struct AtlasUse {
  int rects, font_sizes, width, height;
  bool operator==(const AtlasUse&) const = default;
};

AtlasUse UseOf(const ImFontAtlas* atlas) {
  const ImFontAtlasBuilder& builder = *atlas->Builder;
  return {builder.RectsPackedCount + builder.RectsDiscardedCount, builder.BakedMap.Data.Size,
          atlas->TexData->Width, atlas->TexData->Height};
}

// Extracted art under every name that the home page asks for, so that pictures are cached too.
void WriteArt(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  test::Picture picture{64, 48};
  picture.pixels.assign(64 * 48, 0x3080c0);
  for (const char* name : {"logo", "corsair", "portrait_us_rifleman", "rank_01", "wake_island"})
    ASSERT_TRUE(picture.SavePng(folder / (std::string(name) + ".png")));
}

class PagesPass : public test::MenuTest {
 protected:
  AtlasUse Pass() {
    for (size_t page = 0; page < varnok::menu::kPageCount; ++page) {
      SCOPED_TRACE(page);
      if (static_cast<Page>(page) == Page::kSoldierName) {
        // The menu always opens it with the saved name in the field.
        varnok::menu::BeginAccount(*menu, /*in_setup=*/false);
        ui.RunFrames();
      } else {
        Show(static_cast<Page>(page));
      }
    }
    return UseOf(ImGui::GetIO().Fonts);
  }
};

TEST_F(PagesPass, AfterOnePassOverEveryPageTheAtlasTakesNothingMore) {
  Create("player_name = Ada\nmatch_seconds = 185940\nlauncher_setup = done\n");
  WriteArt(MenuArtDir());
  // The first pass fills the atlas and grows it; the text sizes of the early pages stay in it
  // although later pages need room, so no later pass bakes or places anything again.
  const AtlasUse first = Pass();
  EXPECT_GT(first.rects, 0);
  for (int pass = 2; pass <= 4; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(Pass(), first);
  }
}

}  // namespace
}  // namespace varnok::kit
