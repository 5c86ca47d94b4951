/*
 * Checks the address arithmetic for guest textures: tiled offsets and their upper bounds, the
 * places of packed mips, whole layouts, and the values read from a fetch constant. Expected
 * numbers are mostly written out, but one test takes the offset of every block in several sizes
 * and looks for overlaps.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/guest/texture_util.h"

namespace qor::graphics::texture_util {
namespace {

using xenos::ClampMode;
using xenos::DataDimension;
using xenos::TextureFormat;
using Fetch = xenos::yu_gpu_texture_fetch_t;
using Level = GuestTextureLayout::Level;

Fetch FetchOf(std::array<uint32_t, 6> words) { return FromWords<Fetch>(words.data()); }

TEST(Tiling, OffsetsMatchCasesWorkedByHand) {
  EXPECT_EQ(GetTiledOffset2D(1, 0, 32, 2), 4);
  EXPECT_EQ(GetTiledOffset2D(0, 1, 32, 0), 16);
  EXPECT_EQ(GetTiledOffset2D(4, 0, 32, 2), 32);
  EXPECT_EQ(GetTiledOffset2D(8, 0, 32, 2), 64);
  EXPECT_EQ(GetTiledOffset2D(0, 8, 32, 2), 1024 + 128);
  EXPECT_EQ(GetTiledOffset2D(0, 16, 32, 2), 2048);
  // A pitch of 64 gives two tiles of 32 by 32 blocks a row, each 32 * 32 * 4 = 4096 bytes, so the
  // tile at (1, 1) is number 3.
  EXPECT_EQ(GetTiledOffset2D(32, 32, 64, 2), 3 * 4096);
  EXPECT_EQ(GetTiledOffset3D(0, 0, 1, 32, 32, 2), 1024);
  EXPECT_EQ(GetTiledOffset3D(0, 0, 4, 32, 32, 2), 16384 + 2048 + 128);
  EXPECT_EQ(GetTiledAddressUpperBound2D(32, 32, 32, 0), 2560u);
  EXPECT_GT(GetTiledAddressUpperBound3D(64, 32, 4, 96, 32, 0),
            uint32_t(GetTiledOffset3D(63, 31, 3, 96, 32, 0)));
  EXPECT_EQ(GetTiledAddressUpperBound2D(0, 32, 32, 2), 0u);
  EXPECT_EQ(GetTiledAddressUpperBound3D(32, 32, 0, 32, 32, 2), 0u);
}

TEST(Tiling, BlocksNeverOverlapAndStayBelowTheBound) {
  for (uint32_t log2 = 0; log2 <= 4; ++log2) {
    for (auto [width, height, depth] : {std::array{70, 45, 9}, {33, 70, 3}, {128, 32, 5}}) {
      SCOPED_TRACE(testing::Message() << log2 << ": " << width << "x" << height);
      std::set<uint32_t> flat, volume;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // Shifting by log2 turns a byte offset into a block number, so a set as large as the
          // block count shows that no two blocks share a place.
          flat.insert(GetTiledOffset2D(x, y, width, log2) >> log2);
          for (int z = 0; z < depth; ++z) {
            volume.insert(GetTiledOffset3D(x, y, z, width, height, log2) >> log2);
          }
        }
      }
      EXPECT_EQ(flat.size(), size_t(width * height));
      EXPECT_EQ(volume.size(), size_t(width * height * depth));
      EXPECT_LT(*flat.rbegin() << log2, GetTiledAddressUpperBound2D(width, height, width, log2));
      EXPECT_LT(*volume.rbegin() << log2,
                GetTiledAddressUpperBound3D(width, height, depth, width, height, log2));
    }
  }
}

TEST(PackedMips, LevelsTakeTheirPlacesInTheTail) {
  struct Case {
    uint32_t width, height, depth;
    TextureFormat format;
    uint32_t level;
    bool packed;
    std::array<uint32_t, 3> offset;
  };
  // Offsets count blocks, not texels. Level 4 of 256 by 256 is 16 by 16 and sits 16 blocks along;
  // level 2 of the DXT1 texture is 64 by 16 texels and sits 4 blocks, or 16 texel rows, down.
  const Case cases[] = {
      {256, 256, 1, TextureFormat::k_8, 3, false, {0, 0, 0}},
      {256, 256, 1, TextureFormat::k_8, 4, true, {16, 0, 0}},
      {256, 256, 1, TextureFormat::k_8, 6, true, {4, 0, 0}},
      {256, 256, 1, TextureFormat::k_8, 7, true, {0, 8, 0}},
      {256, 64, 1, TextureFormat::k_DXT1, 2, true, {0, 4, 0}},
      {256, 64, 1, TextureFormat::k_DXT1, 5, true, {8, 0, 0}},
      {16, 16, 256, TextureFormat::k_8, 5, true, {0, 2, 12}},
      {16, 16, 256, TextureFormat::k_8, 8, true, {0, 0, 4}},
  };
  for (const Case& c : cases) {
    // Starting from 9 shows that zeros are written even when the level is not packed.
    std::array<uint32_t, 3> at{9, 9, 9};
    EXPECT_EQ(
        GetPackedMipOffset(c.width, c.height, c.depth, c.format, c.level, at[0], at[1], at[2]),
        c.packed);
    EXPECT_EQ(at, c.offset) << c.width << "x" << c.height << " level " << c.level;
  }
}

TEST(Layout, LinearArrayWithPackedTail) {
  const GuestTextureLayout layout = GetGuestTextureLayout(
      DataDimension::k2DOrStacked, 4, 100, 60, 3, false, TextureFormat::k_8_8, true, true, 13);
  EXPECT_EQ(layout.max_level, 6u);
  EXPECT_EQ(layout.packed_level, 2u);
  // The pitch of 4 * 32 texels of 2 bytes makes a row of 256 bytes. The last of 60 rows ends at 59
  // * 256 + 200 = 15304, and two slices of 16384 before the third give 48072.
  EXPECT_EQ(layout.base, (Level{256, 64, 16384, 100, 60, 1, 15304, 48072}));
  EXPECT_EQ(layout.mips[0], Level{});
  EXPECT_EQ(layout.mips[1], (Level{256, 32, 8192, 50, 30, 1, 7524, 23908}));
  // The entry describes the whole tail: level 2 is 25 by 15 and starts 16 rows down, so it reaches
  // row 31. Level 3 lies in the same tail and has no entry of its own.
  EXPECT_EQ(layout.mips[2], (Level{256, 32, 8192, 25, 31, 1, 7730, 24114}));
  EXPECT_EQ(layout.mips[3], Level{});
  EXPECT_EQ(layout.mip_offsets[2], 24576u);
  EXPECT_EQ(layout.mips_extent_bytes, 24576u + 24114);
}

TEST(Layout, SmallTextureHasOneTailForTheBaseAndOneForTheMips) {
  const GuestTextureLayout layout = GetGuestTextureLayout(DataDimension::kCube, 1, 16, 16, 1, true,
                                                          TextureFormat::k_8_8_8_8, true, true, 13);
  EXPECT_EQ(layout.packed_level, 0u);
  // The tail is 32 wide though the texture is 16, and a cube counts six faces despite the array
  // size of 1.
  EXPECT_EQ(layout.base, (Level{128, 32, 4096, 32, 16, 1, 4096, 6 * 4096}));
  EXPECT_EQ(layout.mips[0], layout.base);
  EXPECT_EQ(layout.mips[1], Level{});
  EXPECT_EQ(layout.mips_extent_bytes, 6u * 4096);
}

TEST(Layout, Tiled3DMipIsBoundedByItsSlicePitch) {
  const GuestTextureLayout layout = GetGuestTextureLayout(DataDimension::k3D, 2, 64, 65, 16, true,
                                                          TextureFormat::k_8_8_8_8, false, true, 1);
  // Mips take their pitch from the base size rounded up to a power of two: 65 rows become 128, so
  // level 1 has 64, although its own height is 32.
  EXPECT_EQ(layout.mips[1].slice_pitch_rows, 64u);
  EXPECT_EQ(layout.mips[1].level_extent_bytes, 49152u + 2176);
}

TEST(Layout, ExtremeSizesSaturateAndEmptyOnesGiveNothing) {
  for (bool tiled : {false, true}) {
    // 8192 * 2048 * 17 texels of 16 bytes are 4563402752 bytes, more than 32 bits can hold.
    EXPECT_EQ(GetGuestTextureLayout(DataDimension::k2DOrStacked, 256, 8192, 2048, 17, tiled,
                                    TextureFormat::k_32_32_32_32_FLOAT, false, true, 0)
                  .base.level_extent_bytes,
              UINT32_MAX);
  }
  // The 1D layout ignores the height and array size of 7, and its highest level stops at 13
  // although 15 is asked for.
  const GuestTextureLayout line = GetGuestTextureLayout(DataDimension::k1D, 1, 1 << 24, 7, 7, false,
                                                        TextureFormat::k_8, false, true, 15);
  EXPECT_EQ(line.max_level, 13u);
  EXPECT_EQ(line.array_size, 1u);
  EXPECT_EQ(line.base.slice_pitch_rows, 1u);
  EXPECT_EQ(
      GetGuestTextureLayout(DataDimension::k3D, 1, 4, 4, 0, true, TextureFormat::k_8, true, true, 3)
          .array_size,
      0u);
}

TEST(FetchConstant, GivesSizesPagesAndLevels) {
  struct Case {
    std::array<uint32_t, 6> words;
    // Holds width, height and depth or array size, each less one, then the base page, the mip
    // page, and the lowest and highest level. A page is 0 when the levels in use do not need it,
    // and a missing base raises the lowest level to 1.
    std::array<uint32_t, 7> expected;
  };
  constexpr uint32_t kSize = 63 | 31 << 13 | 2 << 26;
  const Case cases[] = {
      // 2D without mips, behind a virtual alias.
      {{2, 0xA0005000, kSize, 0, 9 << 6, 1 << 9}, {63, 31, 0, 5, 0, 0, 0}},
      // Stacked, with more levels than its size allows.
      {{2, 0x5400, kSize, 0, 9 << 6, 0x7000 | 1 << 9}, {63, 31, 2, 5, 7, 0, 6}},
      // A cube without a base.
      {{2, 0, kSize, 0, 3 << 6, 0x7000 | 3 << 9}, {63, 31, 5, 0, 7, 1, 3}},
      // 3D: the depth sets the levels, and the base is below the lowest.
      {{2, 0x5000, 3 | 1 << 11 | 15 << 22, 0, 2 << 2 | 9 << 6, 0x7000 | 2 << 9},
       {3, 1, 15, 0, 7, 2, 4}},
      // 1D with a mip page but one level.
      {{2, 0x5000, 0x123456, 0, 0, 0x7000}, {0x123456, 0, 0, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::array<uint32_t, 7> r{};
    GetSubresourcesFromFetchConstant(FetchOf(c.words), &r[0], &r[1], &r[2], &r[3], &r[4], &r[5],
                                     &r[6]);
    EXPECT_EQ(r, c.expected);
  }
}

TEST(FetchConstant, SignsFollowTheSwizzle) {
  const auto signs = [](uint32_t source_signs, uint32_t swizzle) {
    return SwizzleSigns(FetchOf({source_signs << 2, 0, 0, swizzle << 1, 0, 0}));
  };
  // The swizzles are octal, one digit a component with x last. Digits 4 and 5 are constants
  // without a sign of their own: when x and y both read 1 they get 1 too, but with 1 and 3 they
  // get 0.
  EXPECT_EQ(signs(0b11'10'01'00, 0123), 0b00'01'10'11);
  EXPECT_EQ(signs(0b00'00'01'01, 05410), 0x55);
  EXPECT_EQ(signs(0b00'00'11'01, 05410), 0b00'00'11'01);
  EXPECT_EQ(signs(0x55, 05444), 0x55);
  EXPECT_EQ(signs(0x54, 05444), 0);
}

TEST(FetchConstant, MissingAxesClampToTheEdge) {
  // 2 is the clamp to the edge: 1D keeps only the x mode, 2D keeps x and y, 3D all three, and a
  // cube none.
  const std::array<uint32_t, 3> expected[] = {{1, 2, 2}, {1, 6, 2}, {1, 6, 0}, {2, 2, 2}};
  for (uint32_t dimension = 0; dimension < 4; ++dimension) {
    ClampMode x, y, z;
    GetClampModesForDimension(FetchOf({1 << 10 | 6 << 13, 0, 0, 0, 0, dimension << 9}), x, y, z);
    EXPECT_EQ((std::array{uint32_t(x), uint32_t(y), uint32_t(z)}), expected[dimension]);
  }
}

}  // namespace
}  // namespace qor::graphics::texture_util
