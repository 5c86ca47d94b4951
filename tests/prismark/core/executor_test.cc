// Hand-made commands on a real device, read back against hand arithmetic.

#include "prismark/core/executor.h"

#include <dlfcn.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <vulkan/vulkan.h>

#include <bit>
#include <functional>
#include <tuple>

#include "qor/base/byte_order.h"
#include "qor/graphics/guest/registers.h"
#include "tests/support/draw_path/draw_rig.h"
#include "tests/support/gfx/x11_window.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait.h"

namespace {

// While set, the device makes no colour target that can be sampled: no frame image can be made.
bool g_refuse_frame_images = false;

}  // namespace

// Takes the place of the loader's for the whole program.
extern "C" VKAPI_ATTR VkResult VKAPI_CALL vkGetPhysicalDeviceImageFormatProperties(
    VkPhysicalDevice device, VkFormat format, VkImageType type, VkImageTiling tiling,
    VkImageUsageFlags usage, VkImageCreateFlags flags, VkImageFormatProperties* properties) {
  // RTLD_NEXT finds the definition after this one in the search order, which is the loader's. A
  // plain lookup by name could return this function and recurse.
  static const auto real = reinterpret_cast<PFN_vkGetPhysicalDeviceImageFormatProperties>(
      dlsym(RTLD_NEXT, "vkGetPhysicalDeviceImageFormatProperties"));
  // Both usages must be asked for together; an image that is just sampled, or just drawn to, is
  // still answered by the real function.
  constexpr VkImageUsageFlags kFrameImage =
      VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  if (g_refuse_frame_images && (usage & kFrameImage) == kFrameImage) {
    return VK_ERROR_FORMAT_NOT_SUPPORTED;
  }
  return real(device, format, type, tiling, usage, flags, properties);
}

namespace prismark {
namespace {

using namespace qor::graphics;
using namespace std::chrono_literals;
using test::Rgba8;
using Fetch = xenos::yu_gpu_texture_fetch_t;
using Kind = RenderTargets::Kind;
using Binding = HostTargets::Binding;

constexpr uint32_t kWidth = 80, kHeight = 32;
constexpr uint32_t kAddress = 0x100000;
// The third number places a surface in render-target memory, in tiles of 80x16 samples. Colour
// takes tiles 0 and 1 and depth takes tiles 100 and 101, so neither overwrites the other unless a
// test chooses overlapping surfaces.
constexpr GuestSurface kColor{1, kWidth, 0, kWidth, kHeight};
constexpr GuestSurface kDepth{2, kWidth, 100, kWidth, kHeight, /*depth=*/true};
constexpr GuestColor kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1};
constexpr Rgba8 kRed8{255, 0, 0, 255}, kGreen8{0, 255, 0, 255}, kBlack8{0, 0, 0, 255};
constexpr ResolveFlags kFromDepth{ResolveFlags::kDepthSource};
constexpr uint32_t kClearsColor = 0x100, kClearsDepth = 0x200;
constexpr uint32_t kEffectsCaller = 0x82000010;

Fetch Texture(uint32_t width = kWidth, uint32_t height = kHeight,
              xenos::TextureFormat format = xenos::TextureFormat::k_8_8_8_8) {
  // The fetch constant holds the address in pages and the sizes minus one, so a width of 80 is
  // stored as 79.
  return Fetch{.format = format,
               .base_address = kAddress >> xenos::kTexturePageSizeLog2,
               .size = ToWord(xenos::TextureSize2D{width - 1, height - 1}),
               .swizzle = xenos::kTextureSwizzleXYZW,
               .dimension = xenos::DataDimension::k2DOrStacked};
}

// Builds the renderer's parts on a real device and runs single commands through the executor on
// the test's own thread, so a result can be read back as soon as Run returns. The executor holds
// on to the context, queue and handshake, which are therefore declared before it. gpu_ is optional
// because it can be made only after the constructor has created the device.
class Execution : public testing::Test {
 protected:
  explicit Execution(const RenderScale& scale = {}) {
    const HostWindow host{window_.native(), [this](bool height) {
                            // Reports a window without an area on request, while the real X11
                            // window keeps its size.
                            if (!window_has_area_) return 0u;
                            return height ? window_.height() : window_.width();
                          }};
    if (!render_.device.Create(host, false, [this](auto& desc) { messages_.Attach(desc); }) ||
        !render_.blitter.Initialize(render_.render_device())) {
      qor::FatalError("no device");
    }
    render_.targets.Initialize(render_.render_device(), scale);
    render_.resolved.Initialize(render_.render_device(), scale);
    gpu_.emplace(render_.context());
  }

  template <typename Payload>
  void Run(const Payload& payload) {
    // The command carries just the payload: no register writes and no copied bytes.
    executor_.Execute({payload});
  }
  void Fill(const GuestColor& color, std::optional<GuestRect> rect = {},
            const GuestSurface& surface = kColor) {
    Run(ClearCommand{.surfaces = {.color = {surface}}, .rect = rect, .color = color});
  }
  void FillDepth(double depth, uint8_t stencil = 0, std::optional<GuestRect> rect = {}) {
    // The two flags clear depth and stencil together, so a test that gives no stencil value resets
    // it to 0.
    Run(ClearCommand{{.depth = kDepth}, true, true, rect, {}, depth, stencil});
  }

  // Needs an earlier resolve to kAddress, as the result is dereferenced without a check.
  ResolvedTexture& Resolved() { return *render_.resolved.FindNewest(kAddress); }
  gfx::Texture* Target(const GuestSurface& surface) {
    return render_.targets.Get(surface)->texture;
  }

