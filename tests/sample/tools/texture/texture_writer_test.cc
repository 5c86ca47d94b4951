/*
 * Paints chains of mips whose texels hold a code made from level and position, has the writer tile
 * them, then looks for each code where the texture reader's layout functions place that texel.
 */
#include "sample/tools/texture/texture_writer.h"

#include <gtest/gtest.h>

#include "qor/graphics/guest/texture_util.h"

namespace sample {
namespace {

namespace texture_util = qor::graphics::texture_util;

// The writer has its own arithmetic, so the reader's is a fair judge of it.
TEST(TextureWriter, PutsEveryTexelOfEveryMipWhereTheReaderLooks) {
  using enum xenos::TextureFormat;
  for (const auto& [format, size_log2] : {std::pair{k_8, 0u}, {k_16, 1u}, {k_8_8_8_8, 2u}}) {
    for (const auto& [width, height] : {std::pair{256u, 256u}, {256u, 64u}, {32u, 128u}}) {
      SCOPED_TRACE(fmt::format("{} x {}, {} bytes", width, height, 1 << size_log2));
      std::vector<Image> mips;
      const auto code = [](uint32_t level, uint32_t x, uint32_t y) {
        return (level * 50 + x * 7 + y * 13) % 256;
      };
      // Level 0 is left out, and the chain ends while the shorter side still has 4 texels: 256 x
      // 64 gives levels 1 to 4, 32 x 128 gives 1 to 3.
      for (uint32_t level = 1; Min(width, height) >> level >= 4; ++level) {
        mips.push_back(Image::Paint(width >> level, height >> level, [&](uint32_t x, uint32_t y) {
          return Vec4{1, 1, 1, 1} * (code(level, x, y) / 255.0f);
        }));
      }
      // All four channels are equal, and at 16 bits code / 255 becomes code * 257, whose two bytes
      // are both the code. So the first byte of a texel tells enough in each format, whatever the
      // byte order.
      const std::vector<uint8_t> bytes = WriteTiledMips(mips, format);
      const auto layout =
          texture_util::GetGuestTextureLayout(xenos::DataDimension::k2DOrStacked, width / 32, width,
                                              height, 1, true, format, true, false, mips.size());
      EXPECT_GE(bytes.size(), layout.mips_extent_bytes);
      for (uint32_t level = 1; level <= mips.size(); ++level) {
        // Levels from `packed_level` on share that level's storage, so their offset and pitch are
        // its own, and only the packed offset tells them apart.
        const uint32_t stored = Min(level, layout.packed_level), columns = width >> level;
        uint32_t left, top, front;
        texture_util::GetPackedMipOffset(width, height, 1, format, level, left, top, front);
        for (uint32_t i = 0; i < mips[level - 1].texels.size(); ++i) {
          const uint32_t x = i % columns, y = i / columns;
          const uint32_t offset = texture_util::GetTiledOffset2D(
              left + x, top + y, layout.mips[stored].row_pitch_bytes >> size_log2, size_log2);
          ASSERT_EQ(bytes.at(layout.mip_offsets[stored] + offset), code(level, x, y))
              << "level " << level << " at " << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sample
