// The prompts as the native renderer draws them: the patcher's pictures reach the screen in their
// own colours, from the game's texture and from the HD pack's, and nothing else changes.
#include <gmock/gmock.h>

#include "prismark/draw/hd/hd_pack.h"
#include "prismark/draw/notes/texture_patcher.h"
#include "qor/base/binary_writer.h"
#include "qor/cvar/registry.h"
#include "tests/support/draw_path/draw_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/varnok/input/prompt_pictures.h"
#include "varnok/input/hud/atlas_patch.h"

namespace varnok {
namespace {

using qor::graphics::xenos::TextureSwizzle;
using test::Rgba8;
using test::ScopedFlag;
using test_prompts::kGreen;
using test_prompts::kRed;
using test_prompts::Own;

constexpr uint32_t kSize = test_prompts::PromptRig::kSize;
constexpr uint32_t kAtlasAddress = 0x100000;
constexpr uint32_t kOtherAddress = 0x200000;
constexpr uint8_t kOtherSeed = 99;
constexpr std::string_view kSample2D = "tfetch2D r0, r0.xy, tf0; alloc colors; mov oC0, r0";

bool InA(uint32_t x, uint32_t y) { return x >= 2 && x < 12 && y >= 2 && y < 12; }
bool InDpad(uint32_t x, uint32_t y) { return x >= 20 && x < 32 && y >= 20 && y < 32; }

AtlasPatcher* g_patcher = nullptr;

bool PatchThroughTestPatcher(uint32_t width, uint32_t height, const uint8_t* guest_data,
                             std::vector<uint8_t>& out, bool again, uint32_t scale,
                             const uint8_t* hd_pixels) {
  return g_patcher->Patch(width, height, guest_data, out, again, scale, hd_pixels);
}

// One uncompressed picture of twice the size for the texture whose base level is `game`.
std::vector<uint8_t> HdPackFor(std::span<const uint8_t> game,
                               const std::function<Rgba8(uint32_t, uint32_t)>& stored) {
  constexpr uint32_t kHd = 2 * kSize;
  qor::BinaryWriter out(std::endian::little);
  out.Text(prismark::HdPack::kMagic);
  for (const uint32_t word : {prismark::HdPack::kVersion, 1u, 0u}) out.U32(word);
  out.U64(
      prismark::HdTextureKey(game, qor::graphics::xenos::TextureFormat::k_8_8_8_8, kSize, kSize));
  for (const uint32_t word : {0u, kSize, kSize, kHd, kHd, 1u, 0u, 0u}) out.U32(word);
  out.U64(16 + 56);
  out.U64(kHd * kHd * 4);
  for (uint32_t y = 0; y < kHd; ++y) {
    for (uint32_t x = 0; x < kHd; ++x) {
      for (const uint8_t c : stored(x, y)) out.U8(c);
    }
  }
  return out.Take();
}

// The target has two pixels for each texel of the atlas, one for each of its HD picture.
class PromptsDrawn : public testing::Test, protected test::DrawRig {
 protected:
  PromptsDrawn() : DrawRig({2 * kSize, 2 * kSize}) {
    PixelShader(kSample2D);
    std::ranges::copy(atlas_, Guest(kAtlasAddress));
    std::ranges::copy(test_prompts::TiledAtlas(kSize, kSize, kOtherSeed), Guest(kOtherAddress));
    g_patcher = &rig_.patcher;
    prismark::SetTexturePatcher(PatchThroughTestPatcher);
  }
  ~PromptsDrawn() override { prismark::SetTexturePatcher(nullptr); }

  // As the game binds its atlases: tiled words of A, R, G, B, swizzled back to R, G, B, A.
  static Fetch AtlasFetch(uint32_t address) {
    Fetch fetch = Texture2D(address, kSize, kSize, qor::graphics::xenos::TextureFormat::k_8_8_8_8);
    fetch.tiled = 1;
    fetch.endianness = qor::graphics::xenos::Endian::kSwapBytesIn32;
    fetch.swizzle = qor::graphics::xenos::MakeTextureSwizzle(
        TextureSwizzle::kZ, TextureSwizzle::kY, TextureSwizzle::kX, TextureSwizzle::kW);
    return fetch;
  }

