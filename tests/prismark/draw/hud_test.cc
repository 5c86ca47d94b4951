#include <gmock/gmock.h>

#include <cmath>

#include "prismark/draw/notes/hud_notes.h"
#include "qor/base/byte_order.h"
#include "tests/support/draw_path/draw_rig.h"

namespace prismark {
namespace {

using namespace std::chrono_literals;
using gfx::Rect;

// Draws quads of the 1280 x 720 layout, as the game's HUD does.
class HudRig : public test::DrawRig {
 public:
  explicit HudRig(RenderScale scale) : DrawRig({1280, 720, scale}) {
    VertexShader(kTransformVertex);
    VertexMatrix(0, {2.0 / 1280, 0, 0, -1, 0, -2.0 / 720, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1});
    settings().hud = {
        .hud_2d_after_composite = true, .hud_aspect_box = scale.x != scale.y, .hud_edges = true};
  }

  // Where the quad alone lands.
  Rect Quad(float left, float top, float right, float bottom) {
    Clear();
    Draw(PrimitiveType::kTriangleStrip, {{{left, top, 0, 1}},
                                         {{right, top, 0, 1}},
                                         {{left, bottom, 0, 1}},
                                         {{right, bottom, 0, 1}}});
    return test::DrawnArea(Picture());
  }
};

// On 2560 x 1080 the HUD's scale is 1.5, which leaves 640 columns over.
TEST(Hud, KeepsItsShapeOnAWideScreen) {
  HudRig rig({2, 1.5});
  EXPECT_EQ(rig.Quad(40, 40, 100, 100), (Rect{60, 60, 90, 90}));
  EXPECT_EQ(rig.Quad(1180, 40, 1240, 100), (Rect{2410, 60, 90, 90}));
  EXPECT_EQ(rig.Quad(610, 200, 670, 260), (Rect{1235, 300, 90, 90}));
  EXPECT_EQ(rig.Quad(0, 300, 200, 320), (Rect{0, 450, 620, 30}));
  EXPECT_EQ(rig.Quad(1080, 300, 1280, 320), (Rect{1940, 450, 620, 30}));
  EXPECT_EQ(rig.Quad(40, 0, 1240, 20), (Rect{80, 0, 2400, 30}));

  // A panel takes what lies within it along, and a line of text stays together.
  EXPECT_EQ(rig.Quad(40, 400, 600, 600), (Rect{60, 600, 840, 300}));
  EXPECT_EQ(rig.Quad(500, 420, 560, 480).x, 750);
  EXPECT_EQ(rig.Quad(360, 140, 380, 150).x, 540);
  EXPECT_EQ(rig.Quad(390, 140, 410, 150).x, 585);

  // The marker's point of the world is at (1800, 900).
  rig.path->hud().markers().Note(900, 600);
  EXPECT_EQ(rig.Quad(890, 590, 910, 610), (Rect{1785, 885, 30, 30}));

  rig.regs.Set(qor::graphics::reg::RB_BLENDCONTROL{
      .color_srcblend = qor::graphics::xenos::BlendFactor::kOne,
      .color_destblend = qor::graphics::xenos::BlendFactor::kOne});
  rig.Color({0.2f, 0, 0, 0});
  EXPECT_EQ(rig.Quad(-40, 0, 1320, 20), (Rect{0, 0, 2560, 30}));
  const auto picture = rig.Picture();
  EXPECT_EQ(picture.at(319, 5)[0], 51);
  EXPECT_EQ(picture.at(320, 5)[0], 102);
  EXPECT_THAT(rig.path->hud().TakeHudLog(),
              testing::StartsWith("12 draws (2 stretched full width, 6 left, 2 right, 2 middle, 0 "
                                  "place unknown; 1 world markers"));

  // A menu stays in the middle in one piece.
  rig.path->hud().EndHudFrame(/*menu_signalled=*/true);
  EXPECT_EQ(rig.Quad(40, 40, 100, 100).x, 380);
}

// However long the frames take, a marker holds for the HUD of its frame and of the next.
TEST(Hud, AWorldMarkerHoldsForTheFrameThatNotedItAndTheNext) {
  HudRig rig({2, 1.5});
  constexpr Rect kOverItsPoint{1785, 885, 30, 30}, kBySide{1975, 885, 30, 30};
  rig.path->hud().markers().Note(900, 600);
  EXPECT_EQ(rig.Quad(890, 590, 910, 610), kOverItsPoint);
  rig.path->hud().EndHudFrame(false);
  EXPECT_EQ(rig.Quad(890, 590, 910, 610), kOverItsPoint);
  rig.path->hud().EndHudFrame(false);
  EXPECT_EQ(rig.Quad(890, 590, 910, 610), kBySide);

  // A frame keeps no more than its share, and places that are not numbers are left out.
  HudMarkers& markers = rig.path->hud().markers();
  for (size_t i = 0; i < HudMarkers::kMostAFrame; ++i) markers.Note(10, 10);
  markers.Note(900, 600);
  markers.Note(NAN, 600);
  EXPECT_EQ(rig.Quad(890, 590, 910, 610), kBySide);
}

TEST(Hud, PlayerScaleWorksAtTheGamesOwnAspect) {
  HudRig rig({1, 1});
  rig.settings().hud.hud_scale = 0.5f;
  rig.settings().hud.minimap_scale = 1.25f;
  EXPECT_EQ(rig.Quad(1180, 40, 1240, 100), (Rect{1230, 20, 30, 30}));
  EXPECT_EQ(rig.Quad(40, 600, 120, 680), (Rect{50, 570, 100, 100}));
  rig.settings().hud.hud_2d_after_composite = false;
  EXPECT_EQ(rig.Quad(1180, 40, 1240, 100), (Rect{1180, 40, 60, 60}));
}

// However long the frames take, the crosshair stays out of the frame that hid it and the next.
TEST(Hud, TheCrosshairIsHiddenForTheFrameThatHidItAndTheNext) {
  test::DrawRig rig;
  rig.PixelShader("tfetch2D r0, r0.xy, tf0; alloc colors; mov oC0, r0");
  rig.BindTexture(
      rig.Texture2D(0x100000, 256, 256, qor::graphics::xenos::TextureFormat::k_8_8_8_8));
  EXPECT_TRUE(rig.Fill());
  HudClassifier& hud = rig.path->hud();
  hud.HideCrosshair();
  rig.clock.Advance(1h);
  EXPECT_FALSE(rig.Fill());
  hud.EndHudFrame(false);
  EXPECT_FALSE(rig.Fill());
  hud.EndHudFrame(false);
  EXPECT_TRUE(rig.Fill());

  // Other pictures stay, and so does the crosshair where it is depth tested.
  hud.HideCrosshair();
  rig.BindTexture(
      rig.Texture2D(0x200000, 128, 256, qor::graphics::xenos::TextureFormat::k_8_8_8_8));
  EXPECT_TRUE(rig.Fill());
}

// The renderer's own HUD goes by the markers that come with the draws; these are kept on the
// clock for other readers.
TEST(HudNotes, AMarkerIsKeptFor200Milliseconds) {
  test::ManualClock clock;
  clock.Advance(1h);
  double x = 0;
  RecordHudMarker(100, 100);
  RecordHudMarker(NAN, 100);
  RecordHudMarker(110, 100);
  EXPECT_TRUE(NearHudMarker(100, 100, 0, &x));
  EXPECT_EQ(x, 100);
  // Of two at the same distance the later one.
  EXPECT_TRUE(NearHudMarker(105, 100, 5, &x));
  EXPECT_EQ(x, 110);
  EXPECT_FALSE(NearHudMarker(300, 100, 10, nullptr));
  clock.Advance(200ms);
  EXPECT_TRUE(NearHudMarker(100, 100, 0, nullptr));
  clock.Advance(1ms);
  EXPECT_FALSE(NearHudMarker(100, 100, 1000, nullptr));

  for (int i = 0; i < 1024; ++i) RecordHudMarker(0, 0);
  RecordHudMarker(500, 500);
  EXPECT_FALSE(NearHudMarker(500, 500, 1, nullptr));
}

TEST(HudClassifier, VerticesThatAreNotFiniteKeepTheDefaultPlace) {
  const std::vector<uint8_t> not_numbers(32, 0xFF);
  const std::array copies{GuestCopy{0, not_numbers}};
  const Float4 rows[] = {{1, 0, 0, 0}, {0, 1, 0, 0}};
  const uint8_t registers[] = {0, 1};
  HudClassifier classifier;
  const HudPlacement placement =
      classifier.ClassifyHudDraw({copies, 4, 1, {rows, registers}}, {.hud_debug = true});
  EXPECT_EQ(placement.mode, HudPlacement::Mode::kPlain);
  EXPECT_EQ(placement.side, 0.5f);
  EXPECT_THAT(classifier.TakeHudLog(),
              testing::HasSubstr("none: x 0.00..0.00 -> unknown; c0(1.000 0.000"));
}

// The classifier's extent leaves such vertices out; the reticle's cut and the scope's log take
// them, where an infinity spoils the transform and a NaN never counts.
TEST(HudGeometry, OnlyTheClassifierLeavesOutVerticesThatAreNotFinite) {
  std::vector<uint8_t> bytes(32);
  const float vertices[] = {0.1f, 0.1f, 0.4f, 0.1f, 0.1f, 0.3f, INFINITY, NAN};
  for (size_t i = 0; i < std::size(vertices); ++i) qor::StoreBE(&bytes[4 * i], vertices[i]);
  const std::array copies{GuestCopy{0, bytes}};
  const Float4 rows[] = {{1, 0, 0, 0}, {0, 1, 0, 0}};
  const uint8_t registers[] = {0, 1};
  const VertexConstants constants{rows, registers};

  EXPECT_FALSE(HudClipExtent(copies, 4, constants));
  const std::optional<Extent> own = InlineExtent(copies, 4);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->x1, INFINITY);
  EXPECT_FLOAT_EQ(own->y1, 0.3f);

  HudClassifier classifier;
  classifier.ClassifyHudDraw({copies, 4, 1, constants}, {.hud_debug = true});
  EXPECT_THAT(classifier.TakeHudLog(), testing::HasSubstr("rows c0: x 0.10..0.40 -> middle"));
}

TEST(Scope, ShaderPairsAndTheLensCut) {
  EXPECT_EQ(ParseShaderPairs("ABC:0,0:5,12,7:F"),
            (std::vector<ShaderPair>{{0xABC, 0}, {0x12, 0}, {7, 15}}));
  const Rect lens{100, 50, 200, 200};
  EXPECT_EQ(CutToLens({0, 100, 1000, 20}, lens), (Rect{100, 100, 200, 20}));
  EXPECT_EQ(CutToLens({400, 0, 50, 60}, lens), (Rect{400, 50, 0, 10}));
}

}  // namespace
}  // namespace prismark
