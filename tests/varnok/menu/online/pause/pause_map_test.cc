#include <cmath>

#include "tests/support/ui/picture.h"
#include "tests/varnok/menu/online/pause/pause_test.h"
#include "varnok/app/info/folders.h"
#include "varnok/files/art/extraction.h"
#include "varnok/input/map/icon_atlas.h"
#include "varnok/menu/online/pause_map_view.h"

namespace varnok::menu {
namespace {

// Two flags on the island and a base off it. By hand: A maps to (89.10, -45.40) and B to its
// opposite, so the island is centred on 0 with the least half height, 220.
std::vector<CapturePoint> SamplePoints() {
  return {{.name = "CQ_A", .x = 100, .z = 0, .letter = 0, .hud_team = 1},
          {.name = "CQ_B", .x = -100, .z = 0, .letter = 1, .hud_team = 2},
          {.name = "CQ_BASE", .x = 0, .z = 300, .letter = -1}};
}

void ExpectNear(ImVec2 got, ImVec2 want, float tolerance = 0.01f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST(PauseMapView, TheViewsAreFittedByThe27DegreeRule) {
  ExpectNear(ToMap(100, 0), {89.10065f, -45.399052f});
  ExpectNear(ToWorld(ToMap(-37, 512)), {-37, 512});

  const std::vector<CapturePoint> points = SamplePoints();
  const MapView island = FitMapView(points, /*whole_battle_chosen=*/false);
  EXPECT_FALSE(island.whole_battle);
  EXPECT_TRUE(island.toggle_offered);
  ExpectNear(island.centre, {0, 0});
  EXPECT_FLOAT_EQ(island.half_height, 220);
  // The 16:9 picture: 336 x 252 at (444, 119), 252 / 440 pixels a unit.
  const Rect picture = Rect::Sized({444, 119}, {336, 252});
  ExpectNear(island.OnPicture(picture, ToMap(100, 0)), {663.0304f, 218.9987f});
  ExpectNear(island.OnPicture(picture, ToMap(-100, 0)), {560.9696f, 271.0013f});

  // The base widens it: v from -45.40 to 267.30, so h = 312.70 / 2 + 130.
  const MapView whole = FitMapView(points, /*whole_battle_chosen=*/true);
  EXPECT_TRUE(whole.whole_battle);
  ExpectNear(whole.centre, {23.548253f, 110.951449f});
  EXPECT_NEAR(whole.half_height, 286.3505f, 0.001f);

  std::vector<CapturePoint> lettered(points.begin(), points.begin() + 2);
  EXPECT_FALSE(FitMapView(lettered, false).toggle_offered);
  lettered.resize(1);
  EXPECT_TRUE(FitMapView(lettered, false).whole_battle) << "one flag is no island";
}

TEST(PauseMapView, AWideViewShrinksUntilItsCornersLieOnThePicture) {
  const std::vector<CapturePoint> spread{{.x = 900, .z = 900, .letter = 0},
                                         {.x = -900, .z = -900, .letter = 1}};
  const MapView view = FitMapView(spread, false);
  // 1024 x 0.97^17.
  EXPECT_NEAR(view.half_height, 610.1259f, 0.001f);
  for (const ImVec2 corner : view.Corners()) {
    EXPECT_LE(std::abs(ToWorld(corner).x), 1022.0f);
    EXPECT_LE(std::abs(ToWorld(corner).y), 1022.0f);
  }
  // Off the picture whatever its size, it stops at a half height of 150, or after 60 steps:
  // 1011.0065 x 0.97^60 for flags 2000 apart.
  const std::vector<CapturePoint> off{{.x = 5000, .z = 0, .letter = 0},
                                      {.x = 5010, .z = 0, .letter = 1}};
  EXPECT_LE(FitMapView(off, false).half_height, 150);
  EXPECT_GT(FitMapView(off, false).half_height, 150 * 0.97f);
  const std::vector<CapturePoint> far{{.x = 5000, .z = 0, .letter = 0},
                                      {.x = 5000, .z = 2000, .letter = 1}};
  EXPECT_NEAR(FitMapView(far, false).half_height, 162.5766f, 0.01f);

  const ImVec2 picture(64, 32);
  ExpectNear(MinimapUv({0, 0}, picture), {0.5f, 0.5f});
  ExpectNear(MinimapUv({1024, -512}, picture), {0.5f / 64, 0.75f});
  ExpectNear(MinimapUv({-5000, 5000}, picture), {1 - 0.5f / 64, 0.5f / 32});
}

// 0xRRGGBB of an ImGui colour.
uint32_t Rgb(ImU32 colour) {
  return (colour & 0xff) << 16 | (colour >> 8 & 0xff) << 8 | (colour >> 16 & 0xff);
}

bool Near(uint32_t got, uint32_t want, int tolerance = 24) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>(got >> shift & 0xff) - static_cast<int>(want >> shift & 0xff)) >
        tolerance)
      return false;
  }
  return true;
}

