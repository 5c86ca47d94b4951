// The bit fields of the console GPU's registers, lowest bit first. Read one with
// RegisterFile::Get<reg::NAME>(); ToWord and FromWord (words.h) convert from and to its value.
#pragma once

#include <array>
#include <cstdint>

#include "qor/graphics/guest/project_values.h"
#include "qor/graphics/guest/register_numbers.h"
#include "qor/graphics/guest/words.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics::reg {

// Shaders.

struct SQ_PROGRAM_CNTL {
  static constexpr uint32_t register_index = regno::SQ_PROGRAM_CNTL;

  uint32_t vs_num_reg : 6 = 0;  // Minus one.
  uint32_t unused0 : 2 = 0;
  uint32_t ps_num_reg : 6 = 0;  // Minus one.
  uint32_t unused1 : 4 = 0;
  uint32_t param_gen : 1 = 0;
  uint32_t unused2 : 5 = 0;
  xenos::VertexShaderExportMode vs_export_mode : 3 = {};
  uint32_t unused3 : 5 = 0;
};

struct SQ_CONTEXT_MISC {
  static constexpr uint32_t register_index = regno::SQ_CONTEXT_MISC;

  uint32_t unused0 : 2 = 0;
  xenos::SampleControl sc_sample_cntl : 2 = {};
  uint32_t unused1 : 4 = 0;
  uint32_t param_gen_pos : 8 = 0;  // The interpolator that receives the generated parameter.
  uint32_t unused2 : 16 = 0;
};

struct SQ_INTERPOLATOR_CNTL {
  static constexpr uint32_t register_index = regno::SQ_INTERPOLATOR_CNTL;

  uint32_t unused0 : 16 = 0;
  uint32_t sampling_pattern : 16 = 0;  // A bit for each interpolator: set samples at the centre.
};

// The window of the float constants that the vertex shader sees.
struct SQ_VS_CONST {
  static constexpr uint32_t register_index = regno::SQ_VS_CONST;

  uint32_t base : 9 = 0;
  uint32_t unused0 : 3 = 0;
  uint32_t size : 9 = 0;
  uint32_t unused1 : 11 = 0;
};

// The window of the float constants that the pixel shader sees.
struct SQ_PS_CONST {
  static constexpr uint32_t register_index = regno::SQ_PS_CONST;

  uint32_t base : 9 = 0;
  uint32_t unused0 : 3 = 0;
  uint32_t size : 9 = 0;
  uint32_t unused1 : 11 = 0;
};

// Vertices and primitives.

struct VGT_DRAW_INITIATOR {
  static constexpr uint32_t register_index = regno::VGT_DRAW_INITIATOR;

  xenos::PrimitiveType prim_type : 6 = {};
  xenos::SourceSelect source_select : 2 = {};
  xenos::MajorMode major_mode : 2 = {};
  uint32_t unused0 : 1 = 0;
  xenos::IndexFormat index_size : 1 = {};
  uint32_t unused1 : 4 = 0;
  uint32_t num_indices : 16 = 0;
};

struct VGT_DMA_SIZE {
  static constexpr uint32_t register_index = regno::VGT_DMA_SIZE;

  uint32_t num_indices : 24 = 0;  // The length of the index buffer.
  uint32_t unused0 : 6 = 0;
  xenos::Endian swap_mode : 2 = {};
};

struct VGT_EVENT_INITIATOR {
  static constexpr uint32_t register_index = regno::VGT_EVENT_INITIATOR;

  uint32_t event_type : 6 = 0;
  uint32_t unused0 : 26 = 0;
};

struct VGT_MULTI_PRIM_IB_RESET_INDX {
  static constexpr uint32_t register_index = regno::VGT_MULTI_PRIM_IB_RESET_INDX;

  uint32_t reset_indx : 24 = 0;
  uint32_t unused0 : 8 = 0;
};

struct VGT_OUTPUT_PATH_CNTL {
  static constexpr uint32_t register_index = regno::VGT_OUTPUT_PATH_CNTL;

