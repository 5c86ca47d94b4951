// Addresses in the EDRAM buffer, in 32-bit words.

const uvec2 kTileSamples = uvec2(80u, 16u);
const uint kTileCount = 2048u;

// A guest render target, as draw_util::ResolveEdramInfo describes it.
struct Surface {
  uint base_tiles;
  uint pitch_tiles;
  // The columns and rows of samples in a pixel.
  uvec2 pixel_samples;
  uint sample_words;
  // Depth tiles have their left and right halves exchanged.
  bool is_depth;
  uvec2 scale;
};

uint Field(uint word, int offset, int bits) { return bitfieldExtract(word, offset, bits); }

// Runs of eight samples that start at a multiple of eight lie one after the other.
uint SampleAddress(Surface surface, uvec2 position) {
  uvec2 tile_size = kTileSamples * surface.scale;
  position.x *= surface.sample_words;
  uvec2 tile = position / tile_size;
  uvec2 inside = position - tile * tile_size;
  if (surface.is_depth) {
    uint half_width = tile_size.x >> 1u;
    inside.x = inside.x < half_width ? inside.x + half_width : inside.x - half_width;
  }
  uint index = (surface.base_tiles + tile.y * surface.pitch_tiles + tile.x) & (kTileCount - 1u);
  return (index * tile_size.y + inside.y) * tile_size.x + inside.x;
}