  // The host pixels that have this value must make up exactly that rectangle.
  template <typename Texel>
  static void ExpectArea(const test::Image<Texel>& image, const Texel& value,
                         const GuestRect& host) {
    for (int32_t y = 0; y < std::ssize(image.texels) / image.width; ++y) {
      for (int32_t x = 0; x < static_cast<int32_t>(image.width); ++x) {
        // The bounds are signed and exclusive at the right and bottom. An empty rectangle contains
        // no pixel, so passing {} demands that the value appears nowhere in the image.
        const bool inside = x >= host.left && x < host.right && y >= host.top && y < host.bottom;
        ASSERT_EQ(image.at(x, y) == value, inside) << x << ", " << y;
      }
    }
  }

  const Profile profile_{.output_width = kWidth,
                         .output_height = kHeight,
                         .effects_caller = kEffectsCaller,
                         .box_2d_after_composite = true};
  test::LogCapture log_;
  test::GfxMessages messages_;
  test::X11Window window_{200, 64};
  // As the SDK has it.
  bool window_has_area_ = true;
  RenderContext render_{profile_};
  CommandQueue queue_;
  Handshake handshake_;
  Executor executor_{render_, queue_, handshake_, {}};
  std::optional<test::Gpu> gpu_;
};

class Scaled : public testing::WithParamInterface<RenderScale>, public Execution {
 protected:
  Scaled() : Execution(GetParam()) {}