  xenos::VGTOutputPath path_select : 2 = {};
  uint32_t unused0 : 30 = 0;
};

struct VGT_HOS_CNTL {
  static constexpr uint32_t register_index = regno::VGT_HOS_CNTL;

  xenos::TessellationMode tess_mode : 2 = {};
  uint32_t unused0 : 30 = 0;
};

// Clipping and rasterization.

struct PA_CL_CLIP_CNTL {
  static constexpr uint32_t register_index = regno::PA_CL_CLIP_CNTL;

  uint32_t ucp_ena : 6 = 0;  // A bit for each user clip plane.
  uint32_t unused0 : 8 = 0;
  uint32_t ps_ucp_mode : 2 = 0;  // How the planes apply to point sprites.
  uint32_t clip_disable : 1 = 0;
  uint32_t ucp_cull_only_ena : 1 = 0;
  uint32_t unused1 : 1 = 0;
  uint32_t dx_clip_space_def : 1 = 0;  // Clip depth is 0..1 rather than -1..1.
  uint32_t unused2 : 1 = 0;
  uint32_t vtx_kill_or : 1 = 0;  // One killed vertex kills the primitive.
  uint32_t unused3 : 10 = 0;
};

struct PA_CL_VTE_CNTL {
  static constexpr uint32_t register_index = regno::PA_CL_VTE_CNTL;

  uint32_t vport_x_scale_ena : 1 = 0;
  uint32_t vport_x_offset_ena : 1 = 0;
  uint32_t vport_y_scale_ena : 1 = 0;
  uint32_t vport_y_offset_ena : 1 = 0;
  uint32_t vport_z_scale_ena : 1 = 0;
  uint32_t vport_z_offset_ena : 1 = 0;
  uint32_t unused0 : 2 = 0;
  uint32_t vtx_xy_fmt : 1 = 0;  // X and Y are already divided by W.
  uint32_t vtx_z_fmt : 1 = 0;   // Z is already divided by W.
  uint32_t vtx_w0_fmt : 1 = 0;  // W is not its reciprocal.
  uint32_t unused1 : 21 = 0;
};

struct PA_SU_SC_MODE_CNTL {
  static constexpr uint32_t register_index = regno::PA_SU_SC_MODE_CNTL;

  uint32_t cull_front : 1 = 0;
  uint32_t cull_back : 1 = 0;
  uint32_t face : 1 = 0;  // Front faces are clockwise.
  xenos::PolygonModeEnable poly_mode : 2 = {};
  xenos::PolygonType polymode_front_ptype : 3 = {};
  xenos::PolygonType polymode_back_ptype : 3 = {};
  uint32_t poly_offset_front_enable : 1 = 0;
  uint32_t poly_offset_back_enable : 1 = 0;
  uint32_t poly_offset_para_enable : 1 = 0;  // For points and lines.
  uint32_t unused0 : 2 = 0;
  uint32_t vtx_window_offset_enable : 1 = 0;
  uint32_t unused1 : 4 = 0;
  uint32_t multi_prim_ib_ena : 1 = 0;  // Primitive reset.
  uint32_t unused2 : 10 = 0;
};

struct PA_SU_VTX_CNTL {
  static constexpr uint32_t register_index = regno::PA_SU_VTX_CNTL;

  xenos::PixelCenter pix_center : 1 = {};
  uint32_t unused0 : 31 = 0;
};

// Diameters in eighths of a pixel.
struct PA_SU_POINT_SIZE {
  static constexpr uint32_t register_index = regno::PA_SU_POINT_SIZE;

  uint32_t height : 16 = 0;
  uint32_t width : 16 = 0;
};

// Diameters in eighths of a pixel.
struct PA_SU_POINT_MINMAX {
  static constexpr uint32_t register_index = regno::PA_SU_POINT_MINMAX;

  uint32_t min_size : 16 = 0;
  uint32_t max_size : 16 = 0;
};

struct PA_SC_SCREEN_SCISSOR_TL {
  static constexpr uint32_t register_index = regno::PA_SC_SCREEN_SCISSOR_TL;

