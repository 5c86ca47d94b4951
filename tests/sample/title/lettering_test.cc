// The title's lettering as the window shows it, against what its font's picture in scene.bin holds,
// with the filtering that a player's settings give: forced anisotropic filtering included.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "qor/base/byte_order.h"
#include "qor/base/file.h"
#include "qor/graphics/guest/texture_util.h"
#include "qor/graphics/guest/words.h"
#include "sample/scene_pack/scene_pack.h"
#include "tests/support/paths.h"
#include "tests/support/title_window/title_window.h"

namespace {

namespace xenos = qor::graphics::xenos;
using test::Picture;
using test::Renderer;
using test::TitleWindow;

// The font's picture, one coverage byte a texel, and how far the pen moves after each glyph.
struct Atlas {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> coverage;
  float advances[sample::kGlyphCount] = {};

  float At(int x, int y) const {
    x = std::clamp<int>(x, 0, width - 1), y = std::clamp<int>(y, 0, height - 1);
    return coverage[static_cast<size_t>(y) * width + x] / 255.0f;
  }
  // Bilinear, at texel coordinates whose centres lie at the halves.
  float Sample(float u, float v) const {
    const float x = u - 0.5f, y = v - 0.5f;
    const int left = static_cast<int>(std::floor(x)), top = static_cast<int>(std::floor(y));
    const float fx = x - left, fy = y - top;
    return (1 - fy) * ((1 - fx) * At(left, top) + fx * At(left + 1, top)) +
           fy * ((1 - fx) * At(left, top + 1) + fx * At(left + 1, top + 1));
  }
};

// Level 0 of the font's picture as scene.bin lays it out: tiled bytes at the page that its fetch
// constant names.
std::optional<Atlas> ReadAtlas() {
  const auto pack =
      qor::ReadFile(std::filesystem::path(test::BinaryDir()) / ".." / "game" / "scene.bin");
  if (!pack || pack->size() < sizeof(sample::PackIndex)) return std::nullopt;
  const auto word = [&](size_t offset) { return qor::LoadBE<uint32_t>(pack->data() + offset); };
  uint32_t words[6];
  const size_t font = offsetof(sample::PackIndex, textures) +
                      static_cast<size_t>(sample::TextureId::kFont) * sizeof(words);
  for (size_t i = 0; i < 6; ++i) words[i] = word(font + 4 * i);
  const auto fetch = qor::graphics::FromWords<xenos::yu_gpu_texture_fetch_t>(words);
  if (fetch.format != xenos::TextureFormat::k_8 || !fetch.tiled) return std::nullopt;

  Atlas atlas;
  const auto size = qor::graphics::FromWord<xenos::TextureSize2D>(fetch.size);
  atlas.width = size.width + 1, atlas.height = size.height + 1;
  const size_t base = size_t{fetch.base_address} * xenos::kTexturePageSize;
  atlas.coverage.resize(size_t{atlas.width} * atlas.height);
  for (uint32_t y = 0; y < atlas.height; ++y) {
    for (uint32_t x = 0; x < atlas.width; ++x) {
      const size_t at =
          base + qor::graphics::texture_util::GetTiledOffset2D(x, y, fetch.pitch * 32, 0);
      if (at >= pack->size()) return std::nullopt;
      atlas.coverage[size_t{y} * atlas.width + x] = (*pack)[at];
    }
  }
  for (uint32_t glyph = 0; glyph < sample::kGlyphCount; ++glyph) {
    atlas.advances[glyph] =
        std::bit_cast<float>(word(offsetof(sample::PackIndex, glyph_advances) + 4 * size_t{glyph}));
  }
  return atlas;
}

// A line as the title's canvas draws it: one quad a glyph, a cell of the picture each, from the
// pen less the cell's margin.
struct Line {
  std::string_view text;
  float x, y, size;
};

// How much of each pixel of `box` the line's glyphs cover. A screen pixel spans two texels of a
// cell at this size, which a tent over them stands for the mips' blend.
std::vector<float> Expected(const Atlas& atlas, const Line& line, int left, int top, int width,
                            int height) {
  std::vector<float> uncovered(static_cast<size_t>(width) * height, 1);
  const float cell = line.size / sample::kFontLineHeight, margin = cell * sample::kFontMargin;
  const float texels = static_cast<float>(atlas.width) / sample::kFontColumns;
  float pen = line.x;
  for (const char letter : line.text) {
    const uint32_t glyph = letter - ' ';
    const float cell_u = glyph % sample::kFontColumns * texels;
    const float cell_v = glyph / sample::kFontColumns * texels;
    const float quad_x = pen - margin, quad_y = line.y - margin;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const float across = (left + x + 0.5f - quad_x) / cell;
        const float down = (top + y + 0.5f - quad_y) / cell;
        if (across < 0 || across >= 1 || down < 0 || down >= 1) continue;
        const float u = cell_u + across * texels, v = cell_v + down * texels;
        const float spread = texels / cell / 2;
        const float covered =
            (atlas.Sample(u - spread, v - spread) + atlas.Sample(u + spread, v - spread) +
             atlas.Sample(u - spread, v + spread) + atlas.Sample(u + spread, v + spread)) /
            4;
        uncovered[static_cast<size_t>(y) * width + x] *= 1 - covered;
      }
    }
    pen += cell * atlas.advances[glyph];
  }
  for (float& value : uncovered) value = 1 - value;
  return uncovered;
}