  // For even rows, which scale without rounding.
  static GuestRect Host(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // At a scale of 2 by 1.5, Host(4, 2, 10, 8) is {8, 3, 20, 12}. An odd row such as 3 would give
    // 4.5 and be cut to 4, which need not be how the renderer rounds.
    const auto [x, y] = GetParam();
    return {int32_t(left * x), int32_t(top * y), int32_t(right * x), int32_t(bottom * y)};
  }
};

INSTANTIATE_TEST_SUITE_P(, Scaled, testing::Values(RenderScale{1, 1}, RenderScale{2, 1.5f}),
                         [](const auto& info) { return info.index == 0 ? "Plain" : "Uneven"; });

TEST_P(Scaled, ClearsAreCutToTheTarget) {
  // The second rectangle reaches outside on three sides and is cut. The third has its right edge
  // left of its left edge, and the fourth lies outside the target, so neither may clear a pixel.
  const std::pair<GuestRect, GuestRect> kCases[] = {
      {{4, 2, 10, 8}, Host(4, 2, 10, 8)},
      {{-5, 20, 9000, INT32_MAX}, Host(0, 20, kWidth, kHeight)},
      {{10, 2, 4, 8}, {}},
      {{100, 100, 200, 200}, {}},
  };
  for (const auto& [rect, host] : kCases) {
    Fill(kGreen);
    Fill(kRed, rect);
    ExpectArea(gpu_->Read(Target(kColor)), kRed8, host);
  }
}

TEST_P(Scaled, AResolveCopiesItsRectangleToItsPoint) {
  Fill(kRed, GuestRect{10, 4, 30, 12});
  // Source column 20 goes to column 8 and row 2 to row 4, a shift of -12 and +2. The red columns
  // 20 to 30 land on 8 to 18 and are cut at the texture's width of 16, and rows 4 to 12 land on 6
  // to 14.
  Run(ResolveCommand{.source = kColor,
                     .source_rect = GuestRect{20, 2, 9000, 9000},
                     .destination = Texture(16, 16),
                     .destination_point = GuestPoint{8, 4}});
  // The texture's edge cuts it.
  ExpectArea(gpu_->Read(Resolved().texture), kRed8, Host(8, 6, 16, 14));

  Fill(kGreen);
  // The first rectangle begins just past the right edge. In the second, the target's first column
  // would land 2^31 texels right of the destination point, so the arithmetic must not wrap around.
  // The texture keeps its earlier picture, and no green shows up in either case.
  for (const GuestRect& outside : {GuestRect{kWidth, 0, 99, 8}, {INT32_MIN, 0, INT32_MAX, 8}}) {
    Run(ResolveCommand{.source = kColor, .source_rect = outside, .destination = Texture(16, 16)});
    ExpectArea(gpu_->Read(Resolved().texture), kGreen8, {});
  }
}

TEST_P(Scaled, AResolveSwapsAndScalesColorsIntoACubeFace) {
  Fill({0.2f, 0.4f, 0, 0.2f});
  Fetch cube = Texture(16, 16);
  cube.dimension = xenos::DataDimension::kCube;
  Run(ResolveCommand{.source = kColor,
                     .destination = cube,
                     .slice = 3,
                     .copy_dest_info = ToWord(
                         reg::RB_COPY_DEST_INFO{.copy_dest_exp_bias = 1, .copy_dest_swap = 1})});
  // An exponent bias of 1 doubles the values to 0.4, 0.8, 0 and 0.4, which are 102, 204, 0 and 102
  // in eight bits. The swap then exchanges red and blue. Face 2 is read as well, to show that
  // slice 3 alone was written.
  EXPECT_THAT(gpu_->Read(Resolved().texture, 0, 3).texels, testing::Each(Rgba8{0, 204, 102, 102}));
  EXPECT_THAT(gpu_->Read(Resolved().texture, 0, 2).texels, testing::Each(Rgba8{}));
}

TEST_P(Scaled, AFixedPointTargetIsBroughtToItsTexturesRange) {
  constexpr auto kFormat = xenos::TextureFormat::k_16_16_16_16;
  // The 5 above bit 16 selects the 16-bit fixed-point colour format, which spans -32 to 32. The
  // texture spans -1 to 1, so a fill of 8 has to read as 8 / 32 = 0.25.
  constexpr GuestSurface kFixed{1, kWidth, 5 << 16, kWidth, kHeight};
  Fill({8, 8, 8, 8}, {}, kFixed);
  Run(ResolveCommand{
      .source = kFixed,
      .destination = Texture(8, 8, kFormat),
      .copy_dest_info = ToWord(reg::RB_COPY_DEST_INFO{.copy_dest_format = kFormat})});
  EXPECT_NEAR(gpu_->ReadFloats(Resolved().view_2d).at(1, 1)[0], 0.25, 1e-3);
}

TEST_P(Scaled, AMultisampledSurfaceReadsTheLaterTargetOverItsMemory) {
  // The 2 above bit 16 selects four samples to a pixel, two by two. These 40x16 pixels are
  // therefore 80x32 samples, exactly the memory of kColor, and a rectangle in kColor has half its
  // coordinates here: {8, 4, 24, 16} becomes {4, 2, 12, 8}. Whichever target was written last
  // supplies the contents, so the second green fill hides the red again.
  constexpr GuestSurface kHalf{3, kWidth / 2 | 2 << 16, 0, kWidth / 2, kHeight / 2};
  const ResolveCommand resolve{.source = kHalf, .destination = Texture(kWidth / 2, kHeight / 2)};
  Fill(kGreen, {}, kHalf);
  Fill(kRed, GuestRect{8, 4, 24, 16});
  Run(resolve);
  ExpectArea(gpu_->Read(Resolved().texture), kRed8, Host(4, 2, 12, 8));
  Fill(kGreen, {}, kHalf);
  Run(resolve);
  EXPECT_THAT(gpu_->Read(Resolved().texture).texels, testing::Each(kGreen8));
}

TEST_P(Scaled, DepthIsAlsoPackedOnceItHasBeenReadAsWords) {
  const ResolveCommand resolve{
      .flags = kFromDepth,
      .source = kDepth,
      .destination = Texture(kWidth, kHeight, xenos::TextureFormat::k_24_8)};
  FillDepth(0);
  FillDepth(1, 0x5A, GuestRect{2, 2, 6, 4});
  Run(resolve);
  ExpectArea(gpu_->Read<float>(Resolved().texture), 1.0f, Host(2, 2, 6, 4));
  EXPECT_FALSE(Resolved().packed_written);
  // Stands for a read of the texture as words. The first resolve wrote the float depth alone, and
  // the wish takes effect at the next resolve. Depth 1 fills the upper 24 bits with ones and the
  // stencil sits in the low byte, hence 0x5A followed by three 255s.
  Resolved().packed_wanted = true;
  Run(resolve);
  ExpectArea(gpu_->Read(Resolved().packed_texture), {0x5A, 255, 255, 255}, Host(2, 2, 6, 4));
}

TEST_P(Scaled, ColorWordsOverADepthSurfaceBecomeItsDepth) {
  // Same tile base as kDepth but a colour surface, so both describe the same memory.
  constexpr GuestSurface kOverDepth{3, kWidth, kDepth.color_depth_info, kWidth, kHeight};
  const ResolveCommand resolve{
      .flags = kFromDepth,
      .source = kDepth,
      .destination = Texture(kWidth, kHeight, xenos::TextureFormat::k_24_8)};
  FillDepth(0.5);
  // Red is the low byte and becomes the stencil, 0; green, blue and alpha become the 24 bits of
  // depth, 0xFFFFFF, which is 1. Depth tiles have their two 40-sample halves exchanged, so columns
  // 4 to 10 of the colour surface turn up at 44 to 50.
  Fill({0, 1, 1, 1}, GuestRect{4, 2, 10, 6}, kOverDepth);
  Run(resolve);
  // The halves of a depth tile lie the other way round.
  ExpectArea(gpu_->Read<float>(Resolved().texture), 1.0f, Host(44, 2, 50, 6));

  // Depth that is written later holds.
  FillDepth(0);
  Run(resolve);
  EXPECT_THAT(gpu_->Read<float>(Resolved().texture).texels, testing::Each(0));
}

TEST_P(Scaled, ASkippedResolveStillClears) {
  Fetch volume = Texture();
  volume.dimension = xenos::DataDimension::k3D;
  // Neither a mip level above 0 nor a volume texture is copied. The clears that belong to the
  // resolve must happen all the same, limited to the source rectangle.
  for (const auto& [destination, level] : {std::pair{Texture(), 1u}, {volume, 0u}}) {
    Fill(kGreen);
    FillDepth(0);
    Run(ResolveCommand{.flags = {kClearsColor | kClearsDepth},
                       .source = kColor,
                       .depth_surface = kDepth,
                       .source_rect = GuestRect{2, 2, 8, 6},
                       .destination = destination,
                       .level = level,
                       .clear_color = kRed,
                       .clear_depth = 1});
    ExpectArea(gpu_->Read(Target(kColor)), kRed8, Host(2, 2, 8, 6));
    ExpectArea(gpu_->ReadFloats(Target(kDepth)), {1, 0, 0, 1}, Host(2, 2, 8, 6));
  }
  Run(FrameEndCommand{1});
  // Two passes of the loop with two fills each make the 4 clears; those done by the resolves
  // themselves are not counted among them. No texture may have been made for a skipped resolve.
  EXPECT_TRUE(log_.Has("4 clears, 0 resolves (2 skipped"));
  EXPECT_EQ(render_.resolved.size(), 0);

  // Every source number from 4 on names the depth buffer, which the resolve then clears itself.
  FillDepth(0);
  Run(ResolveCommand{.flags = {(ResolveFlags::kDepthSource + 3) | kClearsDepth},
                     .source = kDepth,
                     .clear_depth = 1});
  ExpectArea(gpu_->ReadFloats(Target(kDepth)), {1, 0, 0, 1}, Host(0, 0, kWidth, kHeight));
}

TEST_F(Execution, ADestinationEndsWithGuestMemory) {
  Fetch last_page = Texture(2048, 2048);
  // Page 0x1FFFF is the last of the 512 MB of physical memory. The texture would need 16 MB, of
  // which only one page, 0x1000 bytes, exists.
  last_page.base_address = 0x1FFFF;
  Run(ResolveCommand{.source = kColor, .destination = last_page});
  EXPECT_EQ(render_.resolved.FindNewest(0x1FFFF000)->covered_bytes, 0x1000);
}

TEST_F(Execution, ASurfacesTargetDependsOnItsUse) {
  constexpr GuestSurface kMap{3, 80, 200, 64, 64, /*depth=*/true};
  render_.targets.set_scale(Kind::kShadow, {2, 2});
  HostTargets targets(render_);
  EXPECT_EQ(targets.TargetFor(kMap)->width, 64);
  // Bound without colour, the map counts as a shadow map and gets that kind's scale, 64 * 2 = 128.
  // A later request that names no binding repeats the last use, until a draw with colour makes it
  // an ordinary target again. kDepth shows that being bound without colour is not enough by
  // itself: it keeps its width.
  EXPECT_EQ(targets.TargetFor(kMap, Binding::kNoColor)->width, 128);
  EXPECT_EQ(targets.TargetFor(kMap)->width, 128);
  EXPECT_EQ(targets.TargetFor(kMap, Binding::kWithColor)->width, 64);
  EXPECT_EQ(targets.TargetFor(kDepth, Binding::kNoColor)->width, kWidth);

  // While tiling is on, a target is at least as large as one tile: the height grows from 32 to 64,
  // and the width stays 80 because the tile's 40 is less. Ending the tiling brings the old height
  // back.
  targets.BeginTiling({.tile_count = 2, .width = 40, .height = 64});
  EXPECT_EQ(targets.TargetFor(kColor)->width, kWidth);
  EXPECT_EQ(targets.TargetFor(kColor)->height, 64);
  EXPECT_EQ(targets.TargetFor({}), nullptr);
  targets.EndTiling({});
  EXPECT_EQ(targets.TargetFor(kColor)->height, kHeight);
}

TEST_F(Execution, AReducedViewIsEnlargedAtItsEnd) {
  render_.modes.reduced = true;
  render_.targets.set_scale(Kind::kReduced, {0.5f, 0.5f});
  Fill(kGreen);
  // From here to the upscale point the fills go to the reduced target. The full-size one still
  // shows the earlier green, and the upscale then covers it with the red.
  Run(ViewCommand{ViewProjection{}});
  Fill(kRed);
  EXPECT_THAT(gpu_->Read(Target(kColor)).texels, testing::Each(kGreen8));
  Run(UpscalePointCommand{});
  EXPECT_THAT(gpu_->Read(Target(kColor)).texels, testing::Each(kRed8));
}

TEST_F(Execution, The2dLayerFollowsTheComposite) {
  HudLayer hud(render_);
  const HostTarget* screen = render_.targets.Get(kColor);
  const auto is_2d = [&] { return hud.SettingsForDraw(screen).hud_2d_after_composite; };
  EXPECT_FALSE(is_2d()) << "nothing needs placing";

  const test::ScopedFlag small("prismark_hud_scale", "30");
  // The flag's 30 comes out as 0.5, not 0.3.
  EXPECT_EQ(hud.SettingsForDraw(nullptr).hud_scale, 0.5f);
  // With no scene copy so far, the frame counts as menus and its screen draws are 2D at once.
  // After a scene copy the first screen draw is the composite, and those after it are 2D. A new
  // frame is judged by the previous one: after a frame with a scene, draws wait for the copy;
  // after a frame without, they are 2D from the start. The order of the calls below matters, since
  // asking for the settings of a screen draw uses up the composite.
  EXPECT_TRUE(is_2d()) << "a frame of menus";
  hud.OnSceneCopy();
  EXPECT_FALSE(is_2d()) << "the composite";
  EXPECT_TRUE(is_2d());
  hud.EndFrame();
  EXPECT_FALSE(is_2d()) << "the next scene";
  hud.EndFrame();
  EXPECT_TRUE(is_2d());
}

class Widened : public Execution {
 protected:
  // The host picture is 160 by 48, wider than the game's 80 by 32, so there is room at the sides
  // for a box.
  Widened() : Execution({2, 1.5f}) {}
};

TEST_F(Widened, OnlyThe2dLayerIsBoxedToTheGamesAspect) {
  HudLayer hud(render_);
  const HostTarget* screen = render_.targets.Get(kColor);
  const auto boxed = [&] {
    const HudSettings settings = hud.SettingsForDraw(screen);
    return std::pair{settings.hud_2d_after_composite, settings.hud_aspect_box};
  };
  hud.SetAspectBox(true);
  EXPECT_EQ(boxed(), std::pair(true, true)) << "a frame of menus";
  hud.OnSceneCopy();
  EXPECT_EQ(boxed(), std::pair(false, false)) << "the composite";
  EXPECT_EQ(boxed(), std::pair(true, true));
  hud.EndFrame();
  // The box is asked for again in the new frame, so the false below comes from the draw being part
  // of the scene and not from a lack of the request.
  hud.SetAspectBox(true);
  EXPECT_EQ(boxed(), std::pair(false, false)) << "the next scene";
  EXPECT_FALSE(hud.SettingsForDraw(nullptr).hud_2d_after_composite);
  EXPECT_TRUE(hud.SettingsForDraw(nullptr).hud_aspect_box) << "a draw off the screen";
}

TEST_F(Execution, ScopeResearchFollowsTwoScopedFrames) {
  // With 2 the research begins at the second scoped composite and lasts for two frames, so the
  // four frames give false, true, true and false.
  const test::ScopedEnv second_frame("PMX_SCOPE_RESEARCH", "2");
  ScopeResearch research(render_);
  Fill(kRed);
  Run(ResolveCommand{.source = kColor, .destination = Texture()});
  for (const bool followed : {false, true, true, false}) {
    research.AtComposite(/*scoped=*/true, Target(kColor));
    EXPECT_EQ(research.following(), followed);
    research.AtPresent({Texture()}, /*scope_drawn=*/false);
  }
  // The composite, the same at the present, and the front buffer.
  EXPECT_EQ(log_.Count("(80x32 format 28): (8, 8): FF 00 00 FF (46, 16): FF 00 00 FF"), 2 * 3);
}

TEST_F(Execution, TheNightFallsOnceOnTheCompositeWhateverIsShownMeanwhile) {
  const test::ScopedFlag on("prismark_night", "true");
  NightLook night(render_);
  HostTarget& screen = *render_.targets.Get(kColor);
  Fill({0.5f, 0.5f, 0.5f, 1});
  night.CopyWorldDepth(*render_.targets.Get(kDepth));
  // Before the scene's copy a draw on the screen must leave the picture alone: 0.5 is still 128.
  night.AfterDraw(screen, {});
  EXPECT_NEAR(gpu_->Read(screen.texture).at(0, 0)[0], 128, 1);
  // Moves the device's frame on, as showing an earlier frame does. The look must be tied to the
  // scene's copy and not to the device's frame number. The first draw after the copy then darkens
  // the picture, and the second must not darken it again.
  render_.device.FinishHiddenFrame();
  night.OnSceneCopy();
  night.AfterDraw(screen, {});
  night.AfterDraw(screen, {});
  EXPECT_LT(gpu_->Read(screen.texture).at(0, 0)[0], 64);
  night.Report(1, 1);
  EXPECT_TRUE(log_.Has("night applied 1 times in 1 frames, 1 with the world's depth"));
}

class Presenting : public Execution {
 protected:
  // Swap number 0 ties the frame to no swap, so it is shown at once. Other numbers can make it
  // wait.
  void Present(const GuestColor& color, uint64_t swap_number = 0) {
    Fill(color);
    Run(ResolveCommand{.source = kColor, .destination = Texture()});
    Run(PresentCommand{Texture(), swap_number});
  }
  // The X server takes a present in its own time, also after the GPU has finished the frame, so a
  // look at the window waits until the window shows what is expected. It returns what the window
  // shows then, for the failure's message.
  test::Image<Rgba8> ShownOnce(const std::function<bool(const test::Image<Rgba8>&)>& expected) {
    test::Image<Rgba8> shown = window_.Grab();
    // The predicate stores each new grab in `shown`, so after a timeout the last picture seen is
    // what the caller gets.
    EXPECT_TRUE(test::WaitUntil([&] { return expected(shown = window_.Grab()); }));
    return shown;
  }
  // The picture in `host` and black bars around it.
  void ExpectShown(const Rgba8& value, const GuestRect& host) {
    const test::Image<Rgba8> expected(
        window_.width(), window_.height(), [&](uint32_t x, uint32_t y) {
          const bool inside = int32_t(x) >= host.left && int32_t(x) < host.right &&
                              int32_t(y) >= host.top && int32_t(y) < host.bottom;
          return inside ? value : kBlack8;
        });
    const test::Image<Rgba8> shown =
        ShownOnce([&](const auto& image) { return image == expected; });
    ExpectArea(shown, value, host);
    // ExpectArea proves only that the bars differ from the picture's colour. The corner, which
    // lies in a bar in each of these cases, proves that they are black.
    EXPECT_EQ(shown.at(0, 0), kBlack8);
  }
  Rgba8 ShownColor(const Rgba8& expected) {
    return ShownOnce([&](const auto& image) { return image.at(100, 30) == expected; }).at(100, 30);
  }

