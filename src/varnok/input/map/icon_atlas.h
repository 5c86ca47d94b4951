// The game's atlas of map icons, and the lettered flags that we draw into its empty right edge.
// Teams are as the local player sees them: 0 neutral, 1 own, 2 enemy. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace varnok {

inline constexpr int kIconAtlasWidth = 512;
inline constexpr int kIconAtlasHeight = 256;
inline constexpr int kFlagTeams = 3;
// A to H.
inline constexpr int kFlagLetters = 8;
// The first column that the game leaves empty.
inline constexpr int kLetterAreaLeft = 396;

struct Texel {
  // The texel at those fractions of the atlas's size.
  static Texel At(float left, float top);
  bool operator==(const Texel&) const = default;

  int32_t x = 0;
  int32_t y = 0;
};

// In texels.
struct IconRect {
  bool operator==(const IconRect&) const = default;

  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The game's own flags, by team.
inline constexpr std::array<Texel, kFlagTeams> kSmall{{{373, 58}, {352, 136}, {373, 72}}};
inline constexpr std::array<Texel, kFlagTeams> kBig{{{288, 130}, {328, 32}, {241, 212}}};
inline constexpr IconRect kBlankIcon{352, 116, 20, 20};
inline constexpr Texel kPlayerArrow{277, 66};

// Both clamp their arguments.
IconRect LetteredFlag(int team, int letter);
IconRect PlainFlag(int team);

// Draws into a picture of the atlas at `scale` times its size, and returns the number of flags: 0,
// with the picture untouched, when it has another size or something else is in their place.
int DrawFlagLetters(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, int scale);

// The atlas that the game draws with holds the lettered flags from now on.
void FlagLettersReady();
// Whether it does, and the player wants them.
bool FlagLettersInUse();

}  // namespace varnok
