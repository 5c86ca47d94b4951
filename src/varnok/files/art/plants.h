// Cuts the plants that the renderer's grass draws out of the game's vegetation textures.
#pragma once

#include <array>
#include <optional>

#include "prismark/scene/plant_file/plant_file.h"
#include "varnok/files/formats/picture.h"

namespace varnok::art {

// A texture that the game lacks is a picture without pixels.
struct PlantTextures {
  // Two tufts, side by side.
  Picture grass;
  // Plants side by side, with empty columns between them.
  Picture undergrowth;
  std::array<Picture, 5> leaves;
  // Two fronds, one above the other, that grow to the right.
  Picture palm;
};

// Twelve kinds; the first tuft of grass stands in for any that is missing. Empty, after a warning,
// without both tufts.
std::optional<prismark::PlantFile> CutPlants(const PlantTextures& textures);

}  // namespace varnok::art