  test::ManualClock clock_;
};

TEST_F(Presenting, FitsThePictureBetweenBlackBars) {
  Present(kRed);
  // The game's 80x32 fits twice into 200x64, limited by the height: 160x64 with bars of 20 at the
  // sides. In 160x100 the width is the limit, again a factor of 2, which leaves (100 - 64) / 2 =
  // 18 rows above and below. A present without a texture is black throughout.
  ExpectShown(kRed8, {20, 0, 180, 64});
  window_.Resize(160, 100);
  Present(kRed);
  ExpectShown(kRed8, {0, 18, 160, 82});
  Run(PresentCommand{});
  ExpectShown(kBlack8, {0, 0, 160, 100});
}

// What the window shows tells which frame was shown last; the device's frames tell when a frame is
// shown, which the window, whose server takes its time, cannot.
TEST_F(Presenting, AFrameWaitsForItsSwap) {
  constexpr Rgba8 kBlue8{0, 0, 255, 255};
  WaitingFrames& waiting = executor_.presenter().waiting_frames();
  Present({0, 0, 0, 1});
  EXPECT_EQ(ShownColor(kBlack8), kBlack8);
  const uint64_t shown = render_.device.frame();
  Present(kRed, 1);
  Present(kGreen, 2);
  EXPECT_EQ(render_.device.frame(), shown) << "both wait";
  Present({0, 0, 1, 1}, 3);
  EXPECT_EQ(render_.device.frame(), shown + 1);
  EXPECT_EQ(ShownColor(kRed8), kRed8) << "only two may wait";
  // An empty command draws nothing but lets the executor look at the waiting frames. Here neither
  // condition for showing one holds: no swap has been noted and no time has passed on the manual
  // clock.
  Run(std::monostate{});
  EXPECT_EQ(render_.device.frame(), shown + 1) << "no swap has been executed, and no wait is long";

  // Swap 2 releases green, while blue needs swap 3 and stays. Blue then leaves by time, and not at
  // exactly 100 ms but only once that is exceeded.
  waiting.NoteSwapsExecuted(2);
  Run(std::monostate{});
  EXPECT_EQ(render_.device.frame(), shown + 2);
  EXPECT_EQ(ShownColor(kGreen8), kGreen8);
  clock_.Advance(100ms);
  Run(std::monostate{});
  EXPECT_EQ(render_.device.frame(), shown + 2) << "a frame may wait 100 ms";
  clock_.Advance(1ms);
  Run(std::monostate{});
  EXPECT_EQ(render_.device.frame(), shown + 3);
  EXPECT_EQ(ShownColor(kBlue8), kBlue8);
  // One frame for each reason: red was pushed out to make room, green came at its swap and blue
  // ran out of time.
  const WaitingFrames::Counters counters = waiting.TakeCounters();
  EXPECT_EQ(std::tuple(counters.for_room, counters.at_swap, counters.timed_out),
            std::tuple(1u, 1u, 1u));
}

TEST_F(Presenting, AFrameThatCannotWaitIsShownAtOnceAndNoOlderFrameAfterIt) {
  WaitingFrames& waiting = executor_.presenter().waiting_frames();
  Present(kRed, 1);
  const uint64_t before = render_.device.frame();
  Fill(kGreen);
  Run(ResolveCommand{.source = kColor, .destination = Texture()});
  // Set just around the present, so that the fill and the resolve before it can still make their
  // images. Without an image to keep it in, frame 2 cannot wait and is shown at once, and the
  // waiting frame 1 is thrown away and counted as skipped.
  g_refuse_frame_images = true;
  Run(PresentCommand{Texture(), 2});
  g_refuse_frame_images = false;
  EXPECT_THAT(messages_.TakeErrors(), testing::ElementsAre(testing::HasSubstr("frame image")));
  EXPECT_EQ(render_.device.frame(), before + 1);
  EXPECT_EQ(ShownColor(kGreen8), kGreen8);
  EXPECT_TRUE(waiting.empty());
  EXPECT_EQ(waiting.TakeCounters().skipped, 1);

  waiting.NoteSwapsExecuted(2);
  Run(std::monostate{});
  clock_.Advance(101ms);
  Run(std::monostate{});
  EXPECT_EQ(render_.device.frame(), before + 1) << "the older frame would follow the newer";
  EXPECT_EQ(ShownColor(kGreen8), kGreen8);
}

TEST_F(Presenting, ReportsHitchesAndEverySixHundredthFrame) {
  const test::ScopedFlag limit("prismark_hitch_ms", "50");
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    // Three presents give two intervals, 50 and 51 ms, with the average of 50.50 expected below.
    // An interval equal to the limit is no hitch, so only the third frame is reported.
    clock_.Advance(frame == 3 ? 51ms : 50ms);
    Present(kRed);
    Run(FrameEndCommand{frame});
  }
  EXPECT_EQ(log_.Count("hitch"), 1);
  EXPECT_TRUE(log_.Has("hitch: frame 3: 51.0 ms"));
  for (uint32_t frame = 4; frame <= 601; ++frame) Run(FrameEndCommand{frame});
  EXPECT_EQ(log_.Count("frames presented"), 2);
  EXPECT_TRUE(log_.Has("frame 600: frame interval 50.50 ms average, 51.00 ms max"));
}

