// What the guest's registers mean for one draw, in terms that suit any host API. All functions
// are pure, apart from the flags that they name.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/guest/registers.h"

namespace qor::graphics {
class Shader;
}

namespace qor::graphics::draw_util {

// Whether the draw's primitives have a front and a back.
bool IsPrimitivePolygonal(const RegisterFile& regs);
bool IsPrimitiveLine(const RegisterFile& regs);
bool IsTessellationEnabled(const RegisterFile& regs);

// False when the draw can produce no fragment, whatever its vertices are.
bool IsRasterizationPotentiallyDone(const RegisterFile& regs, bool primitive_polygonal);

// Whether leaving the analysed pixel shader out would change what the draw does.
bool IsPixelShaderNeededWithRasterization(const Shader& shader, const RegisterFile& regs,
                                          bool include_memory_export);

// RB_DEPTHCONTROL with whatever has no effect switched off.
reg::RB_DEPTHCONTROL GetNormalizedDepthControl(const RegisterFile& regs);

// Four write bits for each colour target. A target that is written also gets the bits of the
// components that its format lacks, so that writing all of it is always 0b1111.
uint32_t GetNormalizedColorMask(const RegisterFile& regs, uint32_t pixel_shader_color_targets);

constexpr uint32_t GetTargetColorMask(uint32_t color_mask, uint32_t target) {
  return (color_mask >> (4 * target)) & 0b1111;
}

// One polygon offset for hosts that cannot have one a face: the front's, else the back's.
void GetPreferredFacePolygonOffset(const RegisterFile& regs, bool primitive_polygonal, float& scale,
                                   float& offset);

// In guest pixels.
struct Scissor {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;

  uint32_t right() const { return left + width; }
  uint32_t bottom() const { return top + height; }
  bool operator==(const Scissor&) const = default;
};

void GetScissor(const RegisterFile& regs, Scissor& scissor, bool clamp_to_surface_pitch = true);

// The guest's own mapping: window position = NDC * scale + offset, for x, y and z.
struct ViewportTransform {
  std::array<float, 3> scale;
  std::array<float, 3> offset;
};

// The offset includes the window offset and, with `half_pixel_offset`, the half pixel by which the
// guest's pixel centres differ from the host's.
ViewportTransform GetViewportTransform(const RegisterFile& regs);

// Whether the guest's pixel centres lie at whole coordinates and `half_pixel_offset` mends that.
bool IsHalfPixelOffsetApplied(const RegisterFile& regs);

// A host viewport of whole pixels, and what vertex shaders must do to their position so that it
// lands where the guest's viewport would put it: xyz * ndc_scale + ndc_offset * w.
struct ViewportInfo {
  std::array<uint32_t, 2> xy_offset{};
  // 0 on either axis when nothing can be drawn.
  std::array<uint32_t, 2> xy_extent{};
  float z_min = 0.0f;
  float z_max = 0.0f;
  std::array<float, 3> ndc_scale{};
  std::array<float, 3> ndc_offset{};
};

// `origin_bottom_left`: the host's NDC y grows upwards. `x_max` and `y_max` bound the viewport's
// far edges in host pixels. `convert_z_to_float24`: pixel shaders round depth to 20e4.
// `full_float24_in_0_to_1`: the host stores 20e4 depth halved.
void GetHostViewportInfo(const RegisterFile& regs, uint32_t draw_resolution_scale_x,
                         uint32_t draw_resolution_scale_y, bool origin_bottom_left, uint32_t x_max,
                         uint32_t y_max, bool allow_reverse_z,
                         reg::RB_DEPTHCONTROL normalized_depth_control, bool convert_z_to_float24,
                         bool full_float24_in_0_to_1, bool pixel_shader_writes_depth,
                         ViewportInfo& viewport_info);

struct MemExportRange {
  uint32_t base_address_dwords = 0;
  uint32_t size_bytes = 0;

  bool operator==(const MemExportRange&) const = default;
};

// Adds the streams that the analysed shader exports to; streams with one base share a range.
void AddMemExportRanges(const RegisterFile& regs, const Shader& shader,
                        std::vector<MemExportRange>& ranges);

}  // namespace qor::graphics::draw_util
