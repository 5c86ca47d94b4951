// The rectangle of a resolve, from draw_util::ResolveEdramInfo and ResolveCoordinateInfo.

#include "edram.glsl"

struct Area {
  Surface surface;
  // In host pixels.
  uvec2 origin;
  uint width;
};

Area DecodeArea(uint edram_info, uint coordinate_info) {
  Area area;
  uint msaa_samples = Field(edram_info, 10, 2);
  area.surface.pitch_tiles = Field(edram_info, 0, 10);
  area.surface.pixel_samples = uvec2(msaa_samples >= 2u ? 2u : 1u, msaa_samples >= 1u ? 2u : 1u);
  area.surface.is_depth = Field(edram_info, 12, 1) != 0u;
  area.surface.base_tiles = Field(edram_info, 13, 11);
  area.surface.sample_words = 1u + Field(edram_info, 28, 1);
#ifdef SCALED
  area.surface.scale = uvec2(Field(coordinate_info, 16, 3), Field(coordinate_info, 19, 3));
#else
  area.surface.scale = uvec2(1u);
#endif
  area.origin =
      uvec2(Field(coordinate_info, 0, 4), Field(coordinate_info, 4, 1)) * 8u * area.surface.scale;
  area.width = Field(coordinate_info, 5, 11) * 8u * area.surface.scale.x;
  return area;
}
