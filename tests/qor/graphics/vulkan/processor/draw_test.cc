/*
 * Draws small scenes through the whole Vulkan backend and checks the presented pixels or the log.
 * A Scene collects register writes and draws as packets, Run executes them, and Show also presents
 * and returns the picture. Shapes have whole-pixel edges, and most checks count the pixels of one
 * exact colour, so a missing or stray pixel fails. Device properties and functions are altered
 * through the backend's options, which take effect while it is being set up. Register state stays
 * in the scene from one draw to the next, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "tests/support/log_capture.h"
#include "tests/support/newer_driver.h"
#include "tests/support/vulkan_backend/scene.h"

namespace qor::graphics {
namespace {

using test::PresentedPicture;
using test::Scene;
using test::VulkanBackend;
using xenos::CompareFunction;
using xenos::PrimitiveType;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// One band of eight columns for each part of the fixed-function state.
void ExpectFixedFunctionPicture(const VulkanBackend::Options& options) {
  VulkanBackend backend(options);
  Scene scene(backend);
  // The clear colour is not black because blending and the write mask below need a visible
  // destination. The rectangle covers columns 1 to 6 and rows 2 to 4, which makes 18 pixels.
  scene.Clear(0x202020).Color(kRed).Rectangle(1, 2, 7, 5);

  scene.Set(
      reg::RB_DEPTHCONTROL{.z_enable = 1, .z_write_enable = 1, .zfunc = CompareFunction::kLess});
  // The two overlap in rows 4 to 7, where blue at 0.75 is not less than the stored 0.25 and fails.
  // Only its rows 8 to 11 remain, 32 pixels.
  scene.Color(kGreen).Rectangle(8, 0, 16, 8, 0.25f).Color(kBlue).Rectangle(8, 4, 16, 12, 0.75f);

  // Front faces store 1 and back faces 2; then only 2 passes.
  scene.Set(reg::RB_DEPTHCONTROL{.stencil_enable = 1,
                                 .backface_enable = 1,
                                 .stencilfunc = CompareFunction::kAlways,
                                 .stencilzpass = xenos::StencilOp::kReplace,
                                 .stencilfunc_bf = CompareFunction::kAlways,
                                 .stencilzpass_bf = xenos::StencilOp::kReplace});
  scene.Set(reg::RB_STENCILREFMASK{1, 0xFF, 0xFF});
  scene.Set(regno::RB_STENCILREFMASK_BF, reg::RB_STENCILREFMASK{2, 0xFF, 0xFF});
  // The second rectangle has its left and right swapped, which reverses its winding and makes it a
  // back face. Rows 0 to 7 therefore hold stencil 1 and rows 8 to 15 hold 2.
  scene.Color(0x404040).Rectangle(16, 0, 24, 8).Rectangle(24, 8, 16, 16);
  scene.Set(reg::RB_DEPTHCONTROL{.stencil_enable = 1, .stencilfunc = CompareFunction::kEqual});
  // This covers the whole band, but only the rows that hold 2 pass. The rows below still have the
  // cleared stencil and keep the clear colour.
  scene.Set(reg::RB_STENCILREFMASK{2, 0xFF, 0}).Color(0x00FFFF).Rectangle(16, 0, 24, 32);
  scene.Set(reg::RB_DEPTHCONTROL());

  scene.Set(reg::RB_BLENDCONTROL{.color_srcblend = xenos::BlendFactor::kConstantColor,
                                 .color_destblend = xenos::BlendFactor::kOne});
  // The white source is scaled by the constant and added to 0x202020. Red is 0.2 * 255 = 51 =
  // 0x33, plus 0x20 gives 0x53; green is 0x66 + 0x20 = 0x86; blue stays 0x20.
  scene.Set(regno::RB_BLEND_RED, std::array{0.2f, 0.4f, 0.0f, 0.0f});
  scene.Color(kWhite).Rectangle(24, 0, 32, 8);
  scene.Set(reg::RB_BLENDCONTROL{.color_srcblend = xenos::BlendFactor::kOne});

  // Only red and blue are written, so white over 0x202020 leaves 0xFF20FF. The full mask has to
  // come back before the next band.
  scene.Set(regno::RB_COLOR_MASK, 0b0101u).Rectangle(32, 0, 40, 8).Set(regno::RB_COLOR_MASK, 0xFu);

  // The corner cuts the rectangle to columns 42 to 47 and rows 29 to 31, again 18 pixels.
  scene.Set(reg::PA_SC_WINDOW_SCISSOR_TL{.tl_x = 42, .tl_y = 29}).Rectangle(40, 0, 48, 32);
  scene.Set(reg::PA_SC_WINDOW_SCISSOR_TL());

  scene.Set(reg::RB_COLORCONTROL{.alpha_func = CompareFunction::kGreater, .alpha_test_enable = 1});
  scene.Set(regno::RB_ALPHA_REF, 0.5f);
  // Alpha 0.25 is not greater than 0.5, so the first rectangle vanishes. Only the single row at
  // 0.75 shows; without the test the count would be 72 rather than 8.
  scene.Color(0xFF8000, 0.25f)
      .Rectangle(48, 0, 56, 8)
      .Color(0xFF8000, 0.75f)
      .Rectangle(48, 8, 56, 9);

  const PresentedPicture picture = scene.Show();
  ASSERT_EQ(picture.width, Scene::kWidth);
  ASSERT_EQ(picture.height, Scene::kHeight);
  const struct {
    const char* what;
    uint32_t rgb, left, top, count;
  } kAreas[] = {
      {"coverage", kRed, 1, 2, 6 * 3},          {"nearer", kGreen, 8, 0, 8 * 8},
      {"farther", kBlue, 8, 8, 8 * 4},          {"front stencil", 0x404040, 16, 0, 8 * 8},
      {"back stencil", 0x00FFFF, 16, 8, 8 * 8}, {"blending", 0x538620, 24, 0, 8 * 8},
      {"write mask", 0xFF20FF, 32, 0, 8 * 8},   {"scissor", kWhite, 42, 29, 6 * 3},
      {"alpha test", 0xFF8000, 48, 8, 8},
  };
  uint32_t covered = 0;
  for (const auto& area : kAreas) {
    EXPECT_EQ(picture.Rgb(area.left, area.top), area.rgb) << area.what;
    EXPECT_EQ(picture.Count(area.rgb), area.count) << area.what;
    covered += area.count;
  }
  // Whatever the areas don't cover must still be the clear colour, which catches pixels of an
  // unexpected colour anywhere in the picture.
  EXPECT_EQ(picture.Count(0x202020), Scene::kWidth * Scene::kHeight - covered);
}

TEST(VulkanDraw, FixedFunctionStateWithDynamicRendering) { ExpectFixedFunctionPicture({}); }

TEST(VulkanDraw, FixedFunctionStateWithRenderPasses) {
  ExpectFixedFunctionPicture({.flags = {{"vulkan_dynamic_rendering", "false"}}});
}

TEST(VulkanDrawNewerDriver, FixedFunctionStateWithSparseMemoryOnBothPaths) {
  if (!test::RunHereOnTheNewerDriver()) return;
  // Both values of the flag must give the same picture as the tests above.
  for (const char* path : {"fbo", "fsi"}) {
    SCOPED_TRACE(path);
    ExpectFixedFunctionPicture({.flags = {{"render_target_path_vulkan", path}}});
  }
}

TEST(VulkanDraw, EachDrawSeesItsOwnConstantsTexturesAndVertices) {
  VulkanBackend backend({.flags = {{"vulkan_submit_on_primary_buffer_end", "false"}}});
  Scene scene(backend);
  // The addresses stay the same in all seven frames while their contents change, so data kept from
  // an earlier frame would show as that frame's number.
  const uint32_t textures[] = {backend.Allocate(8192), backend.Allocate(8192)};
  const uint32_t vertices = backend.Allocate(4096);

  for (uint32_t frame = 1; frame <= 7; ++frame) {
    SCOPED_TRACE(frame);
    // Frames 5 and 7 begin with the caches cleared or the GPU's copy of memory invalidated, and
    // must look no different from the others.
    if (frame == 5) backend.graphics().ClearCaches();
    if (frame == 7) backend.graphics().InvalidateGpuMemory();
    scene.Clear(0).DefaultShaders();
    scene.Color(frame).Rectangle(0, 0, 4, 4).Color(frame << 8).Rectangle(4, 0, 8, 4);

    // Another packing of the same registers, and a bool constant.
    scene.PixelConstant(200, {1, 0, 0, 1}).PixelConstant(7, {0, 1, 0, 1});
    scene.PixelShader("alloc colors; mov oC0, c7; cexec b130; mov oC0, c200");
    // Bool constants are packed 32 to a register, so b130 is bit 2 of register 4. With 0 the
    // conditional move is skipped and c7 gives green; with 4 it runs and c200 gives red.
    scene.Set(regno::kBoolConstants.first + 4, 0u).Rectangle(8, 0, 12, 4);
    scene.Set(regno::kBoolConstants.first + 4, 4u).Rectangle(12, 0, 16, 4);

    scene.PixelShader("tfetch2D r0, r0.xy, tf3; alloc colors; mov oC0, r0");
    for (uint32_t i = 0; i < 2; ++i) {
      // The colour sits in the upper three bytes of each word: frame 3 and i = 0 give 0x03000100,
      // which is shown as 0x030001. The 2048 words fill the 8192 bytes allocated.
      backend.Write(textures[i], std::vector<uint32_t>(2048, (frame << 16 | (i + 1)) << 8));
      scene.Set(regno::TextureFetchConstant(3), Scene::ResolvedTexture(textures[i]));
      scene.Rectangle(16 + 4 * i, 0, 20 + 4 * i, 4);
    }

    scene.DefaultShaders().Color(kWhite);
    for (const float left : {0.0f, 8.0f}) {
      // Both draws take their vertices from one address, with a Run between them. If the second
      // set of vertices reached the first draw, both would cover the same columns and the count
      // would be frame, not twice that.
      scene.BindVertices(Scene::RectangleVertices(left, 8, left + frame, 9), vertices);
      scene.packets().Draw(PrimitiveType::kTriangleList, 6);
      scene.Run();
    }

    const PresentedPicture picture = scene.Show();
    const uint32_t expected[] = {frame, frame << 8, kGreen, kRed, frame << 16 | 1, frame << 16 | 2};
    for (uint32_t i = 0; i < std::size(expected); ++i)
      EXPECT_EQ(picture.Rgb(4 * i, 0), expected[i]);
    EXPECT_EQ(picture.Count(kWhite), 2 * frame);
  }
}

// Runs of float constants are written as one and invalidate the stages that they reach: the last
// vertex constant and the first pixel constant lie on either side of the border between them.
TEST(VulkanDraw, ARunOfFloatConstantsReachesEachStageThatItCovers) {
  VulkanBackend backend({.flags = {{"vulkan_submit_on_primary_buffer_end", "false"}}});
  Scene scene(backend);
  scene.Clear(0);
  // The output is the sum of vertex constant 255, passed on as an interpolator, and pixel constant
  // 0, so one colour shows whether both stages saw the latest values.
  scene.VertexShader(std::string(Scene::kFetchVertex) +
                     "alloc position; mov oPos, r1; alloc interpolators; mov o0, c255");
  scene.PixelShader("alloc colors; add oC0, r0, c0");
  // The order of the rows matters, since a side that a run leaves out keeps its value from the row
  // before. The third adds its (0, 0, 1, 0) to the (0, 1, 0, 1) left by the second and gives cyan;
  // the fourth adds (1, 0, 0, 1) to the third's vertex constant and gives magenta.
  const struct {
    uint32_t first;
    std::vector<float> vertex_last, pixel_first;
    uint32_t rgb;
  } kRuns[] = {
      {250, {1, 0, 0, 0}, {0, 0, 0, 1}, kRed},
      {255, {0, 0, 0, 0}, {0, 1, 0, 1}, kGreen},
      {200, {0, 0, 1, 0}, {}, 0x00FFFF},
      {256, {}, {1, 0, 0, 1}, 0xFF00FF},
  };
  for (uint32_t i = 0; i < std::size(kRuns); ++i) {
    const auto& run = kRuns[i];
    // Pixel constants start at 256, so this fills the vertex part of the run. Starting at 250 it
    // is six constants, 24 floats. The filler of 0.5 would give a wrong colour if it landed in a
    // constant that is read.
    std::vector<float> values(4 * (256 - run.first), 0.5f);
    if (!run.vertex_last.empty()) std::ranges::copy(run.vertex_last, values.end() - 4);
    values.insert(values.end(), run.pixel_first.begin(), run.pixel_first.end());
    // Only the run that starts at 256 gets here. It is stretched to 40 constants, all on the pixel
    // side.
    if (run.vertex_last.empty()) values.resize(4 * 40, 0.5f);
    std::vector<uint32_t> words(values.size());
    std::ranges::transform(values, words.begin(),
                           [](float f) { return std::bit_cast<uint32_t>(f); });
    scene.packets().Registers(regno::FloatConstant(run.first), words);
    scene.Rectangle(4 * i, 0, 4 * i + 4, 4);
  }
  const PresentedPicture picture = scene.Show();
  for (uint32_t i = 0; i < std::size(kRuns); ++i) {
    EXPECT_EQ(picture.Rgb(4 * i, 0), kRuns[i].rgb) << kRuns[i].first;
    EXPECT_EQ(picture.Count(kRuns[i].rgb), 16u) << kRuns[i].first;
  }
}

TEST(VulkanDraw, IndexesComeFromGuestMemoryConvertedOrBuiltIn) {
  for (const bool has_full_indexes : {true, false}) {
    SCOPED_TRACE(has_full_indexes);
    VulkanBackend backend({.alter_device = [&](ui::vulkan::VulkanDevice& device) {
      // Without this feature Vulkan need not accept index values above 2^24 - 1, so 32-bit guest
      // indexes may have to take another path. The picture must be the same either way.
      device.properties().fullDrawIndexUint32 = has_full_indexes;
    }});
    Scene scene(backend);
    const auto square = [](float x) {
      return Scene::Vertices{{x, 0}, {x + 4, 0}, {x + 4, 4}, {x, 4}};
    };
    const auto draw = [&](uint32_t rgb, float x, PrimitiveType type, xenos::IndexFormat format,
                          const std::vector<uint32_t>& words) {
      // Each draw has its own memory, so that its words can't replace those of a draw whose packet
      // has yet to run.
      const uint32_t address = backend.Allocate(64);
      backend.Write(address, words);
      scene.Color(rgb).BindVertices(square(x));
      scene.packets().DrawIndexed(type, 4 * words.size() / GetIndexSize(format), address, format);
    };
    scene.Clear(0);
    // Two 16-bit indexes share a word with the upper half first, so these read 0, 1, 2, 0, 2, 3.
    // In the wrong order the triangles would repeat a corner and cover nothing.
    draw(1, 0, PrimitiveType::kTriangleList, xenos::IndexFormat::kInt16,
         {0x00001, 0x20000, 0x20003});
    draw(2, 8, PrimitiveType::kTriangleList, xenos::IndexFormat::kInt32, {0, 1, 2, 0, 2, 3});
    // This unpacks to 1, 2, 3, 0, a fan around corner 1 that still covers the whole square.
    draw(3, 16, PrimitiveType::kTriangleFan, xenos::IndexFormat::kInt16, {0x10002, 0x30000});
    scene.Color(4).Draw(PrimitiveType::kTriangleFan, square(24));
    const PresentedPicture picture = scene.Show();
    for (uint32_t rgb = 1; rgb <= 4; ++rgb) EXPECT_EQ(picture.Count(rgb), 16u) << rgb;
  }
}

TEST(VulkanDraw, ABadDrawOrSwapGivesItsMessageAndSparesTheNextFrame) {
  test::LogCapture log;
  VulkanBackend backend;
  // Run before the Scene exists, so that no shader has been set yet.
  backend.Run(test::PacketStream().Draw(PrimitiveType::kTriangleList, 3));
  EXPECT_TRUE(log.Has("failed at missing_vertex_shader (prim_type=4, index_count=3,"));

  Scene scene(backend);
  const auto draw_with = [&](xenos::FetchConstantType type, uint32_t address) {
    scene.Set(regno::VertexFetchConstant(Scene::kVertexFetchConstant),
              xenos::yu_gpu_vertex_fetch_t{.type = type, .address = address / 4, .size = 64});
    scene.packets().Draw(PrimitiveType::kTriangleList, 3);
  };
  draw_with(xenos::FetchConstantType::kInvalidTexture, 0x1000);
  draw_with(xenos::FetchConstantType::kInvalidVertex, 0x1000);
  // The fetch size is 64 words, or 256 bytes, so this range starts 16 bytes short of 0x20000000
  // and runs past it.
  draw_with(xenos::FetchConstantType::kVertex, 0x1FFFFFF0);
  scene.Draw(static_cast<PrimitiveType>(9), Scene::RectangleVertices(0, 0, 8, 8));
  scene.packets().Present(xenos::yu_gpu_texture_fetch_t(), 64, 32);
  scene.Run();
  EXPECT_TRUE(log.Has("Vertex fetch constant 95 (00001000 00000100) is completely invalid!"));
  EXPECT_TRUE(log.Has("Vertex fetch constant 95 (00001001 00000100) has \"invalid\" type!"));
  EXPECT_TRUE(log.Has("Failed to request vertex buffer at 0x1FFFFFF0 (size 256)"));
  EXPECT_TRUE(log.Has("failed at primitive_processing (prim_type=9,"));
  EXPECT_TRUE(log.Has("swap_texture_view=NULL"));
  // None of the failures above may leave a picture behind; the swap had no usable texture.
  EXPECT_FALSE(backend.Capture());

  // The same backend then has to draw an ordinary frame with nothing left over from the failures.
  EXPECT_EQ(scene.Clear(kBlue).Color(kRed).Rectangle(0, 0, 4, 4).Show().Count(kRed), 16u);
}

TEST(VulkanDraw, TheFrameLogListsTheFramesAskedFor) {
  test::ScopedEnv setting("QOR_DEV_FRAME_LOG", "0,2");
  test::LogCapture log;
  VulkanBackend backend;
  Scene scene(backend);
  for (int frame = 0; frame < 4; ++frame) scene.Rectangle(0, 0, 4, 4).Show();
  // Frames 0 and 2 of the four are asked for. The draw, resolve and end lines are expected for
  // both, the start line once.
  EXPECT_EQ(log.Count("Frame log: frame start"), 1);
  EXPECT_EQ(
      log.Count("pitch 64 msaa 1 z off func 0 @1024:f0 off 0,0 scissor 64x32 rt0@0:f0 count 6"), 2);
  EXPECT_EQ(log.Count("Frame log: resolve 0 rt0@0:f0 -> 01000000 format 6 pitch 64 height 32"), 2);
  EXPECT_EQ(log.Count("Frame log: frame end, 1 draws, 1 resolves"), 2);
}

TEST(VulkanSetup, ADeviceWithoutGeometryShadersOrLineFillsWarnsAndDrawsAllTheSame) {
  test::LogCapture log;
  VulkanBackend backend({.alter_device = [](ui::vulkan::VulkanDevice& device) {
    device.properties().geometryShader = false;
    device.properties().fillModeNonSolid = false;
  }});
  Scene scene(backend);
  // A rectangle list gives three corners and the fourth, (16, 16), is implied. All 64 pixels must
  // appear although no geometry shader can add that corner.
  scene.Clear(0).Color(kRed).Draw(PrimitiveType::kRectangleList, {{8, 8}, {16, 8}, {8, 16}});
  EXPECT_EQ(scene.Show().Count(kRed), 64u);
  EXPECT_TRUE(
      log.Has("Vulkan geometryShader is not supported by the device; primitive fallback "
              "conversion/expansion paths will be used"));
  EXPECT_TRUE(
      log.Has("Vulkan fillModeNonSolid is not supported by the device; line/point polygon modes "
              "will fall back to solid fill"));
}

TEST(VulkanSetupDeathTest, AMissingFeatureAndALostDeviceAreFatal) {
  // In this style the child process starts the test again from its beginning instead of forking in
  // the middle, which matters when a driver may have threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto show_with = [](auto alter_device) {
    VulkanBackend backend({.alter_device = alter_device, .with_validation = false});
    Scene(backend).Show();
  };
  EXPECT_DEATH(show_with([](ui::vulkan::VulkanDevice& device) {
                 device.properties().fragmentStoresAndAtomics = false;
               }),
               "Unable to setup command processor internal state");
  {
    // Set in the test's own body, so the child, which runs the body again, has it too.
    test::ScopedFlag required("vulkan_require_geometry_shader", "true");
    EXPECT_DEATH(show_with([](ui::vulkan::VulkanDevice& device) {
                   device.properties().geometryShader = false;
                 }),
                 "Vulkan geometryShader is required for GPU emulation "
                 ".vulkan_require_geometry_shader=true.*Unable to setup command processor "
                 "internal state");
  }
  EXPECT_DEATH(show_with([](ui::vulkan::VulkanDevice& device) {
                 // A lambda without captures converts to the function pointer type of the table,
                 // with its parameters deduced from it.
                 device.functions().vkQueueSubmit = [](auto...) { return VK_ERROR_DEVICE_LOST; };
               }),
               "Graphics device lost");
}

}  // namespace
}  // namespace qor::graphics
