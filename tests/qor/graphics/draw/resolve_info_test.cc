/*
 * Writes guest registers for a resolve, the copy of a rectangle from EDRAM to a texture, and
 * checks what GetResolveInfo and GetCopyShader make of them. Tests set registers and call Decode,
 * which fills info_, shader_, words_ and groups_; Field then takes bit fields out of the words.
 * One test compares them with addresses it works out for every pixel of random requests, and the
 * others cover shader choice, scaling, clipping and refusals.
 */
#include "qor/graphics/draw/resolve_info.h"

#include <gmock/gmock.h>

#include <random>
#include <set>

#include "qor/base/bits.h"
#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/guest/texture_util.h"
#include "tests/support/gpu_core/guest_gpu.h"

namespace qor::graphics::draw_util {
namespace {

using Color = xenos::ColorRenderTargetFormat;
using Select = xenos::CopySampleSelect;
using xenos::TextureFormat;
using enum xenos::MsaaSamples;
using enum ResolveCopyShaderIndex;

constexpr uint32_t kDest = 0x2000000;

class ResolveTest : public testing::Test, protected test::GuestGpu {
 protected:
  ResolveTest() {
    SetRectangle(0, 0, 1280, 720);
    regs[regno::RB_COPY_DEST_BASE] = kDest;
    regs.Set(reg::RB_COPY_DEST_PITCH{.copy_dest_pitch = 1280, .copy_dest_height = 720});
    regs.Set(reg::RB_COPY_DEST_INFO{.copy_dest_format = TextureFormat::k_8_8_8_8});
  }

  // A false return leaves shader_, words_ and groups_ as the last successful call left them, and
  // uninitialized before the first one, so read them only after a true return.
  bool Decode(uint32_t scale = 1, bool truncated = false) {
    if (!GetResolveInfo(regs, *memory, scale, scale, truncated, truncated, info_)) return false;
    ResolveCopyShaderConstants constants;
    shader_ = info_.GetCopyShader(scale, scale, constants, groups_[0], groups_[1]);
    words_ = ToWords(constants);
    return true;
  }

  uint32_t Field(size_t word, uint32_t first, uint32_t count) const {
    return Bits(words_[word], first, count);
  }

  ResolveInfo info_;
  ResolveCopyShaderIndex shader_;
  std::array<uint32_t, 5> words_;
  std::array<uint32_t, 2> groups_;
};

// Reads the words as a copy shader does, and compares with where each pixel truly lies.
TEST_F(ResolveTest, TheWordsAndTheExtentAgreeWithEveryPixelOfTheRequest) {
  // The index of a format is also the log2 of its bytes per texel, so size_log2 can go straight to
  // the tiling functions.
  constexpr std::array kFormats{TextureFormat::k_8, TextureFormat::k_5_6_5,
                                TextureFormat::k_8_8_8_8, TextureFormat::k_16_16_16_16,
                                TextureFormat::k_32_32_32_32_FLOAT};
  std::mt19937 random(3);
  const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
  for (int round = 0; round < 400; ++round) {
    const uint32_t msaa = below(3), wide = below(2), base = below(2048), size_log2 = below(5);
    // The largest left is 69 * 8 = 552 and the largest width 80, so the right edge is at most 632,
    // within the surface of 640 and the smallest pitch. Likewise the bottom is at most 312 + 48 =
    // 360, below the least 368 rows.
    const uint32_t left = below(70) * 8, top = below(40) * 8;
    const uint32_t width = 8 + below(10) * 8, height = 8 + below(6) * 8;
    const uint32_t is_3d = below(2), slice = below(8), pitch = 640 + below(200),
                   rows = 368 + below(64);
    SetSurface(640, static_cast<xenos::MsaaSamples>(msaa));
    SetRectangle(left, top, left + width, top + height);
    regs.Set(reg::RB_COLOR_INFO{.color_base = base,
                                .color_format = wide ? Color::k_16_16_16_16 : Color::k_8_8_8_8});
    regs.Set(reg::RB_COPY_DEST_PITCH{.copy_dest_pitch = pitch, .copy_dest_height = rows});
    regs.Set(reg::RB_COPY_DEST_INFO{.copy_dest_array = is_3d,
                                    .copy_dest_slice = slice,
                                    .copy_dest_format = kFormats[size_log2]});
    ASSERT_TRUE(Decode());
    ASSERT_EQ(Field(1, 5, 11) * 8, width);
    ASSERT_EQ(groups_[1] * 8, height);
    ASSERT_LE(info_.copy_dest_base, info_.copy_dest_extent_start);

    // Numbers a 32-bit sample in EDRAM. A tile is 80 by 16 samples, 1280 in all, and tile numbers
    // wrap at 2048. With 4X and a 32-bit format, pixel (100, 20) is column 200, row 40: two tile
    // rows down, two tiles along, and 8 * 80 + 40 = 680 inside that tile.
    const auto sample = [&](uint32_t first_tile, uint32_t tiles_a_row, uint32_t x, uint32_t y) {
      const uint32_t column = x << (msaa == 2) << wide, row = y << (msaa != 0);
      const uint32_t tile = (first_tile + row / 16 * tiles_a_row + column / 80) % 2048;
      return tile * 1280 + row % 16 * 80 + column % 80;
    };
    const auto texel = [&](uint32_t x, uint32_t y, uint32_t p, uint32_t h) -> uint32_t {
      return is_3d ? texture_util::GetTiledOffset3D(x, y, slice, p, h, size_log2)
                   : texture_util::GetTiledOffset2D(x, y, p, size_log2);
    };
    std::set<uint32_t> tiles;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t source = sample(base, 8 << (msaa == 2) << wide, left + x, top + y);
        // The words may name a later first tile than the register does, as long as their offsets,
        // in units of 8 pixels, lead to the same sample.
        ASSERT_EQ(sample(Field(0, 13, 11), Field(0, 0, 10), x + 8 * Field(1, 0, 4),
                         y + 8 * Field(1, 4, 1)),
                  source);
        // With 4X and a 64-bit format a tile covers only 20 by 8 pixels. Left and top are
        // multiples of 8, so steps of 4 and 8 still land in every tile touched.
        if (x % 4 == 0 && y % 8 == 0) tiles.insert(source / 1280);
        const uint32_t dest = kDest + texel(left + x, top + y, pitch, rows);
        ASSERT_EQ(words_[4] + texel(x + 8 * Field(3, 20, 4), y + 8 * Field(3, 24, 4),
                                    32 * Field(3, 0, 10), 32 * Field(3, 10, 10)),
                  dest);
        // The subtraction is unsigned, so a texel below the start of the extent wraps to a huge
        // number and fails as well.
        ASSERT_LT(dest - info_.copy_dest_extent_start, info_.copy_dest_extent_length) << round;
      }
    }

