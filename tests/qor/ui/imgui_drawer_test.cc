/*
 * Tests the path from dialogs through the dialog drawer to textures and pixels. A counting drawer
 * that renders nothing shows when the atlas texture is made, used and destroyed, while screenshots
 * of a harness check the blending, clipping and atlas updates that reach the picture. The last
 * test covers the scissor arithmetic alone.
 */
#include "qor/ui/imgui_drawer.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "qor/ui/immediate_drawer.h"
#include "tests/support/ui/dialog_harness.h"

namespace qor::ui {
namespace {

using test::DialogHarness;
using test::FunctionDialog;

// Counts textures, and checks that every draw uses a living one of its own.
class CountingDrawer : public ImmediateDrawer {
 public:
  // Enters itself in its owner's list and leaves it on destruction, so the owner has to outlive
  // its textures.
  struct Texture : ImmediateTexture {
    explicit Texture(CountingDrawer& owner) : ImmediateTexture(1, 1), owner(owner) {
      ++owner.made;
      owner.alive.push_back(this);
    }
    ~Texture() override { std::erase(owner.alive, this); }
    CountingDrawer& owner;
  };

  std::unique_ptr<ImmediateTexture> CreateTexture(uint32_t, uint32_t, ImmediateTextureFilter, bool,
                                                  const uint8_t*) override {
    return std::make_unique<Texture>(*this);
  }
  void BeginDrawBatch(const ImmediateDrawBatch&) override {}
  void Draw(const ImmediateDraw& draw) override {
    EXPECT_EQ(std::ranges::count(alive, draw.texture), 1);
    ++draws;
  }
  void EndDrawBatch() override {}

