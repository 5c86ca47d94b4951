// Lays pictures out as the console's GPU reads them. The formats are k_8 and k_16 (of red),
// k_8_8_8_8, k_DXT1, k_DXT2_3 and k_DXT4_5.
#pragma once

#include <span>

#include "qor/graphics/guest/xenos.h"
#include "sample/tools/texture/image.h"

namespace sample {

namespace xenos = qor::graphics::xenos;

// The byte order in which the format is written.
xenos::Endian EndianOf(xenos::TextureFormat format);

// One tiled level or cube face, in whole pages.
std::vector<uint8_t> WriteTiledLevel(const Image& image, xenos::TextureFormat format);

// The levels from 1 on, tiled, with the smallest packed into one tile. Their sides are powers of
// two, from 32 texels up at level 0 and down to 4 at the last.
std::vector<uint8_t> WriteTiledMips(std::span<const Image> mips, xenos::TextureFormat format);

// What WriteTiledMips takes for this level 0.
std::vector<Image> MakeMips(const Image& image);

// Untiled; the width and the height are whole tiles.
std::vector<uint8_t> WriteLinearLevel(const Image& image, xenos::TextureFormat format);

}  // namespace sample