    uint32_t first, row_length, row_count;
    GetResolveEdramTileSpan(info_.color_edram_info, info_.coordinate_info, info_.height_div_8,
                            first, row_length, row_count);
    std::set<uint32_t> span;
    for (uint32_t i = 0; i < row_length * row_count; ++i) {
      span.insert((first + i / row_length * Field(0, 0, 10) + i % row_length) % 2048);
    }
    ASSERT_EQ(span, tiles);
  }
}

TEST_F(ResolveTest, CopiesBitsOnlyWhenNothingHasToChange) {
  // With a width of 1280, groups_x of 20, 40 and 80 mean 64, 32 and 16 pixels a group. The select
  // is reduced to samples that exist: k3 becomes k1 at 2X, and k0123 becomes k0 at 1X. For a
  // colour source, a bias or an average of two samples is enough to rule out the kFast shaders.
  const struct {
    uint32_t source;
    Color color;
    xenos::MsaaSamples samples;
    Select select;
    TextureFormat dest;
    int32_t bias;
    ResolveCopyShaderIndex shader;
    Select select_used;
    uint32_t groups_x;
  } kCases[] = {
      {0, Color::k_8_8_8_8_GAMMA, k1X, Select::k0123, TextureFormat::k_8_8_8_8, 0,
       kFast32bpp1x2xMSAA, Select::k0, 20},
      {2, Color::k_8_8_8_8, k4X, Select::k3, TextureFormat::k_8_8_8_8, 0, kFast32bpp4xMSAA,
       Select::k3, 20},
      {0, Color::k_32_32_FLOAT, k2X, Select::k3, TextureFormat::k_32_32_FLOAT, 0,
       kFast64bpp1x2xMSAA, Select::k1, 40},
      {0, Color::k_16_16_16_16_FLOAT, k4X, Select::k0, TextureFormat::k_16_16_16_16_FLOAT, 0,
       kFast64bpp4xMSAA, Select::k0, 40},
      {4, Color::k_32_32_FLOAT, k4X, Select::k23, TextureFormat::k_8, 3, kFast32bpp4xMSAA,
       Select::k2, 20},
      {0, Color::k_8_8_8_8, k2X, Select::k0123, TextureFormat::k_8_8_8_8, 0, kFull32bpp,
       Select::k01, 40},
      {0, Color::k_8_8_8_8, k1X, Select::k0, TextureFormat::k_8_8_8_8, -1, kFull32bpp, Select::k0,
       40},
      {0, Color::k_8_8_8_8, k1X, Select::k0, TextureFormat::k_8, 0, kFull8bpp, Select::k0, 20},
      {0, Color::k_8_8_8_8, k1X, Select::k0, TextureFormat::k_4_4_4_4, 0, kFull16bpp, Select::k0,
       40},
      {0, Color::k_16_16_16_16, k1X, Select::k0, TextureFormat::k_16_16_16_16, 0, kFull64bpp,
       Select::k0, 40},
      {0, Color::k_32_FLOAT, k1X, Select::k0, TextureFormat::k_32_32_32_32_FLOAT, 0, kFull128bpp,
       Select::k0, 80},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(&row - kCases);
    SetSurface(1280, row.samples);
    regs.Set(reg::RB_COLOR_INFO::rt_register_indices[row.source % 4],
             reg::RB_COLOR_INFO{.color_format = row.color});
    regs.Set(reg::RB_COPY_CONTROL{.copy_src_select = row.source, .copy_sample_select = row.select});
    regs.Set(reg::RB_COPY_DEST_INFO{.copy_dest_format = row.dest, .copy_dest_exp_bias = row.bias});
    ASSERT_TRUE(Decode());
    EXPECT_EQ(shader_, row.shader);
    EXPECT_EQ(Field(3, 28, 3), static_cast<uint32_t>(row.select_used));
    EXPECT_EQ(Field(0, 12, 1), row.source == 4);
    EXPECT_EQ(groups_[0], row.groups_x);
  }
  // An unsupported destination format does not make decoding fail; it shows only in the shader
  // index.
  regs.Set(reg::RB_COPY_DEST_INFO{.copy_dest_format = TextureFormat::k_DXT1});
  ASSERT_TRUE(Decode());
  EXPECT_EQ(shader_, kUnknown);
}