  int made = 0;
  int draws = 0;
  std::vector<ImmediateTexture*> alive;
};

TEST(ImGuiDrawerTest, DialogsComeAndGoWithinAFrame) {
  struct Notice : ImGuiDialog {
    Notice(ImGuiDrawer* drawer, std::string& log) : ImGuiDialog(drawer), log(log) {}
    void OnShow() override { log += "show "; }
    void OnDraw(ImGuiIO&) override {
      log += "notice ";
      Close();
    }
    void OnClose() override { log += "close "; }
    std::string& log;
  };
  std::string log;
  // Declared outside the block so that this dialog outlives its drawer and is destroyed after it.
  std::unique_ptr<FunctionDialog> survivor;
  {
    DialogHarness ui;
    std::unique_ptr<FunctionDialog> victim;
    survivor = std::make_unique<FunctionDialog>(&ui.drawer(), [&] {
      log += "first ";
      if (victim) ui.drawer().EmplaceDialog<Notice>(log);
      victim.reset();
    });
    victim = std::make_unique<FunctionDialog>(&ui.drawer(), [&] { log += "victim "; });
    ui.RunFrames(3);
  }
  // In frame 1 the first dialog adds the notice and destroys the victim, which therefore never
  // draws. The notice is shown, drawn and closed in frame 2, and frame 3 has the first dialog
  // alone.
  EXPECT_EQ(log, "first first show notice close first ");
}

TEST(ImGuiDrawerTest, RemakesTheAtlasOncePerChangeAndOnAnotherDrawer) {
  // Both drawers are declared before the harness, so they are still there when it gives up its
  // textures.
  CountingDrawer first;
  CountingDrawer second;
  DialogHarness ui;
  float size = 13;
  FunctionDialog dialog(&ui.drawer(), [&] {
    ImGui::GetForegroundDrawList()->AddText(nullptr, size, {}, IM_COL32_WHITE, "Varnok Ostrel");
  });
  ui.drawer().SetImmediateDrawer(&first);
  ui.RunFrames(5);
  EXPECT_EQ(first.made, 1);

  size = 20;
  ui.RunFrames(5);
  EXPECT_EQ(first.made, 2);
  size = 400;  // Outgrows the atlas.
  ui.RunFrames(5);
  // Growing may take several textures, so only the number left alive is checked.
  EXPECT_EQ(first.alive.size(), 1u);

  ui.drawer().SetImmediateDrawer(&second);
  // The old drawer's textures go at the switch itself, before another frame runs.
  EXPECT_TRUE(first.alive.empty());
  ui.RunFrames(2);
  EXPECT_EQ(second.made, 1);
  EXPECT_EQ(second.draws, 2);
}

TEST(ImGuiDrawerTest, DrawsBlendedClippedAndBeyondSixteenBitIndices) {
  DialogHarness ui(64, 48);
  FunctionDialog dialog(&ui.drawer(), [] {
    // 30,000 rectangles of 4 vertices make 120,000, beyond the 65,536 that a 16-bit index can
    // reach.
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    // More than fits one upload page, too.
    for (int i = 0; i < 30'000; ++i) list.AddRectFilled({0, 0}, {1, 1}, IM_COL32(0, 0, 255, 255));
    list.AddRectFilled({8, 0}, {32, 16}, IM_COL32(200, 0, 0, 255));
    list.PushClipRect({16, 8}, {40, 24});
    list.AddRectFilled({0, 0}, {64, 48}, IM_COL32(0, 255, 0, 51));
    list.PopClipRect();
  });
  const test::Picture picture = ui.Screenshot();
  EXPECT_EQ(picture.At(0, 0), 0x0000FFu);
  EXPECT_EQ(picture.At(15, 8), 0xC80000u);
  // Alpha 51 is a fifth: red 200 * 0.8 = 160 (0xA0) and green 255 * 0.2 = 51 (0x33). Columns 15
  // and 40 and row 24 lie just outside the clip.
  EXPECT_EQ(picture.At(16, 8), 0xA03300u);
  EXPECT_EQ(picture.At(39, 23), 0x003300u);
  EXPECT_EQ(picture.At(40, 23), 0u);
  EXPECT_EQ(picture.At(39, 24), 0u);
}

TEST(ImGuiDrawerTest, ShowsPicturesWrittenIntoTheAtlasWhileRunning) {
  DialogHarness ui(32, 32);
  ImFontAtlasRectId id = ImFontAtlasRectId_Invalid;
  std::optional<ImU32> paint;
  FunctionDialog dialog(&ui.drawer(), [&] {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (id == ImFontAtlasRectId_Invalid) id = atlas.AddCustomRect(8, 8);
    ImFontAtlasRect rect;
    atlas.GetCustomRect(id, &rect);
    // Takes the colour out, so each one is written and queued for upload only once.
    if (const auto color = std::exchange(paint, {})) {
      ImFontAtlasTextureBlockFill(atlas.TexData, rect.x, rect.y, rect.w, rect.h, *color);
      ImFontAtlasTextureBlockQueueUpload(&atlas, atlas.TexData, rect.x, rect.y, rect.w, rect.h);
    }
    ImGui::GetForegroundDrawList()->AddImage(atlas.TexRef, {}, {32, 32}, rect.uv0, rect.uv1);
  });
  paint = IM_COL32(10, 20, 30, 255);
  ui.RunFrames(2);  // Before there is anything to draw with.
  EXPECT_EQ(ui.Screenshot().At(16, 16), 0x0A141Eu);
  // The atlas texture exists by now, so this colour has to reach it as an update.
  paint = IM_COL32(40, 50, 60, 255);
  EXPECT_EQ(ui.Screenshot().At(16, 16), 0x28323Cu);
}

TEST(ImmediateDrawerTest, RoundsTheScissorOutwardsIntoTheTarget) {
  const auto pixels = [](float left, float top, float right, float bottom) {
    const ImmediateDraw draw{.scissor = true,
                             .scissor_left = left,
                             .scissor_top = top,
                             .scissor_right = right,
                             .scissor_bottom = bottom};
    return ScissorInPixels(draw, 1280, 720, 2560, 1440);
  };
  // The scale is 2: left 20.8 and top 41.2 round down to 20 and 41, right 200.4 rounds up to 201
  // and bottom is 100, which gives 181 by 59.
  EXPECT_EQ(pixels(10.4f, 20.6f, 100.2f, 50), (PixelRect{20, 41, 181, 59}));
  // Negative and NaN edges become 0, and 9000 is held to the target's width.
  EXPECT_EQ(pixels(-5, NAN, 9000, 1), (PixelRect{0, 0, 2560, 2}));
  EXPECT_TRUE(pixels(1300, 0, 1400, 10).empty());
}

}  // namespace
}  // namespace qor::ui