// A minimap whose half of positive world x is red and the other half blue.
void WriteMinimap(const std::filesystem::path& file) {
  test::Picture minimap{.width = 64, .height = 64, .pixels = std::vector<uint32_t>(64 * 64)};
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) minimap.pixels[y * 64 + x] = x < 32 ? 0xc01010 : 0x1010c0;
  }
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(minimap.SavePng(file));
}

TEST_F(PauseTest, TheMapPutsFlagsPlayersAndTheMinimapOnHandWorkedPixels) {
  WriteMinimap(ExtractedDir() / "minimap" / "wake.png");
  StartPause("player_name = Ada\n");
  FeedMap({.points = SamplePoints(),
           .players = {{.x = 0, .z = 150, .motion_x = 1, .motion_z = 0, .enemy = true}},
           .camera = comms::CameraPose{.position = {0, 0, -150}, .third_axis = {0, 0, -1}},
           .own_team = 1,
           .level_folder = "wake"});
  ui.RunFrames(2);
  const test::Picture shot = ui.Screenshot("pause-map-1280x720");
  // Flags are circles without the icon picture: own blue at A, enemy red at B, clear of letters.
  EXPECT_TRUE(Near(shot.At(663 - 6, 219), Rgb(0xffaa6028))) << std::hex << shot.At(657, 219);
  EXPECT_TRUE(Near(shot.At(561 - 6, 271), Rgb(0xff2834b0))) << std::hex << shot.At(555, 271);
  // World (200, 0) lies on the red half of the minimap and (-200, 0) on the blue one.
  EXPECT_TRUE(Near(shot.At(714, 193), 0xc01010, 40)) << std::hex << shot.At(714, 193);
  EXPECT_TRUE(Near(shot.At(510, 297), 0x1010c0, 40)) << std::hex << shot.At(510, 297);
  // The enemy at world (0, 150), his arrow pointing along +x.
  EXPECT_TRUE(Near(shot.At(653, 320), Rgb(0xff2c3ad6))) << std::hex << shot.At(653, 320);
  EXPECT_EQ(menu->State<PauseMapChoice>().whole_battle, false);

  ui.Press(Key::kF);
  EXPECT_TRUE(menu->State<PauseMapChoice>().whole_battle) << "F reaches page 17";
  EXPECT_TRUE(log.Has("VN pause: the map shows the whole battle"));
}

// The icons are in the atlas before the map opens, and the minimap that the map places first grows
// the atlas in the frame that shows it: the icons are read from where they are after that.
TEST_F(PauseTest, TheFlagsIconsAreReadAfterTheMinimapHasGrownTheAtlas) {
  constexpr uint32_t kIconGreen = 0x20c020;
  const test::Picture icons{
      .width = kIconAtlasWidth,
      .height = kIconAtlasHeight,
      .pixels = std::vector<uint32_t>(kIconAtlasWidth * kIconAtlasHeight, kIconGreen)};
  std::filesystem::create_directories(ExtractedDir() / "minimap");
  ASSERT_TRUE(icons.SavePng(ExtractedDir() / "minimap" / MapIconsFileName()));
  const test::Picture minimap{
      .width = 2048, .height = 2048, .pixels = std::vector<uint32_t>(2048 * 2048, 0x1010c0)};
  ASSERT_TRUE(minimap.SavePng(ExtractedDir() / "minimap" / "wake.png"));
  StartPause();
  FeedMap({.points = SamplePoints(), .own_team = 1});
  ui.RunFrames(2);
  FeedMap({.points = SamplePoints(), .own_team = 1, .level_folder = "wake"});
  const test::Picture shot = ui.Screenshot("pause-map-growing-atlas");
  // A and B, each in the middle of its icon.
  EXPECT_TRUE(Near(shot.At(663, 219), kIconGreen)) << std::hex << shot.At(663, 219);
  EXPECT_TRUE(Near(shot.At(561, 271), kIconGreen)) << std::hex << shot.At(561, 271);
  EXPECT_TRUE(Near(shot.At(714, 193), 0x1010c0, 40)) << std::hex << shot.At(714, 193);
}

TEST_F(PauseTest, OnAWideWindowTheMapWidensBetweenTheColumnAndTheReport) {
  ui.Resize(2560, 1080);
  StartPause();
  FeedMap({.points = SamplePoints(), .own_team = 1});
  ui.RunFrames(2);
  const test::Picture shot = ui.Screenshot("pause-map-2560x1080");
  // Scale 1.5; the report hugs the right edge, 640 pixels in, and the picture is 938 pixels wide
  // from (769, 178.5): A lands at (1380.5, 457.7) and B at (1095.5, 602.8).
  EXPECT_TRUE(Near(shot.At(1380 - 9, 458), Rgb(0xffaa6028))) << std::hex << shot.At(1371, 458);
  EXPECT_TRUE(Near(shot.At(1095 - 9, 603), Rgb(0xff2834b0))) << std::hex << shot.At(1086, 603);
  // The menu's red bar stays by the left edge: stage (48..90, 190..194).
  EXPECT_TRUE(Near(shot.At(100, 287), Rgb(0xff2e10c8))) << std::hex << shot.At(100, 287);
}

}  // namespace
}  // namespace varnok::menu