TEST_F(Presenting, WatchesForDroppedDrawsAndTheGamesLeadWhenAsked) {
  struct Frame {
    uint32_t drawn, pending;
  };
  // Only the fall from 250 to 199 is one of more than a fifth after more than 200 draws.
  constexpr Frame kFrames[] = {{250, 0}, {199, 3}, {200, 0}, {150, 0}, {230, 0}, {190, 0}};
  const auto run = [&](const char* level) {
    const test::ScopedEnv drops("PMX_DRAW_DROPS", level);
    const test::ScopedEnv lead("PMX_TEX_LOADS", "1");
    // A new log for each level, made after both variables are set. Level 1 reports drops, level 2
    // also reports frames whose draws were skipped, and an empty value reports neither. The lead
    // has its own variable and is reported in all three runs.
    FrameLog frames(render_, executor_.presenter());
    uint32_t number = 0;
    for (const auto& [drawn, pending] : kFrames) {
      FrameSummary summary{.frame = ++number, .frames_captured = number + 2};
      summary.draws.drawn = drawn;
      summary.draws.pipelines_pending = pending;
      frames.Add(summary);
    }
    for (; number < 600; ++number) frames.Add({.frame = number + 1, .frames_captured = number + 1});
  };
  run("1");
  EXPECT_EQ(log_.Count("draw drop"), 1);
  EXPECT_TRUE(log_.Has("draw drop: frame 2: 199 draws after 250;"));
  EXPECT_FALSE(log_.Has("skipped draws"));
  run("2");
  EXPECT_EQ(log_.Count("draw drop"), 2);
  EXPECT_EQ(log_.Count("skipped draws"), 1);
  EXPECT_TRUE(log_.Has("skipped draws: frame 2: 199 drawn; skipped 0 translating, 3 compiling"));
  run("");
  EXPECT_EQ(log_.Count("draw drop"), 2);
  // Two frames ahead for the first six, then as many as the renderer has ended.
  EXPECT_EQ(log_.Count("frames the game has ended ahead of the renderer: 0.02 average, 2 most"), 3);
}

