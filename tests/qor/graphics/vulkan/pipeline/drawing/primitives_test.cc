// The primitives that pass through generated stages, drawn by the plug-in.
#include <gmock/gmock.h>

#include <bit>
#include <optional>
#include <string>

#include "tests/support/newer_driver.h"
#include "tests/support/vulkan_backend/scene.h"

namespace qor::graphics {
namespace {

using test::PresentedPicture;
using test::Scene;
using xenos::PrimitiveType;

constexpr uint32_t kRed = 0xFF0000;

// The number of pixels of a colour in a rectangle.
uint32_t CountIn(const PresentedPicture& picture, uint32_t rgb, uint32_t left, uint32_t top,
                 uint32_t right, uint32_t bottom) {
  uint32_t count = 0;
  for (uint32_t y = top; y < bottom; ++y) {
    for (uint32_t x = left; x < right; ++x) count += picture.Rgb(x, y) == rgb;
  }
  return count;
}

// How the special primitive types reach the host, and on which driver.
struct Route {
  // Whether the vertex shader and index conversion do the geometry shaders' work.
  bool in_vertex_shader;
  // Whether the case always runs on the newer software driver, also when the program does not.
  bool on_the_newer_driver;
};

class ExpandedPrimitives : public testing::TestWithParam<Route> {
 protected:
  // Called first in each case. False when the case has been run in a child on the newer driver,
  // whose verdict it takes; otherwise the backend is made here.
  bool RunsHere() {
    if (GetParam().on_the_newer_driver && !test::RunHereOnTheNewerDriver()) return false;
    const char* forced = GetParam().in_vertex_shader ? "true" : "false";
    backend_.emplace(test::VulkanBackend::Options{
        .flags = {{"vulkan_force_expand_point_sprites_in_vs", forced},
                  {"vulkan_force_expand_rectangle_lists_in_vs", forced},
                  {"vulkan_force_convert_quad_lists_to_triangle_lists", forced}}});
    scene_.emplace(*backend_);
    scene_->Set(reg::PA_SU_POINT_SIZE{.height = 4 * 8, .width = 8 * 8})
        .Set(reg::PA_SU_POINT_MINMAX{.max_size = 64 * 8});
    return true;
  }

  // Points, rectangles and quads of 32 pixels each in a row of their own, centred on each `x`.
  void DrawRows(std::initializer_list<std::pair<float, float>> x_and_kill) {
    Scene::Vertices points, rectangles, quads;
    for (const auto& [x, kill] : x_and_kill) {
      const auto at = [&](float dx, float y) { return Scene::Vertex{x + dx, y, 0.5f, {kill}}; };
      points.push_back(at(0, 4));
      rectangles.insert(rectangles.end(), {at(4, 12), at(-4, 12), at(-4, 16)});
      quads.insert(quads.end(), {at(-4, 22), at(4, 22), at(4, 26), at(-4, 26)});
    }
    scene_->Clear(0).Color(kRed);
    scene_->Draw(PrimitiveType::kPointList, points)
        .Draw(PrimitiveType::kRectangleList, rectangles)
        .Draw(PrimitiveType::kQuadList, quads);
  }

  // Red pixels of the points, the rectangles and the quads.
  std::array<uint32_t, 3> CountRows() {
    const PresentedPicture picture = scene_->Show();
    return {CountIn(picture, kRed, 0, 2, 64, 6), CountIn(picture, kRed, 0, 12, 64, 16),
            CountIn(picture, kRed, 0, 22, 64, 26)};
  }