  int32_t tl_x : 15 = 0;
  uint32_t unused0 : 1 = 0;
  int32_t tl_y : 15 = 0;
  uint32_t unused1 : 1 = 0;
};

struct PA_SC_SCREEN_SCISSOR_BR {
  static constexpr uint32_t register_index = regno::PA_SC_SCREEN_SCISSOR_BR;

  int32_t br_x : 15 = 0;
  uint32_t unused0 : 1 = 0;
  int32_t br_y : 15 = 0;
  uint32_t unused1 : 1 = 0;
};

struct PA_SC_WINDOW_OFFSET {
  static constexpr uint32_t register_index = regno::PA_SC_WINDOW_OFFSET;

  int32_t window_x_offset : 15 = 0;
  uint32_t unused0 : 1 = 0;
  int32_t window_y_offset : 15 = 0;
  uint32_t unused1 : 1 = 0;
};

struct PA_SC_WINDOW_SCISSOR_TL {
  static constexpr uint32_t register_index = regno::PA_SC_WINDOW_SCISSOR_TL;

  uint32_t tl_x : 15 = 0;
  uint32_t unused0 : 1 = 0;
  uint32_t tl_y : 15 = 0;
  uint32_t window_offset_disable : 1 = 0;
};

struct PA_SC_WINDOW_SCISSOR_BR {
  static constexpr uint32_t register_index = regno::PA_SC_WINDOW_SCISSOR_BR;

  uint32_t br_x : 15 = 0;
  uint32_t unused0 : 1 = 0;
  uint32_t br_y : 15 = 0;
  uint32_t unused1 : 1 = 0;
};

// The render backend.

struct RB_MODECONTROL {
  static constexpr uint32_t register_index = regno::RB_MODECONTROL;

  xenos::EdramMode edram_mode : 3 = {};
  uint32_t unused0 : 29 = 0;
};

struct RB_SURFACE_INFO {
  static constexpr uint32_t register_index = regno::RB_SURFACE_INFO;

  uint32_t surface_pitch : 14 = 0;  // In pixels.
  uint32_t unused0 : 2 = 0;
  xenos::MsaaSamples msaa_samples : 2 = {};
  uint32_t unused1 : 14 = 0;
};

struct RB_COLOR_INFO {
  static constexpr uint32_t register_index = regno::RB_COLOR_INFO;
  static constexpr std::array<uint32_t, xenos::kMaxColorRenderTargets> rt_register_indices{
      regno::RB_COLOR_INFO, regno::RB_COLOR1_INFO, regno::RB_COLOR2_INFO, regno::RB_COLOR3_INFO};

  uint32_t color_base : 11 = 0;        // In tiles.
  uint32_t color_base_bit_11 : 1 = 0;  // Addresses wrap below it, but it tells surfaces apart.
  uint32_t unused0 : 4 = 0;
  xenos::ColorRenderTargetFormat color_format : 4 = {};
  int32_t color_exp_bias : 6 = 0;
  uint32_t unused1 : 6 = 0;
};

struct RB_DEPTH_INFO {
  static constexpr uint32_t register_index = regno::RB_DEPTH_INFO;

  uint32_t depth_base : 11 = 0;        // In tiles.
  uint32_t depth_base_bit_11 : 1 = 0;  // Addresses wrap below it, but it tells surfaces apart.
  uint32_t unused0 : 4 = 0;
  xenos::DepthRenderTargetFormat depth_format : 1 = {};
  uint32_t unused1 : 15 = 0;
};

struct RB_COLORCONTROL {
  static constexpr uint32_t register_index = regno::RB_COLORCONTROL;

  xenos::CompareFunction alpha_func : 3 = {};
  uint32_t alpha_test_enable : 1 = 0;
  uint32_t alpha_to_mask_enable : 1 = 0;
  uint32_t unused0 : 19 = 0;
  uint32_t alpha_to_mask_offsets : 8 = 0;  // Two bits for each pixel of a quad.
};