TEST_F(ResolveTest, ScalingAndATruncatedHostRangeShowInTheWords) {
  regs.Set(reg::PA_SU_VTX_CNTL{.pix_center = xenos::PixelCenter::kZero});
  regs.Set(reg::RB_COLOR_INFO{.color_format = Color::k_16_16});
  regs.Set(
      reg::RB_COPY_DEST_INFO{.copy_dest_format = TextureFormat::k_16_16, .copy_dest_exp_bias = 1});
  SetRectangle(-0.5f, -0.5f, 1279.5f, 719.5f);
  ASSERT_TRUE(Decode(2, /*truncated=*/true));
  EXPECT_EQ(words_[0], 16 | 4 << 24 | 1 << 29);
  // 160 is the width before scaling, 1280 / 8, and the two 2s are the scales. The groups below
  // count scaled pixels: 2560 / 32 = 80 and 1440 / 8 = 180.
  EXPECT_EQ(words_[1], 160 << 5 | 2 << 16 | 2 << 19);
  // The request asked for a bias of 1 and the word holds 1 - 5 = -4, stored in six bits as 60.
  EXPECT_EQ(SignExtend(Field(2, 16, 6), 6), -4);
  EXPECT_THAT(groups_, testing::ElementsAre(80, 180));
}

TEST_F(ResolveTest, CutsAndWidensTheRectangle) {
  regs.Set(reg::PA_SU_SC_MODE_CNTL{.vtx_window_offset_enable = 1});
  regs.Set(reg::PA_SC_WINDOW_OFFSET{.window_y_offset = -256});
  SetScissor(100, 300);
  SetRectangle(5000, 400, 13, 270);
  ASSERT_TRUE(Decode());
  // The corners come in reverse order. In x, 13 widens down to 8, and 5000 is cut to 100, then
  // widened to 104: 96 wide. In y the offset turns 270 into 14 and the scissor's 300 into 44,
  // which widen to 8 and 48: 40 high.
  EXPECT_EQ(info_.rectangle, (Scissor{8, 8, 96, 40}));

  // A rectangle that is outside the scissor or not a number is no failure: decoding succeeds with
  // nothing to copy.
  for (const float edge : {200.0f, std::numeric_limits<float>::quiet_NaN(), -1e30f, 1e30f}) {
    SetRectangle(edge, 270, edge + 8, 280);
    ASSERT_TRUE(Decode());
    EXPECT_EQ(info_.coordinate_info.width_div_8 + info_.copy_dest_extent_length, 0) << edge;
  }
}

TEST_F(ResolveTest, RefusesWhatCannotBeCarriedOut) {
  const std::pair<uint32_t, uint32_t> kFaults[] = {{regno::RB_SURFACE_INFO, 1280 | 3 << 16},
                                                   {regno::RB_COLOR_INFO, 9 << 16},
                                                   {regno::RB_COPY_DEST_PITCH, 0},
                                                   {regno::RB_COPY_DEST_BASE, 0x1FF00000},
                                                   {regno::RB_COPY_CONTROL, 2 << 20},
                                                   {regno::VertexFetchConstant(0), 0x1FFFFFF3},
                                                   {regno::VertexFetchConstant(0) + 1, 5 << 2}};
  for (const auto& [index, value] : kFaults) {
    // Each fault is tried alone, since exchange hands back the sound value to restore. The base
    // 0x1FF00000 leaves 1 MiB up to 0x20000000, too little for 1280 * 720 * 4 bytes.
    const uint32_t sound = std::exchange(regs[index], value);
    EXPECT_FALSE(Decode()) << std::hex << index;
    regs[index] = sound;
  }

  regs[regno::RB_COPY_DEST_PITCH] = 0;
  regs.Set(
      reg::RB_COPY_CONTROL{.color_clear_enable = 1, .copy_command = xenos::CopyCommand::kNull});
  // With kNull only the clear remains, so the pitch of 0 refused above no longer matters, while
  // the height is still 720 / 8 = 90.
  ASSERT_TRUE(Decode());
  EXPECT_EQ(info_.copy_dest_extent_length, 0);
  EXPECT_EQ(info_.height_div_8, 90);
}

}  // namespace
}  // namespace qor::graphics::draw_util
