// The file of plant pictures that the grass draws with, which the game's side makes from the
// game's own textures. Little-endian: a header, each kind's description, each kind's picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace prismark {

struct VegKind {
  // A square of RGBA rows, top first, with straight alpha.
  std::vector<uint8_t> pixels;
  // The mean red, green and blue, from 0 to 1.
  std::array<float, 3> color{};
  // The plant's width over its height, before it was stretched to the square.
  float aspect = 1;
};

struct PlantFile {
  static constexpr uint32_t kMostKinds = 16;

  // Empty for a file that is damaged or of another version. Of more than `kMostKinds` kinds the
  // first are taken.
  static std::optional<PlantFile> Parse(std::span<const uint8_t> file);
  std::vector<uint8_t> Serialize() const;

  // Of every picture, in pixels.
  uint32_t side = 0;
  std::vector<VegKind> kinds;
};

}  // namespace prismark
