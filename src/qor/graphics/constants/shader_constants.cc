/*
 * Translates guest register state into the constants that translated shaders read.
 * FillSystemConstants is the entry point for a draw: it clears the flags, then hands one block
 * through helpers that switch bits on and fill members, so the helpers count on flags that start
 * from nothing. Clip planes, texture fields and float constants have entry points of their own. No
 * state is held here, so whatever a call skips stays in the caller's block as it was.
 */
#include "qor/graphics/constants/shader_constants.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "qor/base/bits.h"

namespace qor::graphics {
namespace {

using HostType = Shader::HostVertexShaderType;
using IndexBufferType = PrimitiveProcessor::ProcessedIndexBufferType;
using ProcessingResult = PrimitiveProcessor::ProcessingResult;

void FillVertexIndexes(const RegisterFile& regs, const ProcessingResult& primitives,
                       YuSystemConstants& constants) {
  SystemFlags& flags = constants.flags;
  const HostType type = primitives.host_vertex_shader_type;
  // With no index buffer, or with the host's built-in one, the shader has no guest indexes to
  // load, and the load flags keep the false that the caller's reset gave them.
  if (primitives.index_buffer_type != IndexBufferType::kNone &&
      primitives.index_buffer_type != IndexBufferType::kHostBuiltinForAuto) {
    flags.vertex_index_load = true;
    flags.vertex_index_load_32bit =
        regs.Get<reg::VGT_DRAW_INITIATOR>().index_size == xenos::IndexFormat::kInt32;
    // Points and rectangles drawn as quads leave this false even when the host's primitive reset
    // is enabled.
    flags.vertex_index_reset = primitives.host_primitive_reset_enabled &&
                               type != HostType::kPointListAsQuads &&
                               type != HostType::kRectangleListAsQuads;
    constants.vertex_index_load_address = primitives.guest_index_base;
  }
  constants.vertex_index_endian = primitives.host_shader_index_endian;
  constants.line_loop_closing_index = primitives.line_loop_closing_index;
  constants.vertex_base_index = regs.Get<int32_t>(regno::VGT_INDX_OFFSET);
  constants.vertex_index_min = regs[regno::VGT_MIN_VTX_INDX];
  constants.vertex_index_max = regs[regno::VGT_MAX_VTX_INDX];
  // Reads the flag decided above, so it must come after that block; without a reset in the shader
  // the value is 0.
  constants.vertex_index_reset =
      flags.vertex_index_reset ? regs.Get<reg::VGT_MULTI_PRIM_IB_RESET_INDX>().reset_indx : 0;
}

void FillTessellation(const RegisterFile& regs, const ProcessingResult& primitives,
                      YuSystemConstants& constants) {
  SystemFlags& flags = constants.flags;
  const HostType type = primitives.host_vertex_shader_type;
  // The index buffer of an adaptive draw holds edge factors.
  flags.vertex_index_no_load =
      primitives.tessellation_mode == xenos::TessellationMode::kAdaptive &&
      (type == HostType::kTriangleDomainPatchIndexed || type == HostType::kQuadDomainPatchIndexed);
  // Each of these three flags tests the same type for a different value, so at most one is set,
  // and a draw of another type clears all three.
  flags.vertex_number_in_r1 = type == HostType::kTriangleDomainPatchIndexed;
  flags.triangle_patches = type == HostType::kTriangleDomainCPIndexed;
  flags.quad_patches = type == HostType::kQuadDomainCPIndexed;
  // The registers hold one less than the factor: a stored 0.0 means 1.0, and 14.0 means 15.0.
  constants.tessellation_factor_range_min = regs.Get<float>(regno::VGT_HOS_MIN_TESS_LEVEL) + 1.0f;
  constants.tessellation_factor_range_max = regs.Get<float>(regno::VGT_HOS_MAX_TESS_LEVEL) + 1.0f;
}

void FillPosition(const RegisterFile& regs, const draw_util::ViewportInfo& viewport,
                  YuSystemConstants& constants) {
  const auto transform = regs.Get<reg::PA_CL_VTE_CNTL>();
  constants.flags.vtx_xy_fmt = transform.vtx_xy_fmt;
  constants.flags.vtx_z_fmt = transform.vtx_z_fmt;
  constants.flags.vtx_w0_fmt = transform.vtx_w0_fmt;
  constants.ndc_scale = viewport.ndc_scale;
  constants.ndc_offset = viewport.ndc_offset;
}

void FillPointSizes(const RegisterFile& regs, const draw_util::ViewportInfo& viewport,
                    uint32_t scale_x, uint32_t scale_y, YuSystemConstants& constants) {
  // The register fields count eighths of a pixel of diameter, so a field of 12 becomes 1.5.
  constexpr float kUnit = 1.0f / 8.0f;
  const auto limits = regs.Get<reg::PA_SU_POINT_MINMAX>();
  const auto size = regs.Get<reg::PA_SU_POINT_SIZE>();
  constants.point_vertex_diameter_min = limits.min_size * kUnit;
  constants.point_vertex_diameter_max = limits.max_size * kUnit;
  constants.point_constant_diameter = {size.width * kUnit, size.height * kUnit};
  // NDC is 2 wide across the viewport and a radius is half a diameter, so the two factors cancel
  // and leave scale / extent. At scale 2 and an extent of 1280, a diameter of 16 gives a radius of
  // 16 * 2 / 1280 = 0.025. The lower bound of 1 avoids a division by zero for an empty viewport.
  constants.point_screen_diameter_to_ndc_radius = {
      static_cast<float>(scale_x) / std::max(viewport.xy_extent[0], 1u),
      static_cast<float>(scale_y) / std::max(viewport.xy_extent[1], 1u)};
}

// Builds the float from its exponent bits alone: -1 gives 126 << 23, which is 0.5. This holds for
// exponents from -126 to 127; beyond them the bits mean something else.
float PowerOfTwo(int32_t exponent) { return std::bit_cast<float>((exponent + 127) << 23); }

void FillPixelOutput(const RegisterFile& regs, YuSystemConstants& constants) {
  SystemFlags& flags = constants.flags;
  flags.msaa_samples = regs.Get<reg::RB_SURFACE_INFO>().msaa_samples;
  flags.depth_float24 =
      regs.Get<reg::RB_DEPTH_INFO>().depth_format == xenos::DepthRenderTargetFormat::kD24FS8;

  const auto control = regs.Get<reg::RB_COLORCONTROL>();
  // A disabled test turns into one that passes everything, so shaders need to look at the function
  // only.
  flags.alpha_test_function =
      control.alpha_test_enable ? control.alpha_func : xenos::CompareFunction::kAlways;
  constants.alpha_test_reference = regs.Get<float>(regno::RB_ALPHA_REF);
  // The enable bit keeps offsets that are all 0 apart from a disabled alpha to mask.
  constants.alpha_to_mask =
      control.alpha_to_mask_enable ? control.alpha_to_mask_offsets | spirv::kAlphaToMaskEnabled : 0;

  for (uint32_t i = 0; i < xenos::kMaxColorRenderTargets; ++i) {
    const auto info = regs.Get<reg::RB_COLOR_INFO>(reg::RB_COLOR_INFO::rt_register_indices[i]);
    if (info.color_format == xenos::ColorRenderTargetFormat::k_8_8_8_8_GAMMA) {
      // Bits are only added here, which relies on the flags having been cleared for this draw.
      // Gamma on targets 0 and 2 gives 0b101.
      flags.color_gamma |= 1u << i;
    }
    constants.color_exp_bias[i] = PowerOfTwo(info.color_exp_bias);
  }
}

// Replaces field `index` of those that lie `per_word` to a word, each `width` bits wide.
void SetField(uint32_t* words, uint32_t index, uint32_t per_word, uint32_t width, uint32_t value) {
  // For index 5 with 4 fields of 8 bits to a word, this picks word 1 and a shift of 8.
  const uint32_t shift = index % per_word * width;
  uint32_t& word = words[index / per_word];
  // Clears the old field before adding the new one. `value` is not masked, so one wider than
  // `width` would spill into the next field, and `width` must stay below 32.
  word = (word & ~(((1u << width) - 1) << shift)) | (value << shift);
}

}  // namespace

void FillSystemConstants(const RegisterFile& regs, const ProcessingResult& primitives,
                         const draw_util::ViewportInfo& viewport, uint32_t scale_x,
                         uint32_t scale_y, YuSystemConstants& constants) {
  // Has to precede the helpers, which set some flags only under a condition and would otherwise
  // inherit those of the previous draw.
  constants.flags = SystemFlags();
  constants.flags.primitive_polygonal = draw_util::IsPrimitivePolygonal(regs);
  constants.flags.primitive_line = draw_util::IsPrimitiveLine(regs);
  FillVertexIndexes(regs, primitives, constants);
  FillTessellation(regs, primitives, constants);
  FillPosition(regs, viewport, constants);
  if (primitives.guest_primitive_type == xenos::PrimitiveType::kPointList) {
    FillPointSizes(regs, viewport, scale_x, scale_y, constants);
  }
  FillPixelOutput(regs, constants);
}

void FillUserClipPlanes(const RegisterFile& regs, YuSystemConstants& constants) {
  const auto control = regs.Get<reg::PA_CL_CLIP_CNTL>();
  // Leaves the planes untouched, as it does the slots after the last enabled plane below.
  if (control.clip_disable) return;
  auto slot = constants.user_clip_planes.begin();
  // With planes 1 and 4 enabled, plane 1 goes to slot 0 and plane 4 to slot 1.
  for (uint32_t plane : SetBits(control.ucp_ena)) {
    *slot++ = regs.Get<YuSystemConstants::Float4>(regno::UserClipPlane(plane));
  }
}

// Fetch constant 6 lands in word 1 at bit 16; the other three bytes of that word are kept.
void SetTextureSigns(uint32_t fetch_constant, uint8_t swizzled_signs,
                     YuSystemConstants& constants) {
  SetField(constants.texture_swizzled_signs.data(), fetch_constant, /*per_word=*/4, /*width=*/8,
           swizzled_signs);
}

// Two swizzles take the low 24 bits of a word, so fetch constant 5 lies in word 2 from bit 12.
void SetTextureSwizzle(uint32_t fetch_constant, uint32_t swizzle, YuSystemConstants& constants) {
  SetField(constants.texture_swizzles.data(), fetch_constant, /*per_word=*/2, /*width=*/12,
           swizzle);
}

void PackFloatConstants(const RegisterFile& regs, xenos::ShaderType stage,
                        const ConstantRegisterMap& map, uint8_t* destination) {
  // The pixel stage's constants follow those of the vertex stage in the register file, while the
  // bitmap counts from 0 for either stage.
  uint32_t first = stage == xenos::ShaderType::kPixel ? xenos::kFloatConstantsPerStage : 0;
  for (uint64_t word : map.float_bitmap) {
    for (uint32_t bit : SetBits(word)) {
      // The destination moves only for constants that are used, so the result has no gaps, and the
      // buffer needs kFloatConstantSize bytes for each set bit.
      std::memcpy(destination, &regs[regno::FloatConstant(first + bit)], kFloatConstantSize);
      destination += kFloatConstantSize;
    }
    // Moves on even when the word was empty, as each word stands for 64 constants: bit 3 of the
    // second word is constant 67 of the stage.
    first += 64;
  }
}

}  // namespace qor::graphics