// One frame shaped as the game's: the main view, its depth resolved for the effects, the view's
// end, the scene's copy, the composite and the HUD over it, the present and the frame's end.
class FrameOfEffects : public Presenting {
 protected:
  // Each effect point is noted as it is reached, so a test can compare the order with kOrder.
  // Lighting and the night flag are on because their points are part of that order.
  FrameOfEffects() {
    render_.modes.lighting = true;
    render_.effect_points = [this](EffectPoint point) { reached_.push_back(point); };
  }
  // The draw path watches the runtime's memory.
  ~FrameOfEffects() override { render_.draw.reset(); }

  // `between` runs in the middle of the frame, after the depth for the effects is resolved.
  void Frame(uint64_t swap_number, const std::function<void()>& between = {}) {
    const BoundSurfaces scene{.color = {kColor}, .depth = kDepth};
    Fill({0.5f, 0.5f, 0.5f, 1});
    FillDepth(0.5);
    Run(ViewCommand{ViewProjection{}});
    Run(DrawCommand{.surfaces = scene});
    // The caller's address is what marks this resolve as the one for the effects; it equals
    // effects_caller in the profile.
    Run(ResolveCommand{.flags = kFromDepth,
                       .source = kDepth,
                       .destination = Texture(kWidth, kHeight, xenos::TextureFormat::k_24_8),
                       .caller = kEffectsCaller});
    if (between) between();
    Run(UpscalePointCommand{});
    Run(ResolveCommand{.source = kColor, .destination = Texture(), .scene_copy = true});
    // After the scene's copy the first draw to the screen is the composite, which the night look
    // follows. The second stands for the HUD and must not reach that point again.
    Run(DrawCommand{.surfaces = {.color = {kColor}}});
    Run(DrawCommand{.surfaces = {.color = {kColor}}});
    Run(PresentCommand{Texture(), swap_number});
    Run(FrameEndCommand{static_cast<uint32_t>(render_.frame)});
  }

