// The kit's caches on the real menu: passes over every page stop adding to the atlas.
#include <imgui_internal.h>

#include "tests/support/menu/menu_test.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/core/page.h"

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
      Show(static_cast<Page>(page));
    }
    return UseOf(ImGui::GetIO().Fonts);
  }
};

TEST_F(PagesPass, AfterTwoPassesOverEveryPageTheAtlasTakesNothingMore) {
  Create("player_name = Ada\nmatch_seconds = 185940\nlauncher_setup = done\n");
  WriteArt(MenuArtDir());
  // The first pass still fills the atlas and repacks it as it grows, which drops rectangles that
  // the second places again; from then on nothing is added.
  const AtlasUse first = Pass();
  const AtlasUse second = Pass();
  EXPECT_GT(first.rects, 0);
  EXPECT_EQ(second.width, first.width);
  EXPECT_EQ(second.height, first.height);
  for (int pass = 3; pass <= 4; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(Pass(), second);
  }
}

}  // namespace
}  // namespace varnok::kit