  test::Image<Rgba8> Drawn(uint32_t address = kAtlasAddress) {
    BindTexture(AtlasFetch(address));
    EXPECT_TRUE(Fill());
    return Picture();
  }

  // Pixel (x, y) shows texel (x / 2, y / 2) of the atlas. Every texel outside the two rectangles is
  // the atlas's own; "a" is the picture's red, and the up arrow of "dpad_left" is turned to point
  // left.
  static void ExpectPrompts(const test::Image<Rgba8>& frame,
                            const std::function<Rgba8(uint32_t, uint32_t)>& own, Rgba8 a = kRed) {
    for (uint32_t y = 0; y < frame.height; ++y) {
      for (uint32_t x = 0; x < frame.width; ++x) {
        const uint32_t u = x / 2, v = y / 2;
        if (InA(u, v)) {
          ASSERT_EQ(frame.at(x, y), a) << x << " " << y;
        } else if (!InDpad(u, v)) {
          ASSERT_EQ(frame.at(x, y), own(x, y)) << x << " " << y;
        }
      }
    }
    for (uint32_t v = 20; v < 32; ++v) {
      SCOPED_TRACE(v);
      EXPECT_EQ(frame.at(2 * 21, 2 * v), kRed);
      EXPECT_EQ(frame.at(2 * 24, 2 * v), kRed);
      EXPECT_EQ(frame.at(2 * 27, 2 * v), kGreen);
      EXPECT_EQ(frame.at(2 * 31, 2 * v), kGreen);
    }
  }
  static Rgba8 OwnAtPixel(uint32_t x, uint32_t y) { return Own(x / 2, y / 2); }

  test_prompts::PromptRig rig_;
  const std::vector<uint8_t>& atlas_ = rig_.tiled;
};

TEST_F(PromptsDrawn, InTheirOwnColoursWhileATextureOfTheSameSizeStaysAsItIs) {
  const ScopedFlag style("vn_button_prompts", "ps5");
  ExpectPrompts(Drawn(), OwnAtPixel);
  const test::Image<Rgba8> other = Drawn(kOtherAddress);
  for (uint32_t y = 0; y < other.height; ++y) {
    for (uint32_t x = 0; x < other.width; ++x) {
      ASSERT_EQ(other.at(x, y), Own(x / 2, y / 2, kOtherSeed)) << x << " " << y;
    }
  }

  qor::cvar::SetFlagByName("vn_button_prompts", "xbox360");
  prismark::RepatchTextures();
  EXPECT_EQ(Drawn(), test::Image<Rgba8>(2 * kSize, 2 * kSize, OwnAtPixel));
}

TEST_F(PromptsDrawn, AgainAfterTheKeyIsBoundAnew) {
  const ScopedFlag style("vn_button_prompts", "keyboard");
  const ScopedFlag bind("keybind_a", "Space");
  ExpectPrompts(Drawn(), OwnAtPixel);
  qor::cvar::SetFlagByName("keybind_a", "Escape");
  {
    SCOPED_TRACE("not before the renderer is asked to patch again");
    ExpectPrompts(Drawn(), OwnAtPixel);
  }
  prismark::RepatchTextures();
  ExpectPrompts(Drawn(), OwnAtPixel, kGreen);
}

// The pack's own picture, as the renderer shows it without prompts, is the oracle of its colours.
TEST_F(PromptsDrawn, FromTheHdPackAtTwiceTheSizeInTheSameColours) {
  const auto pack = HdPackFor(atlas_, [](uint32_t x, uint32_t y) {
    return Rgba8{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 40, 255};
  });
  const ScopedFlag file("prismark_hd_pack", rig_.folder.Write("ui.vnhd", pack).string());
  const ScopedFlag on("prismark_hd_textures", "true");
  const ScopedFlag style("vn_button_prompts", "xbox360");
  const test::Image<Rgba8> hd = Drawn();
  ASSERT_NE(hd.at(100, 9), OwnAtPixel(100, 9)) << "the pack's picture is drawn";

  const test::LogCapture log;
  qor::cvar::SetFlagByName("vn_button_prompts", "ps5");
  prismark::RepatchTextures();
  ExpectPrompts(Drawn(), [&](uint32_t x, uint32_t y) { return hd.at(x, y); });
  EXPECT_TRUE(log.Has("with the game's pictures for its 64x64 texture"));
}

}  // namespace
}  // namespace varnok
