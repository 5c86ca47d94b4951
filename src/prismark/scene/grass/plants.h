#pragma once

#include <cstdint>
#include <vector>

#include "prismark/gfx/render_device.h"
#include "prismark/scene/grass/constants.h"

namespace prismark::grass {

struct Plants {
  // A layer for each kind; null without pictures.
  gfx::Ref<gfx::Texture> texture;
  uint32_t count = 0;
  // The average colour and the aspect.
  std::array<Float4, PlantFile::kMostKinds> kinds{};
};

// From the file that `native_grass_textures` names. No plants, and no message, when that fails.
Plants LoadPlants(gfx::RenderDevice* device);

// A square RGBA picture and its halvings down to 4 texels a side, each with its alpha raised so
// that as much of it is opaque as of the first: a far plant must not thin out.
std::vector<std::vector<uint8_t>> MakePlantMips(std::vector<uint8_t> pixels, uint32_t side);

}  // namespace prismark::grass
