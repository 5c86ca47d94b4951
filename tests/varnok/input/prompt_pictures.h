// An atlas of known texels tiled as the console keeps it, and prompt pictures of known colours,
// for the tests of the prompt patcher.
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "qor/base/hash.h"
#include "qor/graphics/guest/texture_util.h"
#include "tests/support/temp_dir.h"
#include "varnok/input/hud/atlas_patch.h"

namespace varnok::test_prompts {

using Texel = std::array<uint8_t, 4>;

inline constexpr Texel kRed{255, 0, 0, 255};
inline constexpr Texel kGreen{0, 255, 0, 255};

// Texel (x, y) of the atlas's own picture, R, G, B, A, with a `seed` that tells atlases apart.
inline Texel Own(uint32_t x, uint32_t y, uint8_t seed = 77) {
  return {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), seed, 255};
}

// The own picture as the console lays it out: tiled, A, R, G, B.
inline std::vector<uint8_t> TiledAtlas(uint32_t width, uint32_t height, uint8_t seed = 77) {
  std::vector<uint8_t> tiled(width * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto [r, g, b, a] = Own(x, y, seed);
      const int32_t at = qor::graphics::texture_util::GetTiledOffset2D(x, y, width, 2);
      tiled[at] = a, tiled[at + 1] = r, tiled[at + 2] = g, tiled[at + 3] = b;
    }
  }
  return tiled;
}

inline void WritePicture(const std::filesystem::path& path, int width, int height,
                         const std::function<Texel(int, int)>& colour) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (const uint8_t c : colour(x, y)) rgba.push_back(c);
    }
  }
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4));
}

// Red at the top, green below: an arrow that points up.
inline Texel UpArrow(int, int y) { return y < 4 ? kRed : kGreen; }

// A patcher that knows one 64 x 64 atlas with the prompts "a" and "dpad_left", and the pictures
// that it finds: a red "a" in the ps5 style, the pad's up arrow, and the keys Space (red) and Esc
// (green).
struct PromptRig {
  static constexpr uint32_t kSize = 64;
  static constexpr AtlasButton kButtons[] = {{"a", 2, 2, 10, 10}, {"dpad_left", 20, 20, 12, 12}};

  PromptRig() {
    const auto red = [](int, int) { return kRed; };
    WritePicture(folder.path() / "ps5" / "a.png", 8, 8, red);
    WritePicture(folder.path() / "xbox_series" / "dpad_up.png", 8, 8, UpArrow);
    WritePicture(folder.path() / "keyboard" / "Space.png", 8, 8, red);
    WritePicture(folder.path() / "keyboard" / "Esc.png", 8, 8, [](int, int) { return kGreen; });
  }

  const test::TempDir folder;
  const std::vector<uint8_t> tiled = TiledAtlas(kSize, kSize);
  const std::array<Atlas, 1> table{Atlas{"test", kSize, kSize, qor::Fnv1a(tiled), kButtons}};
  AtlasPatcher patcher{table, folder.path()};
};

}  // namespace varnok::test_prompts