  static constexpr std::array kOrder{EffectPoint::kOpaqueEffects, EffectPoint::kViewEnd,
                                     EffectPoint::kSceneCopy,     EffectPoint::kNightLook,
                                     EffectPoint::kPresent,       EffectPoint::kFrameEnd};

  // As a member of the derived class, the runtime is destroyed before the base's render_, whose
  // draw path still uses its memory. The destructor therefore drops the draw path first.
  test::TestRuntime runtime_;
  const test::ScopedFlag night_{"prismark_night", "true"};
  std::vector<EffectPoint> reached_;
};

TEST_F(FrameOfEffects, ReachesEachPointOnceInItsOrder) {
  Frame(0);
  EXPECT_THAT(reached_, testing::ElementsAreArray(kOrder));
  EXPECT_EQ(render_.frame, 1);
}

// A frame shown at its swap moves the device's frame on in the middle of the next one.
TEST_F(FrameOfEffects, KeepsItsOrderWhileAnEarlierFrameIsShownAtItsSwap) {
  WaitingFrames& waiting = executor_.presenter().waiting_frames();
  Frame(1);
  ASSERT_FALSE(waiting.empty());
  reached_.clear();
  const uint64_t device_frame = render_.device.frame();
  Frame(2, [&] {
    // Swap 1 is executed in the middle of the second frame, so the empty command shows the first
    // frame there and the device's frame goes up by one. Effects that count by the device's frame
    // would repeat or skip a point.
    waiting.NoteSwapsExecuted(1);
    Run(std::monostate{});
    EXPECT_TRUE(waiting.empty());
    EXPECT_EQ(render_.device.frame(), device_frame + 1);
  });
  EXPECT_THAT(reached_, testing::ElementsAreArray(kOrder));
  // The first frame's end has reported that one.
  executor_.effects().Report(2, 1);
  EXPECT_EQ(log_.Count("night applied 1 times in 1 frames, 1 with the world's depth"), 2);
}

// However long a frame takes, the game's note of its scope view counts for that frame and the next.
TEST_F(FrameOfEffects, AScopeViewNotedWithTheDrawsHoldsForItsFrameAndTheNext) {
  const auto watches_mask = [&] { return render_.draw->settings().scope.mask; };
  // Noted once, before the first frame. The mask is still watched after the second frame and no
  // longer after the third. A note that is not active, as below, turns nothing on, whatever its
  // amount.
  Run(ScopeViewCommand{{.active = true, .amount = 1}});
  Frame(0);
  EXPECT_TRUE(log_.Has("scope: the view before the scope remembered from the composite, 80x32"));
  EXPECT_TRUE(watches_mask());
  Frame(0);
  EXPECT_TRUE(watches_mask());
  Frame(0);
  EXPECT_FALSE(watches_mask());

  Run(ScopeViewCommand{{.active = false, .amount = 1}});
  Frame(0);
  EXPECT_FALSE(watches_mask());
}