// The pixels of the line's box whose cover differs from the atlas's by more than half, and a map of
// them for the failure's message.
struct Comparison {
  int differing = 0;
  std::string map;
};

Comparison Compare(const Atlas& atlas, const Line& line, const Picture& picture) {
  const int left = static_cast<int>(line.x) - 8, top = static_cast<int>(line.y) - 4;
  const int width = 190, height = 32;
  const std::vector<float> expected = Expected(atlas, line, left, top, width, height);
  // The page's own colour beside the line, and the brightest of its letters' strokes.
  const auto green = [&](int x, int y) { return static_cast<float>(picture.At(x, y) >> 8 & 0xFF); };
  const float ground = green(left - 20, top + height / 2);
  float full = ground;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) full = std::max(full, green(left + x, top + y));
  }
  Comparison comparison;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float shown = full > ground ? (green(left + x, top + y) - ground) / (full - ground) : 0;
      const float wanted = expected[static_cast<size_t>(y) * width + x];
      const bool differs = std::abs(shown - wanted) > 0.5f;
      comparison.differing += differs;
      comparison.map += differs ? (shown > wanted ? '+' : '-') : wanted > 0.5f ? '#' : '.';
    }
    comparison.map += '\n';
  }
  return comparison;
}

class SampleLettering : public testing::TestWithParam<Renderer> {};

TEST_P(SampleLettering, MatchesItsAtlasUnderTheDefaultFiltering) {
  const std::optional<Atlas> atlas = ReadAtlas();
  ASSERT_TRUE(atlas);
  // The title page's hint, as the title's widgets place it.
  constexpr Line kHint{"Press Start (P)", 120, 272, 24};
  // The player's settings: anisotropic filtering is forced on what has mips.
  TitleWindow run(GetParam(), "", "cvar.async_shader_compilation = false");
  // A few pixels of an edge may fall either way; a lost stroke or a neighbour's is many.
  constexpr int kEdgePixels = 6;
  const Picture picture = run.WaitForPicture("lettering", [&](const Picture& shown) {
    return Compare(*atlas, kHint, shown).differing <= kEdgePixels;
  });
  const Comparison comparison = Compare(*atlas, kHint, picture);
  EXPECT_LE(comparison.differing, kEdgePixels) << comparison.map;
}

INSTANTIATE_TEST_SUITE_P(, SampleLettering, testing::Values(Renderer::kPlugin, Renderer::kNative),
                         [](const auto& info) {
                           return info.param == Renderer::kNative ? "Native" : "Plugin";
                         });

}  // namespace