struct RB_BLENDCONTROL {
  static constexpr uint32_t register_index = regno::RB_BLENDCONTROL0;
  static constexpr std::array<uint32_t, xenos::kMaxColorRenderTargets> rt_register_indices{
      regno::RB_BLENDCONTROL0, regno::RB_BLENDCONTROL1, regno::RB_BLENDCONTROL2,
      regno::RB_BLENDCONTROL3};

  xenos::BlendFactor color_srcblend : 5 = {};
  xenos::BlendOp color_comb_fcn : 3 = {};
  xenos::BlendFactor color_destblend : 5 = {};
  uint32_t unused0 : 3 = 0;
  xenos::BlendFactor alpha_srcblend : 5 = {};
  xenos::BlendOp alpha_comb_fcn : 3 = {};
  xenos::BlendFactor alpha_destblend : 5 = {};
  uint32_t unused1 : 3 = 0;
};

struct RB_DEPTHCONTROL {
  static constexpr uint32_t register_index = regno::RB_DEPTHCONTROL;

  uint32_t stencil_enable : 1 = 0;
  uint32_t z_enable : 1 = 0;
  uint32_t z_write_enable : 1 = 0;
  uint32_t unused0 : 1 = 0;
  xenos::CompareFunction zfunc : 3 = {};
  uint32_t backface_enable : 1 = 0;
  xenos::CompareFunction stencilfunc : 3 = {};
  xenos::StencilOp stencilfail : 3 = {};
  xenos::StencilOp stencilzpass : 3 = {};
  xenos::StencilOp stencilzfail : 3 = {};
  xenos::CompareFunction stencilfunc_bf : 3 = {};
  xenos::StencilOp stencilfail_bf : 3 = {};
  xenos::StencilOp stencilzpass_bf : 3 = {};
  xenos::StencilOp stencilzfail_bf : 3 = {};
};

// Also the layout of RB_STENCILREFMASK_BF.
struct RB_STENCILREFMASK {
  static constexpr uint32_t register_index = regno::RB_STENCILREFMASK;

  uint32_t stencilref : 8 = 0;
  uint32_t stencilmask : 8 = 0;
  uint32_t stencilwritemask : 8 = 0;
  uint32_t unused0 : 8 = 0;
};

// Resolves.

struct RB_COPY_CONTROL {
  static constexpr uint32_t register_index = regno::RB_COPY_CONTROL;

  uint32_t copy_src_select : 3 = 0;  // A colour target, or from 4 up the depth target.
  uint32_t unused0 : 1 = 0;
  xenos::CopySampleSelect copy_sample_select : 3 = {};
  uint32_t unused1 : 1 = 0;
  uint32_t color_clear_enable : 1 = 0;
  uint32_t depth_clear_enable : 1 = 0;
  uint32_t unused2 : 10 = 0;
  xenos::CopyCommand copy_command : 2 = {};
  uint32_t unused3 : 10 = 0;
};

struct RB_COPY_DEST_INFO {
  static constexpr uint32_t register_index = regno::RB_COPY_DEST_INFO;

  xenos::Endian128 copy_dest_endian : 3 = {};
  uint32_t copy_dest_array : 1 = 0;  // The destination is a 3D texture.
  uint32_t copy_dest_slice : 3 = 0;
  xenos::TextureFormat copy_dest_format : 6 = {};
  uint32_t unused0 : 3 = 0;
  int32_t copy_dest_exp_bias : 6 = 0;
  uint32_t unused1 : 2 = 0;
  uint32_t copy_dest_swap : 1 = 0;  // Exchanges red and blue.
  uint32_t unused2 : 7 = 0;
};

// In texels.
struct RB_COPY_DEST_PITCH {
  static constexpr uint32_t register_index = regno::RB_COPY_DEST_PITCH;

  uint32_t copy_dest_pitch : 14 = 0;
  uint32_t unused0 : 2 = 0;
  uint32_t copy_dest_height : 14 = 0;
  uint32_t unused1 : 2 = 0;
};

}  // namespace qor::graphics::reg