// However long a frame takes, the game's notes that hide the crosshair and move the weapon count
// for that frame and the next.
TEST_F(FrameOfEffects, TheCrosshairAndTheWeaponsMoveNotedWithTheDrawsHoldForTheirFrameAndTheNext) {
  // An identity matrix with a shift of 0.25 in the last column of its first row, enough to make a
  // move that is recorded.
  constexpr float kStep[16] = {1, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const auto held = [&] {
    return std::pair(render_.draw->hud().crosshair_hidden(), render_.draw->moves().AnyRecorded());
  };
  Frame(0);
  EXPECT_EQ(held(), std::pair(false, false));
  Run(HideCrosshairCommand{});
  Run(WeaponLayerMoveCommand{WeaponLayerMoveOf(kStep, 60)});
  EXPECT_EQ(held(), std::pair(true, true));
  // The notes came before this frame, so they must outlive its end and go at the end of the next.
  // The attached camera's move below follows the same rule.
  Frame(0);
  EXPECT_EQ(held(), std::pair(true, true));
  Frame(0);
  EXPECT_EQ(held(), std::pair(false, false));

  const float eye[] = {100, 0, -4}, followed[] = {100, 0, 0};
  Run(AttachedCameraMoveCommand{AttachedCameraMoveOf(eye, kStep, followed)});
  Frame(0);
  EXPECT_TRUE(render_.draw->moves().AnyRecorded());
  Frame(0);
  EXPECT_FALSE(render_.draw->moves().AnyRecorded());
}

// X11 gives no window a size of 0, and its surfaces keep theirs while the window is hidden; the
// SDK may still report none. Frames go on at the surface's size, so none is held back.
TEST_F(Presenting, AHiddenWindowWithoutASizeKeepsItsSurfacesSize) {
  WaitingFrames& waiting = executor_.presenter().waiting_frames();
  Present(kRed);
  window_.SetShown(false);
  window_has_area_ = false;
  for (uint64_t swap = 1; swap <= 4; ++swap) {
    const uint64_t device_frame = render_.device.frame();
    // The swap is noted as executed before its frame arrives. Odd passes present with that number
    // and even ones with 0, so both kinds of present must show their frame at once even though the
    // window reports no area.
    waiting.NoteSwapsExecuted(swap);
    Present(kGreen, swap % 2 ? swap : 0);
    EXPECT_TRUE(waiting.empty()) << swap;
    EXPECT_EQ(render_.device.frame(), device_frame + 1) << swap;
  }
  // The reported size of 0 must not reach the swap chain, which keeps the window's 200.
  EXPECT_EQ(render_.device.swap_chain()->width(), 200);
  window_.SetShown(true);
  window_has_area_ = true;
  Present(kGreen);
  ExpectShown(kGreen8, {20, 0, 180, 64});
}

// Draws that the draw path draws: a clockwise strip over the colour target in pixel constant 0.
class CommittedDraws : public Presenting {
 protected:
  static constexpr uint32_t kVertexAddress = 0x10000;

  CommittedDraws() { SetDrawRegisters(); }
  // The draw path watches the runtime's memory.
  ~CommittedDraws() override { render_.draw.reset(); }

  void Draw() {
    // Four vertices of eight floats: a position and four values for the interpolator. The order
    // top left, top right, bottom left, bottom right makes the strip clockwise.
    const std::array<float, 4 * 8> strip{-1, 1,  0.5f, 1, 0, 0, 0, 0, 1, 1,  0.5f, 1, 0, 0, 0, 0,
                                         -1, -1, 0.5f, 1, 0, 0, 0, 0, 1, -1, 0.5f, 1, 0, 0, 0, 0};
    Command command{DrawCommand{.surfaces = {.color = {kColor}},
                                .vertex_program = &vertex_program_,
                                .pixel_program = &pixel_program_,
                                .copies = {{{kVertexAddress, 0, sizeof(strip)}}},
                                .copy_count = 1}};
    for (const float value : strip) {
      // The command carries the vertices as the guest would have stored them, big-endian, to match
      // the byte swap in the fetch constant. They travel in copied_bytes, so nothing has to lie at
      // kVertexAddress itself.
      const auto word = qor::ByteSwap(std::bit_cast<uint32_t>(value));
      const auto* bytes = reinterpret_cast<const uint8_t*>(&word);
      command.copied_bytes.insert(command.copied_bytes.end(), bytes, bytes + sizeof(word));
    }
    executor_.Execute(command);
  }
  DrawStats TakeStats() { return render_.draw->TakeStats(); }

  void SetDrawRegisters() {
    qor::graphics::RegisterFile& regs = render_.registers;
    test::GuestGpu::SetUncutRegisters(regs);
    test::DrawRig::SetDrawRegisters(regs, kWidth, kHeight);
    // The pixel shader's constants follow those of the vertex shader, so this index is pixel
    // constant 0. The pixel program outputs it unchanged: blue.
    regs.Set(regno::FloatConstant(xenos::kFloatConstantsPerStage),
             std::array{0.0f, 0.0f, 1.0f, 1.0f});
    // Address and size are counted in words of four bytes, hence the division and the 4 * 8 for
    // the 32 floats of the strip.
    regs.Set(regno::VertexFetchConstant(95),
             xenos::yu_gpu_vertex_fetch_t{.type = xenos::FetchConstantType::kVertex,
                                          .address = kVertexAddress / 4,
                                          .endian = xenos::Endian::kSwapBytesIn32,
                                          .size = 4 * 8});
    regs.Set(reg::VGT_DRAW_INITIATOR{.prim_type = xenos::PrimitiveType::kTriangleStrip,
                                     .source_select = xenos::SourceSelect::kAutoIndex,
                                     .num_indices = 4});
  }

  test::TestRuntime runtime_;
  const GuestProgram vertex_program_ = test::DrawRig::Assemble(
      fmt::format("{}{}", test::DrawRig::kFetchVertex,
                  "alloc position; mov oPos, r1; alloc interpolators; mov o0, r2"));
  const GuestProgram pixel_program_ = test::DrawRig::Assemble("alloc colors; mov oC0, c0");
};

// What another pass sets on the context is not what the last draw committed, so the next draw
// commits its own binding again.
TEST_F(CommittedDraws, CommitAgainAfterEveryPassOfTheirOwn) {
  const test::ScopedFlag night("prismark_night", "true");
  // Two draws follow each pass. A pass that touched the context costs one commit, at the first
  // draw, and the second draw reuses it. A pass that did nothing costs none. After the scene's
  // copy the night look runs behind the first draw and disturbs the context once more, so the
  // second draw has to commit too.
  const struct {
    const char* pass;
    std::function<void()> run;
    // Of two draws after it.
    uint32_t commits;
  } kCases[] = {
      {"nothing", [] {}, 0},
      {"a whole clear", [&] { Fill(kRed); }, 1},
      {"a partial clear",
       [&] {
         Fill(kRed, GuestRect{2, 2, 8, 8});
       },
       1},
      {"a depth clear", [&] { FillDepth(1); }, 1},
      {"a resolve", [&] { Run(ResolveCommand{.source = kColor, .destination = Texture()}); }, 1},
      {"a skipped resolve", [&] { Run(ResolveCommand{.source = kColor}); }, 0},
      {"the end of a view",
       [&] {
         Run(ViewCommand{ViewProjection{}});
         Run(UpscalePointCommand{});
       },
       1},
      // The next output-sized draw is also the night's.
      {"the scene's copy",
       [&] { Run(ResolveCommand{.source = kColor, .destination = Texture(), .scene_copy = true}); },
       2},
      {"a present", [&] { Run(PresentCommand{Texture()}); }, 1},
      {"a present to a window without a size",
       [&] {
         window_has_area_ = false;
         Run(PresentCommand{Texture()});
         window_has_area_ = true;
       },
       1},
  };
  // Output-sized draws are skipped until their shaders and pipeline are made.
  ASSERT_TRUE(test::WaitUntil([&] {
    Draw();
    return TakeStats().drawn == 1;
  }));
  for (const auto& [pass, run, commits] : kCases) {
    run();
    Draw();
    Draw();
    const DrawStats stats = TakeStats();
    EXPECT_EQ(stats.drawn, 2) << pass;
    EXPECT_EQ(stats.commits, commits) << pass;
  }
}

TEST_F(Execution, DrawsAreDroppedWithoutAGame) {
  // This fixture creates no runtime, so the draw path cannot be set up. Both draws are dropped,
  // and the message must appear once and not for each draw.
  Run(DrawCommand{});
  Run(DrawCommand{});
  EXPECT_EQ(log_.Count("could not set up the draw path"), 1);
}

}  // namespace
}  // namespace prismark
