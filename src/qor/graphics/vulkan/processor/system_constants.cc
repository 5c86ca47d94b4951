/*
 * Translates the guest's registers and the state of a draw into the constants that the shaders
 * read. UpdateSystemConstantValues fills the common part first, then adjusts it for this host, and
 * at last takes one of two ways. With host render targets it only narrows the range of 16-bit
 * colours; otherwise the shaders do the colour, depth and stencil work themselves and need the
 * EDRAM layout, blending, polygon offset and stencil state. The later steps read and change what
 * the first one wrote, so their order matters.
 */
#include "qor/graphics/vulkan/processor/system_constants.h"

#include <algorithm>

#include "qor/base/bits.h"
#include "qor/graphics/constants/shader_constants.h"
#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/flags/flags.h"
#include "qor/graphics/guest/edram_formats.h"

namespace qor::graphics::vulkan {
namespace {

using ColorFormat = xenos::ColorRenderTargetFormat;

reg::RB_COLOR_INFO GetColorInfo(const RegisterFile& regs, uint32_t target) {
  return regs.Get<reg::RB_COLOR_INFO>(reg::RB_COLOR_INFO::rt_register_indices[target]);
}

void FillTextures(uint32_t used_mask, const TextureCache& textures, bool views_have_swizzles,
                  YuSystemConstants& constants) {
  // Cleared first because the loop only adds bits. With scaled textures at bindings 0 and 3, the
  // mask ends as 1 + 8 = 9.
  constants.textures_resolution_scaled = 0;
  for (uint32_t i : SetBits(used_mask)) {
    // A binding without a texture has no signs and reads zeros.
    const TextureCache::TextureBinding& binding = textures.texture_binding(i);
    SetTextureSigns(i, binding.swizzled_signs, constants);
    // Where image views can swizzle, the view has done it already, and the shader needs no swizzle
    // of its own.
    if (!views_have_swizzles) SetTextureSwizzle(i, binding.host_swizzle, constants);
    if (binding.IsResolutionScaled()) constants.textures_resolution_scaled |= 1u << i;
  }
}

// The guest's 16-bit fixed-point formats reach from -32 to 32, and the host's from -1 to 1.
void NarrowFixedPoint16Targets(const RegisterFile& regs, const RenderTargetConfig& targets,
                               YuSystemConstants& constants) {
  const bool full_range = FLAGS_snorm16_render_target_full_range.Get();
  for (uint32_t i = 0; i < xenos::kMaxColorRenderTargets; ++i) {
    const ColorFormat format = GetColorInfo(regs, i).color_format;
    if ((format == ColorFormat::k_16_16 && (full_range || targets.rg16_as_sfloat)) ||
        (format == ColorFormat::k_16_16_16_16 && (full_range || targets.rgba16_as_sfloat))) {
      // Scales the shader's output down, so a guest value of 16 is stored as 0.5. The division is
      // in place, so the bias must have been set anew for this draw, or it would shrink with each
      // update.
      constants.color_exp_bias[i] /= 32.0f;
    }
  }
}

// Tells whether a colour target that is written has the depth target's base.
bool FillInterlockColor(const RegisterFile& regs, uint32_t color_mask, uint32_t tile_dwords,
                        YuSystemConstants& constants) {
  // Keeps bits 0 to 12 and 16 to 28 of the blend register and clears the three bits above each
  // group, so that stray values there do not reach the shader.
  constexpr uint32_t kBlendControlBits = 0x1FFF1FFF;
  bool covers_depth = false;
  for (uint32_t i = 0; i < xenos::kMaxColorRenderTargets; ++i) {
    const reg::RB_COLOR_INFO info = GetColorInfo(regs, i);
    const RenderTargetCache::PSIColorFormatInfo format = RenderTargetCache::GetPSIColorFormatInfo(
        info.color_format, draw_util::GetTargetColorMask(color_mask, i));
    // Set before the check below because the shader needs the mask to know that a target is left
    // alone. The other fields of an unwritten target keep their old values.
    constants.edram_rt_keep_mask[i] = format.keep_mask;
    if (!format.IsWritten()) continue;
    // The base counts tiles, and the shader addresses dwords: base 10 becomes ten times the size
    // of a tile, with the resolution scale already in it.
    constants.edram_rt_base_dwords_scaled[i] = info.color_base * tile_dwords;
    constants.edram_rt_format_flags[i] = xenos::AddPSIColorFormatFlags(info.color_format);
    constants.edram_rt_blend_factors_ops[i] =
        regs[reg::RB_BLENDCONTROL::rt_register_indices[i]] & kBlendControlBits;
    constants.edram_rt_clamp[i] = format.clamp;
    // One match is enough, and a target that is not written has been skipped, so it cannot cause
    // one.
    covers_depth |= info.color_base == regs.Get<reg::RB_DEPTH_INFO>().depth_base;
  }
  constants.edram_blend_constant = regs.Get<YuSystemConstants::Float4>(regno::RB_BLEND_RED);
  return covers_depth;
}

void FillInterlockPolygonOffset(const RegisterFile& regs, bool polygonal, float slope_unit,
                                YuSystemConstants& constants) {
  // Read straight from two neighbouring registers, so the order of the members must stay scale,
  // then offset. The zeros stand for a disabled offset.
  struct Offset {
    float scale = 0.0f;
    float offset = 0.0f;
  };
  const auto read = [&](bool is_enabled, uint32_t scale_register) {
    return is_enabled ? regs.Get<Offset>(scale_register) : Offset();
  };
  const auto mode = regs.Get<reg::PA_SU_SC_MODE_CNTL>();
  // Points and lines have no back side: they use their own enable bit with the front registers,
  // and the same values serve for both sides.
  const Offset front =
      read(polygonal ? mode.poly_offset_front_enable : mode.poly_offset_para_enable,
           regno::PA_SU_POLY_OFFSET_FRONT_SCALE);
  const Offset back =
      polygonal ? read(mode.poly_offset_back_enable, regno::PA_SU_POLY_OFFSET_BACK_SCALE) : front;
  // Only the slope scale depends on the size of a pixel; the constant offset is passed on as it
  // is.
  constants.edram_poly_offset_front_scale = front.scale * slope_unit;
  constants.edram_poly_offset_front_offset = front.offset;
  constants.edram_poly_offset_back_scale = back.scale * slope_unit;
  constants.edram_poly_offset_back_offset = back.offset;
}

void FillInterlockStencil(const RegisterFile& regs, const DrawState& draw,
                          YuSystemConstants& constants) {
  const reg::RB_DEPTHCONTROL control = draw.depth_control;
  const auto front = regs.Get<reg::RB_STENCILREFMASK>();
  constants.edram_stencil_front = EdramStencil{.reference = front.stencilref,
                                               .read_mask = front.stencilmask,
                                               .write_mask = front.stencilwritemask,
                                               .function = control.stencilfunc,
                                               .fail_op = control.stencilfail,
                                               .pass_op = control.stencilzpass,
                                               .depth_fail_op = control.stencilzfail};
  // Without separate back-face state the back takes the front's values, so the shader can pick by
  // facing without a further test.
  if (!draw.polygonal || !control.backface_enable) {
    constants.edram_stencil_back = constants.edram_stencil_front;
    return;
  }
  const auto back = regs.Get<reg::RB_STENCILREFMASK>(regno::RB_STENCILREFMASK_BF);
  constants.edram_stencil_back = EdramStencil{.reference = back.stencilref,
                                              .read_mask = back.stencilmask,
                                              .write_mask = back.stencilwritemask,
                                              .function = control.stencilfunc_bf,
                                              .fail_op = control.stencilfail_bf,
                                              .pass_op = control.stencilzpass_bf,
                                              .depth_fail_op = control.stencilzfail_bf};
}

void FillInterlockDepthStencil(const RegisterFile& regs, const DrawState& draw,
                               YuSystemConstants& constants) {
  const reg::RB_DEPTHCONTROL control = draw.depth_control;
  SystemFlags& flags = constants.flags;
  flags.fsi_depth_stencil = true;
  // With the depth test off and stencil on, the depth part must let everything pass and write
  // nothing, whatever the registers hold.
  flags.fsi_depth_function = control.z_enable ? control.zfunc : xenos::CompareFunction::kAlways;
  flags.fsi_depth_write = control.z_enable && control.z_write_enable;
  flags.fsi_stencil = control.stencil_enable;
  // Testing early is right only if the shader cannot discard the sample afterwards, by alpha to
  // mask or by the alpha test; otherwise depth and stencil would be written for a sample that is
  // dropped. Both values come from the common part filled before.
  flags.fsi_depth_stencil_early =
      !constants.alpha_to_mask && flags.alpha_test_function == xenos::CompareFunction::kAlways;
  // With stencil off, the stencil constants keep their old values, and the flag above tells the
  // shader to ignore them.
  if (control.stencil_enable) FillInterlockStencil(regs, draw, constants);
}

void FillInterlock(const RegisterFile& regs, const DrawState& draw,
                   const RenderTargetConfig& targets, YuSystemConstants& constants) {
  // A tile grows with the scale on both axes: at 2x2 it takes four times the dwords of an unscaled
  // one. The pitch and all bases below are in this unit and must use the same factor.
  const uint32_t tile_dwords = xenos::kEdramTileWidthSamples * xenos::kEdramTileHeightSamples *
                               targets.scale_x * targets.scale_y;
  const auto surface = regs.Get<reg::RB_SURFACE_INFO>();
  constants.edram_32bpp_tile_pitch_dwords_scaled =
      edram::PitchTiles(surface.surface_pitch, surface.msaa_samples) * tile_dwords;
  constants.edram_depth_base_dwords_scaled =
      regs.Get<reg::RB_DEPTH_INFO>().depth_base * tile_dwords;

  const bool color_covers_depth = FillInterlockColor(regs, draw.color_mask, tile_dwords, constants);
  // The slope unit follows the larger scale, so 2x1 counts as 2.
  FillInterlockPolygonOffset(
      regs, draw.polygonal,
      std::max(targets.scale_x, targets.scale_y) * xenos::kPolygonOffsetScaleSubpixelUnit,
      constants);
  // When a written colour target starts at the depth base, the two would overwrite each other, so
  // depth and stencil are left out. Nothing here clears fsi_depth_stencil, so it has to be false
  // on entry.
  if ((draw.depth_control.z_enable || draw.depth_control.stencil_enable) && !color_covers_depth) {
    FillInterlockDepthStencil(regs, draw, constants);
  }
}

}  // namespace

void UpdateSystemConstantValues(const RegisterFile& regs, const DrawState& draw,
                                const RenderTargetConfig& targets, const TextureCache& textures,
                                const VulkanDevice::Properties& device,
                                YuSystemConstants& constants) {
  // Goes first: the lines below override the gamma flags, and the narrowing of colours and the
  // early depth test build on values set here.
  FillSystemConstants(regs, draw.primitives, draw.viewport, targets.scale_x, targets.scale_y,
                      constants);
  constants.flags.vertex_index_reload_32bit = draw.shader_32bit_index_dma;
  // Such targets hold linear values, so the shader must not apply the gamma curve for any of them.
  if (targets.gamma_linear_unorm16) constants.flags.color_gamma = 0;
  FillUserClipPlanes(regs, constants);
  FillTextures(draw.used_texture_mask, textures, device.imageViewFormatSwizzle, constants);
  if (targets.path == RenderTargetCache::Path::kHostRenderTargets) {
    NarrowFixedPoint16Targets(regs, targets, constants);
  } else {
    FillInterlock(regs, draw, targets, constants);
  }
}

}  // namespace qor::graphics::vulkan
