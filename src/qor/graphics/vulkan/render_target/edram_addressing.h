// Generated code that goes between the samples of host render targets and their places in EDRAM.
// Every view of a tile agrees on its words, so a word is where two views meet.
#pragma once

#include <cstdint>

#include "qor/graphics/spirv/value.h"
#include "qor/graphics/vulkan/render_target/config.h"

namespace qor::graphics::vulkan {

// A sample of a host image.
struct HostSample {
  spirv::Value x;
  spirv::Value y;
  // Does not exist in a single-sampled image.
  spirv::Value sample;
};

// A 32-bit word of a surface.
struct TileWord {
  // Counts from the surface's base.
  spirv::Value tile;
  spirv::Value column;
  spirv::Value row;
};

// How a render target's samples lie in its tiles, at the resolution scale.
class SurfaceLayout {
 public:
  SurfaceLayout(const RenderTargetConfig& config, xenos::MsaaSamples samples, bool is_64bpp);

  uint32_t tile_width_words() const { return tile_width_words_; }
  uint32_t tile_height() const { return tile_height_; }

  // The word at a position that counts words and rows of samples from the surface's corner.
  TileWord FindWord(spirv::Value x, spirv::Value y, spirv::Value pitch_tiles) const;
  // The sample's first word.
  TileWord FindWord(const HostSample& sample, spirv::Value pitch_tiles) const;
  // The sample that holds the word.
  HostSample FindSample(const TileWord& word, spirv::Value pitch_tiles) const;

  // Between colour tiles and depth tiles, whose halves are exchanged.
  spirv::Value SwapHalves(spirv::Value column) const;
  // In words from the start of tile 0.
  spirv::Value GetOffset(const TileWord& word) const;

 private:
  const xenos::MsaaSamples samples_;
  const bool is_64bpp_;
  const bool is_2x_native_;
  const uint32_t tile_width_words_;
  const uint32_t tile_height_;
};

// Adds a signed distance, going round the end of EDRAM.
spirv::Value MoveTile(spirv::Value tile, spirv::Term distance);

// Four components of `kind`, which is the image's.
spirv::Value FetchSample(const spirv::Pointer& image, spirv::Kind kind, const HostSample& sample);

}  // namespace qor::graphics::vulkan
