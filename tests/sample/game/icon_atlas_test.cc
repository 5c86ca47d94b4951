/*
 * Finds the icon texture in the built scene pack through the fetch constant in the pack's index,
 * and checks by size and hash that the texels are an atlas the program knows. The same texels are
 * then untiled and lettered, so a change to the picture, its place or its tiling shows up here.
 */
#include "varnok/input/map/icon_atlas.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>

#include "qor/base/byte_order.h"
#include "qor/base/file.h"
#include "qor/base/hash.h"
#include "qor/graphics/guest/fetch_constants.h"
#include "sample/scene_pack/scene_pack.h"
#include "tests/support/paths.h"
#include "varnok/input/hud/atlas_patch.h"
#include "varnok/input/hud/atlas_table.h"

namespace sample {
namespace {

namespace xenos = qor::graphics::xenos;

// The HUD's icon atlas as it lies in the title's scene file, which the title loads into guest
// memory as it is.
TEST(IconAtlas, IsOneThatTheProgramLetters) {
  const auto pack = qor::ReadFile(std::filesystem::path(test::BinaryDir()) / "../game/scene.bin");
  ASSERT_TRUE(pack);
  std::array<uint32_t, 6> words;
  const size_t at = offsetof(PackIndex, textures[static_cast<size_t>(TextureId::kIcons)]);
  // The pack holds guest data, so the six words are loaded as big-endian before they are taken
  // together as one fetch constant.
  for (size_t i = 0; i < words.size(); ++i) words[i] = qor::LoadBE<uint32_t>(&(*pack)[at + 4 * i]);
  const auto fetch = std::bit_cast<xenos::yu_gpu_texture_fetch_t>(words);
  // The constant gives the address in pages; shifted, it counts in bytes from the start of the
  // pack.
  const size_t offset = size_t{fetch.base_address} << xenos::kTexturePageSizeLog2;
  const uint32_t width = fetch.size_2d().width + 1, height = fetch.size_2d().height + 1;
  ASSERT_EQ(fetch.format, xenos::TextureFormat::k_8_8_8_8);
  ASSERT_TRUE(fetch.tiled);
  ASSERT_EQ(fetch.mip_max_level, 0u);
  ASSERT_GE(pack->size(), offset + size_t{width} * height * 4);
  const uint8_t* texels = pack->data() + offset;

  // The hash is over the tiled bytes as they lie in the pack, not over the untiled copy made
  // below.
  const uint64_t hash = qor::Fnv1a({texels, size_t{width} * height * 4});
  const auto known = std::ranges::find_if(varnok::KnownAtlases(), [&](const varnok::Atlas& atlas) {
    return atlas.width == width && atlas.height == height && atlas.hash == hash;
  });
  ASSERT_NE(known, varnok::KnownAtlases().end()) << std::hex << hash;
  EXPECT_EQ(known->name, varnok::kIconAtlasName);

  // The flags are where the program copies them from, and its letters fit beside them.
  std::vector<uint8_t> rgba = varnok::UntileArgb(texels, width, height);
  // Alpha is the last of a texel's four bytes, and rows follow each other without padding.
  const auto alpha = [&](int x, int y) { return rgba[(size_t{width} * y + x) * 4 + 3]; };
  constexpr std::array<std::array<int, 2>, 6> kFlagMiddles{
      {{383, 63}, {362, 141}, {383, 77}, {304, 140}, {344, 42}, {257, 222}}};
  for (const auto [x, y] : kFlagMiddles) EXPECT_EQ(alpha(x, y), 255) << x << ", " << y;
  EXPECT_EQ(varnok::DrawFlagLetters(rgba, width, height, 1), 24);
}

}  // namespace
}  // namespace sample
