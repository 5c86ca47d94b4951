/*
 * Draws one flag per pair of team and letter into the atlas's right edge, using the game's own
 * large flags and the letter masks. DrawFlagLetters checks the picture's size and that the area is
 * empty, then for each pair copies the team's flag and blends the letter over the copy. Places are
 * kept in texels of the unscaled atlas and multiplied by the scale when pixels are reached. An
 * atomic flag, set apart from the drawing, says that the atlas in use holds the result.
 */
#include "varnok/input/map/icon_atlas.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "qor/logging/log.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/map/bilinear.h"
#include "varnok/input/map/letter_masks.h"

namespace varnok {
namespace {

constexpr int kFlagSize = 32;
constexpr int kLetterInset = 8;
constexpr int kAlpha = 3;
// An enlarged atlas has faint noise where the game's own has nothing.
constexpr uint8_t kEnlargedNoise = 16;

struct LetterColours {
  std::array<uint8_t, 3> ink;
  std::array<uint8_t, 3> edge;
  float edge_opacity;
};

// The neutral flag's edge opacity is 0, so its dark letter gets no outline.
constexpr LetterColours kColours[kFlagTeams] = {{{28, 28, 26}, {0, 0, 0}, 0},
                                                {{250, 248, 240}, {8, 20, 44}, 0.55f},
                                                {{250, 248, 240}, {52, 10, 6}, 0.55f}};

constinit std::atomic<bool> g_atlas_ready = false;

struct ScaledAtlas {
  uint8_t* Pixel(int x, int y) const {
    // Starting the product with a size_t keeps the row offset out of int arithmetic.
    return rgba + (size_t{4} * kIconAtlasWidth * scale * y) + 4 * x;
  }

  uint8_t* rgba;
  int scale;
};

bool IsLetterAreaEmpty(const ScaledAtlas& atlas) {
  // At scale 1 a single alpha of 1 counts as occupied; an enlarged atlas passes up to 16.
  const uint8_t limit = atlas.scale < 2 ? 0 : kEnlargedNoise;
  for (int y = 0; y < kIconAtlasHeight * atlas.scale; ++y) {
    for (int x = kLetterAreaLeft * atlas.scale; x < kIconAtlasWidth * atlas.scale; ++x) {
      if (atlas.Pixel(x, y)[kAlpha] <= limit) continue;
      QOR_LOG_WARN(
          "VN flags: the icon atlas is not empty where the lettered flags go ({}, {}): no letters",
          x, y);
      return false;
    }
  }
  return true;
}

void CopyFlag(const ScaledAtlas& atlas, Texel from, const IconRect& to) {
  const int s = atlas.scale;
  for (int row = 0; row < kFlagSize * s; ++row) {
    // The rows are copied forwards without a buffer, which works because the large flags end left
    // of the letter area and so cannot overlap the target.
    std::copy_n(atlas.Pixel(from.x * s, from.y * s + row), 4 * kFlagSize * s,
                atlas.Pixel(to.x * s, to.y * s + row));
  }
}

void DrawLetter(const ScaledAtlas& atlas, const IconRect& flag, const LetterMask& mask,
                const LetterColours& colours) {
  const int s = atlas.scale;
  for (int y = 0; y < LetterMask::kHeight * s; ++y) {
    // Maps the pixel's centre back to mask rows. At scale 1 this gives y itself, so the mask is
    // taken unblended; at scale 2 the first two pixels fall at -0.25 and 0.25.
    const Neighbours rows((y + 0.5f) / s - 0.5f, LetterMask::kHeight);
    for (int x = 0; x < LetterMask::kWidth * s; ++x) {
      uint8_t* pixel =
          atlas.Pixel((flag.x + kLetterInset) * s + x, (flag.y + kLetterInset) * s + y);
      // Where the flag is transparent nothing is drawn, and alpha is not written below, so the
      // letter stays within the flag's outline.
      if (pixel[kAlpha] == 0) continue;
      const Neighbours columns((x + 0.5f) / s - 0.5f, LetterMask::kWidth);
      const auto coverage = [&](const LetterMask::Layer& layer) {
        return Bilinear(columns, rows, [&](int u, int v) { return layer[v][u]; }) / 255;
      };
      const float ink = coverage(mask.ink);
      const float edge = coverage(mask.outline) * colours.edge_opacity;
      for (int c = 0; c < kAlpha; ++c) {
        // The outline goes on first and the ink over it. With full outline, no ink and opacity
        // 0.55, a channel of 100 and an edge colour of 8 give 45 + 4.4, rounded to 49.
        const float plate = (1 - edge) * pixel[c] + edge * colours.edge[c];
        pixel[c] = RoundToByte((1 - ink) * plate + ink * colours.ink[c]);
      }
    }
  }
}

}  // namespace

Texel Texel::At(float left, float top) {
  return {static_cast<int32_t>(std::lround(left * kIconAtlasWidth)),
          static_cast<int32_t>(std::lround(top * kIconAtlasHeight))};
}

IconRect LetteredFlag(int team, int letter) {
  // The columns start at 400, 436 and 472, the last ending at 504 of 512, and eight rows of 32
  // fill the height of 256 exactly.
  return {400 + 36 * std::clamp(team, 0, kFlagTeams - 1),
          kFlagSize * std::clamp(letter, 0, kFlagLetters - 1), kFlagSize, kFlagSize};
}

IconRect PlainFlag(int team) {
  const Texel place = kSmall[std::clamp(team, 0, kFlagTeams - 1)];
  return {place.x, place.y, 20, 14};
}

int DrawFlagLetters(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, int scale) {
  const ScaledAtlas atlas{rgba.data(), std::max(scale, 1)};
  // The 64-bit products keep a huge scale from overflowing. The emptiness check must come last,
  // since it reads pixels that the size checks have shown to exist.
  if (width != int64_t{kIconAtlasWidth} * atlas.scale ||
      height != int64_t{kIconAtlasHeight} * atlas.scale ||
      rgba.size() < size_t{4} * width * height || !IsLetterAreaEmpty(atlas)) {
    return 0;
  }
  for (int team = 0; team < kFlagTeams; ++team) {
    for (int letter = 0; letter < kFlagLetters; ++letter) {
      const IconRect flag = LetteredFlag(team, letter);
      CopyFlag(atlas, kBig[team], flag);
      DrawLetter(atlas, flag, kLetterMask[letter], kColours[team]);
    }
  }
  return kFlagTeams * kFlagLetters;
}

void FlagLettersReady() { g_atlas_ready = true; }

bool FlagLettersInUse() { return FLAGS_vn_flag_letters.Get() && g_atlas_ready; }

}  // namespace varnok