  std::optional<test::VulkanBackend> backend_;
  std::optional<Scene> scene_;
};

TEST_P(ExpandedPrimitives, CoverTheirPixelsUnlessClippedCulledOrKilled) {
  if (!RunsHere()) return;
  using Counts = std::array<uint32_t, 3>;
  DrawRows({{8, 0}, {31, 0}, {50, 0}});
  EXPECT_EQ(CountRows(), (Counts{96, 96, 96}));

  // The plane keeps the left half, which holds five of the middle primitives' eight columns.
  scene_->Set(regno::PA_CL_UCP_0_X, Scene::Float4{-1, 0, 0, 0});
  const auto draw_with_plane = [&](uint32_t cull_only, uint32_t point_mode) {
    scene_->Set(reg::PA_CL_CLIP_CNTL{.ucp_ena = 1,
                                     .ps_ucp_mode = point_mode,
                                     .ucp_cull_only_ena = cull_only,
                                     .dx_clip_space_def = 1});
    DrawRows({{8, 0}, {31, 0}, {50, 0}});
    return CountRows();
  };
  EXPECT_EQ(draw_with_plane(0, 0), (Counts{64, 52, 52}));
  EXPECT_EQ(draw_with_plane(0, 2), (Counts{52, 52, 52}));
  EXPECT_EQ(draw_with_plane(1, 3), (Counts{64, 64, 64}));

  // The kill comes after the plane among the cull distances. The newer software driver's compiler
  // loses the leading cull distances of a vertex shader whose loop passes a storage buffer's value
  // to an output, as those that expand primitives do, so there the kill is checked alone: a fault
  // of that driver, which shows in a plain shader of a few lines too and that nothing here works
  // around.
  const bool kill_alone = GetParam().in_vertex_shader && test::OnTheNewerDriver();
  if (kill_alone) scene_->Set(reg::PA_CL_CLIP_CNTL{.dx_clip_space_def = 1});
  scene_->VertexShader(std::string(Scene::kFetchVertex) +
                       "alloc position; mov oPos, r1; mov oPts.__z_, r2.xxxx");
  DrawRows({{8, 1}, {20, 0}, {50, 0}});
  EXPECT_EQ(CountRows(), kill_alone ? (Counts{64, 64, 64}) : (Counts{32, 32, 32}));
}

// The planes clip each corner of a point, and the kill stays the kill: a killed point inside the
// plane is dropped, and one whose centre lies outside it keeps its two columns inside.
TEST_P(ExpandedPrimitives, KilledPointsAreDroppedWhenThePlanesClipTheirCorners) {
  if (!RunsHere()) return;
  scene_->Set(regno::PA_CL_UCP_0_X, Scene::Float4{-1, 0, 0, 0});
  scene_->VertexShader(std::string(Scene::kFetchVertex) +
                       "alloc position; mov oPos, r1; mov oPts.__z_, r2.xxxx");
  for (const uint32_t point_mode : {2u, 3u}) {
    SCOPED_TRACE(point_mode);
    scene_->Set(
        reg::PA_CL_CLIP_CNTL{.ucp_ena = 1, .ps_ucp_mode = point_mode, .dx_clip_space_def = 1});
    DrawRows({{8, 1}, {20, 0}, {34, 0}, {50, 0}});
    EXPECT_EQ(CountRows(), (std::array<uint32_t, 3>{40, 40, 40}));
  }
}

TEST_P(ExpandedPrimitives, RectanglesCompleteTheirInterpolatorsAndPointsTakeTheirOwnSize) {
  if (!RunsHere()) return;
  scene_->Clear(0).PixelShader("alloc colors; mov oC0, r0");
  scene_->Draw(PrimitiveType::kRectangleList,
               {{0, 16, 0.5f, {0, 1}}, {16, 0, 0.5f, {1, 0}}, {0, 0, 0.5f, {0, 0}}});
  scene_
      ->VertexShader(std::string(Scene::kFetchVertex) +
                     "alloc position; mov oPos, r1; mov oPts.x___, r2.xxxx")
      .PixelShader("alloc colors; mov oC0, c0")
      .Color(0x0000FF)
      .Draw(PrimitiveType::kPointList, {{40, 16, 0.5f, {10}}});
  const PresentedPicture picture = scene_->Show();
  // 15.5 / 16 of both.
  EXPECT_EQ(picture.Rgb(15, 15), 0xF7F700u);
  EXPECT_EQ(CountIn(picture, 0x0000FF, 35, 11, 45, 21), 100u);
  EXPECT_EQ(picture.Count(0x0000FF), 100u);
}

std::string RouteName(const testing::TestParamInfo<Route>& info) {
  return info.param.in_vertex_shader ? "InTheVertexShader" : "InGeometryShaders";
}

INSTANTIATE_TEST_SUITE_P(Route, ExpandedPrimitives,
                         testing::Values(Route{false, false}, Route{true, false}), RouteName);
INSTANTIATE_TEST_SUITE_P(RouteOnTheNewerDriver, ExpandedPrimitives,
                         testing::Values(Route{false, true}, Route{true, true}), RouteName);

// A patch is drawn 16 pixels wide and high, in the one of four places that its index names. The
// shader pushes y down by 4 v u (1 - u), which is 0 at the corners, so the area tells the level of
// the edge that faces down.
TEST(Tessellation, PatchesCoverTheAreaOfTheirLevels) {
  using enum xenos::TessellationMode;
  using enum PrimitiveType;
  // Each puts u, v and the index into r3.
  constexpr const char* kQuadPatchInputs = "mov r3, r0.yzxx\n";
  constexpr const char* kTrianglePatchInputs = "mov r3, r0; mov r3.__z_, r1.xxxx\n";
  constexpr const char* kLastControlPoint = "mov r3, r0; mov r3.__z_, r1.zzzz\n";
  const uint32_t two = std::bit_cast<uint32_t>(1.0f), four = std::bit_cast<uint32_t>(3.0f);
  const struct {
    PrimitiveType type;
    xenos::TessellationMode mode;
    float max_level;
    const char* inputs;
    std::vector<uint32_t> indexes;
    std::array<int, 4> areas;
  } cases[] = {
      {kQuadPatch, kDiscrete, 1, kQuadPatchInputs, {0x01000002, 0}, {256, 0, 256, 0}},
      {kQuadPatch, kContinuous, 4, kQuadPatchInputs, {1}, {0, 416, 0, 0}},
      {kQuadList, kDiscrete, 2, kLastControlPoint, {0, 1, 2, 3}, {0, 0, 0, 384}},
      {kQuadPatch,
       kAdaptive,
       4,
       kQuadPatchInputs,
       {four, four, two, four, two, two, four, two},
       {384, 416, 0, 0}},
      {kQuadPatch, kAdaptive, 2, kQuadPatchInputs, {four, four, four, four}, {384, 0, 0, 0}},
      {kTrianglePatch, kDiscrete, 2, kTrianglePatchInputs, {3}, {0, 0, 0, 192}},
      {kTriangleList, kDiscrete, 4, kLastControlPoint, {0, 1, 2}, {0, 0, 208, 0}},
      {kTrianglePatch,
       kAdaptive,
       4,
       kTrianglePatchInputs,
       {four, two, four, two, four, two},
       {192, 208, 0, 0}},
  };

  test::VulkanBackend backend;
  Scene scene(backend);
  scene.Color(kRed).VertexConstant(0, {0.5f, -1, 0, 0}).VertexConstant(1, {-1, 1, 0.5f, 1});
  scene.VertexConstant(2, {4}).Set(regno::VGT_HOS_MIN_TESS_LEVEL, 0.0f);
  scene.Set(reg::VGT_OUTPUT_PATH_CNTL{xenos::VGTOutputPath::kTessellationEnable});
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    scene.Clear(0)
        .Set(reg::VGT_HOS_CNTL{c.mode})
        .Set(regno::VGT_HOS_MAX_TESS_LEVEL, c.max_level - 1);
    scene.VertexShader(std::string(c.inputs) + R"(
        mad r4.x___, -r3.xxxx, r3.xxxx, r3.xxxx
        mul r4.x___, r4.xxxx, r3.yyyy
        mad r3._y__, r4.xxxx, c2.xxxx, r3.yyyy
        add r3.x___, r3.xxxx, r3.zzzz
        alloc position; mad oPos, r3.xyxx, c0, c1)");
    const auto count = static_cast<uint32_t>(c.indexes.size());
    const uint32_t address = backend.Allocate(count * sizeof(uint32_t));
    backend.Write(address, c.indexes);
    const reg::VGT_DRAW_INITIATOR initiator{.prim_type = c.type,
                                            .major_mode = xenos::MajorMode::kExplicit,
                                            .index_size = xenos::IndexFormat::kInt32,
                                            .num_indices = count};
    const reg::VGT_DMA_SIZE size{.num_indices = count, .swap_mode = xenos::Endian::kSwapBytesIn32};
    scene.packets().Command(pm4::Opcode::DRAW_INDX, {0, ToWord(initiator), address, ToWord(size)});

    const PresentedPicture picture = scene.Show();
    for (uint32_t place = 0; place < 4; ++place) {
      // Some pixel centres lie on the edges.
      EXPECT_NEAR(CountIn(picture, kRed, 16 * place, 0, 16 * place + 16, 32), c.areas[place], 4);
    }
  }
}

}  // namespace
}  // namespace qor::graphics
