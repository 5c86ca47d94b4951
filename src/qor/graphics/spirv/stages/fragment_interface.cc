/*
 * Decides which inputs and outputs a pixel shader's module has, and declares them. Small
 * predicates over the translation's key, the configuration and the guest shader make the choices,
 * and StartFragmentShaderBeforeMain follows them for varyings, built-in inputs and outputs in
 * turn. The pointers go into the context, where whatever is not declared stays empty. With
 * fragment shader interlock there are no outputs; DeclareColorVariables can put function variables
 * in the same colour slots.
 */
#include <fmt/format.h>

#include "qor/base/bits.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/stages/fragment.h"

namespace qor::graphics::spirv {
namespace {

constexpr spv::StorageClass kInput = spv::StorageClassInput;
constexpr spv::StorageClass kOutput = spv::StorageClassOutput;

constexpr std::array<const char*, xenos::kMaxColorRenderTargets> kFragmentDataOutputNames{
    "yu_out_fragment_data_0", "yu_out_fragment_data_1", "yu_out_fragment_data_2",
    "yu_out_fragment_data_3"};
constexpr std::array<const char*, xenos::kMaxColorRenderTargets> kFragmentDataVariableNames{
    "yu_var_fragment_data_0", "yu_var_fragment_data_1", "yu_var_fragment_data_2",
    "yu_var_fragment_data_3"};

bool GeneratesParameters(const Context& ctx) {
  return GetPsParamGenInterpolator(ctx) != Shader::kNoParamGenInterpolator;
}

// The rasterized depth is converted for each sample.
bool RunsPerSample(const Context& ctx) { return ConvertsDepth(ctx) && !ctx.shader.writes_depth(); }

spv::Id MakeSampleMaskType(SpirvBuilder& builder) {
  // SPIR-V defines the sample mask as an array of integers, and one element covers 32 samples.
  return builder.makeDistinctArrayType(MakeType(builder, Kind::kInt), 1);
}

Pointer DeclareFlatInput(Context& ctx, spv::Id type, const char* name, spv::BuiltIn built_in) {
  ctx.builder.addCapability(spv::CapabilitySampleRateShading);
  const Pointer input = DeclareBuiltIn(ctx, kInput, type, name, built_in);
  // Vulkan requires integer inputs of a fragment shader to be flat.
  ctx.builder.addDecoration(input.variable(), spv::DecorationFlat);
  return input;
}

void DeclareVaryings(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  const SpirvModification::Pixel key = ctx.key.pixel;
  uint32_t location = 0;
  // Locations are packed: mask 0b1010 puts interpolator 1 at location 0 and interpolator 3 at
  // location 1. The vertex shader's outputs have to be counted in the same way.
  for (const uint32_t i : SetBits(uint32_t{key.interpolator_mask})) {
    ctx.interpolators[i] =
        DeclareAtLocation(ctx, kInput, MakeType(builder, Kind::kFloat, 4),
                          fmt::format("yu_in_interpolator_{}", i).c_str(), location++);
    if (key.centroid_interpolator_mask & (1u << i)) {
      builder.addDecoration(ctx.interpolators[i].variable(), spv::DecorationCentroid);
    }
  }
  // The point coordinates take the location after the last interpolator, so they must be declared
  // after the loop.
  if (GeneratesParameters(ctx) && key.param_gen_point) {
    ctx.fragment.point_coordinates = DeclareAtLocation(
        ctx, kInput, MakeType(builder, Kind::kFloat, 2), "yu_in_point_coordinates", location);
  }
}

void DeclareBuiltInInputs(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  FragmentStage& fragment = ctx.fragment;
  const bool interlock = ctx.config.edram_fragment_shader_interlock;
  const bool exports_scaled =
      ctx.shader.memexport_data_written() != 0 &&
      (ctx.config.draw_resolution_scale_x > 1 || ctx.config.draw_resolution_scale_y > 1);
  // Memory export adds a need for the position only when the draw resolution is scaled.
  if (interlock || GeneratesParameters(ctx) || RunsPerSample(ctx) || TestsColor0(ctx) ||
      exports_scaled) {
    fragment.fragment_coordinates = DeclareBuiltIn(ctx, kInput, MakeType(builder, Kind::kFloat, 4),
                                                   "gl_FragCoord", spv::BuiltInFragCoord);
  }
  // Vulkan treats points as front-facing, so the generated parameters need this input only for
  // other primitives.
  if (interlock || (GeneratesParameters(ctx) && !ctx.key.pixel.param_gen_point)) {
    fragment.front_facing = DeclareBuiltIn(ctx, kInput, MakeType(builder, Kind::kBool),
                                           "gl_FrontFacing", spv::BuiltInFrontFacing);
  }
  // Using SampleId makes the host run the shader once for each sample, so that the position holds
  // that sample's own depth.
  if (RunsPerSample(ctx)) {
    fragment.sample_id =
        DeclareFlatInput(ctx, MakeType(builder, Kind::kInt), "gl_SampleID", spv::BuiltInSampleId);
  }
  if (interlock) {
    fragment.sample_mask_in = DeclareFlatInput(ctx, MakeSampleMaskType(builder), "gl_SampleMaskIn",
                                               spv::BuiltInSampleMask);
  }
}

void DeclareOutputs(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  FragmentStage& fragment = ctx.fragment;
  // Unlike the inputs, outputs are not packed, since the location is the number of the render
  // target: mask 0b101 uses locations 0 and 2.
  for (const uint32_t i : SetBits(GetColorOutputs(ctx))) {
    fragment.colors[i] = DeclareAtLocation(ctx, kOutput, MakeType(builder, Kind::kFloat, 4),
                                           kFragmentDataOutputNames[i], i);
  }
  // Conversion needs the output even if the guest shader writes no depth, because the converted
  // value replaces the rasterized one.
  if (ConvertsDepth(ctx) || ctx.shader.writes_depth()) {
    fragment.depth = DeclareBuiltIn(ctx, kOutput, MakeType(builder, Kind::kFloat), "gl_FragDepth",
                                    spv::BuiltInFragDepth);
  }
  // Without the device feature, sample_mask_out stays empty, so code that writes the mask has to
  // check for it.
  if (TestsColor0(ctx) && ctx.features.sample_rate_shading) {
    builder.addCapability(spv::CapabilitySampleRateShading);
    fragment.sample_mask_out = DeclareBuiltIn(ctx, kOutput, MakeSampleMaskType(builder),
                                              "gl_SampleMask", spv::BuiltInSampleMask);
  }
}

}  // namespace

bool UsesEarlyFragmentTests(const Context& ctx) {
  // The key's mode is only a hint; the guest shader must allow early writes too. With early tests,
  // the host updates depth and stencil before the shader runs, and a later discard cannot undo
  // that.
  return ctx.key.pixel.depth_stencil_mode == DepthStencilMode::kEarlyHint &&
         !ctx.config.edram_fragment_shader_interlock && ctx.shader.allows_implicit_early_write();
}

bool TestsColor0(const Context& ctx) {
  // Only colour target 0 matters, hence bit 0. Early tests rule this out, because a failed alpha
  // test could no longer hold back the depth write.
  return (ctx.shader.writes_color_targets() & 1) && !UsesEarlyFragmentTests(ctx);
}

bool ConvertsDepth(const Context& ctx) {
  const DepthStencilMode mode = ctx.key.pixel.depth_stencil_mode;
  return !ctx.config.edram_fragment_shader_interlock &&
         (mode == DepthStencilMode::kFloat24Truncating ||
          mode == DepthStencilMode::kFloat24Rounding);
}

uint32_t GetColorOutputs(const Context& ctx) {
  if (ctx.config.edram_fragment_shader_interlock) return 0;
  // Targets without a host attachment get no output: with 0b0111 written and 0b0100 unattached,
  // 0b0011 remains.
  return ctx.shader.writes_color_targets() & ~uint32_t{ctx.key.pixel.unattached_color_targets};
}

void DeclareColorVariables(Context& ctx, uint32_t targets) {
  for (const uint32_t i : SetBits(targets)) {
    // The variable takes the slot that an output would have, so StoreResult writes to either in
    // the same way. Components that the shader never writes stay 0.
    ctx.fragment.colors[i] = MakeLocal(Float(ctx.builder, 0.0f, 4), kFragmentDataVariableNames[i]);
  }
}

uint32_t GetPsParamGenInterpolator(const Context& ctx) {
  const SpirvModification::Pixel key = ctx.key.pixel;
  const uint32_t index = key.param_gen_interpolator;
  // An index at or past the register count has no register to receive the parameters and counts as
  // disabled: with 4 registers, 3 is the last that works.
  return key.param_gen_enable && index < ctx.register_count ? index
                                                            : Shader::kNoParamGenInterpolator;
}

void StartFragmentShaderBeforeMain(Context& ctx) {
  DeclareVaryings(ctx);
  DeclareBuiltInInputs(ctx);
  // GetColorOutputs and ConvertsDepth also answer for interlock, so code that asks them agrees
  // with what is declared here.
  if (ctx.config.edram_fragment_shader_interlock) {
    ctx.builder.addExtension("SPV_EXT_fragment_shader_interlock");
  } else {
    DeclareOutputs(ctx);
  }
}

void EnableDemote(Context& ctx) {
  ctx.builder.addExtension("SPV_EXT_demote_to_helper_invocation");
  ctx.builder.addCapability(spv::CapabilityDemoteToHelperInvocationEXT);
}

}  // namespace qor::graphics::spirv
