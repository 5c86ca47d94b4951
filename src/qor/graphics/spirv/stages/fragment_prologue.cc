#include "qor/graphics/spirv/backend/interlock.h"
#include "qor/graphics/spirv/export/memory_export.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/stages/fragment.h"

namespace qor::graphics::spirv {
namespace {

constexpr uint32_t kSignBit = 0x80000000;

void PrepareKill(Context& ctx) {
  if (ctx.features.demote_to_helper_invocation) {
    EnableDemote(ctx);
  } else {
    ctx.fragment.kill_pixel = MakeLocal(Bool(ctx.builder, false), "yu_var_kill_pixel");
  }
}

// Of the host pixels that make up one guest pixel, the middle one exports.
void ExportFromOnePixel(Context& ctx) {
  const std::array scales{ctx.config.draw_resolution_scale_x, ctx.config.draw_resolution_scale_y};
  for (uint32_t axis = 0; axis < scales.size(); ++axis) {
    const uint32_t scale = scales[axis];
    if (scale < 2) continue;
    const Value pixel = ToUint(ctx.fragment.fragment_coordinates[axis].Load());
    RestrictMemoryExport(ctx, pixel % scale == scale / 2);
  }
}

// Of the invocations of a shader that runs for each sample, that of the last sample exports.
void ExportFromOneSample(Context& ctx) {
  const Value samples = LoadMsaaSamplesFromFlags(ctx);
  const uint32_t last_of_two = ctx.config.native_2x_msaa_with_attachments ? 1 : 3;
  const Value last_of_fewer = Select(samples >= xenos::MsaaSamples::k2X, last_of_two, 0u);
  const Value last = Select(samples >= xenos::MsaaSamples::k4X, 3u, last_of_fewer);
  RestrictMemoryExport(ctx, AsUint(ctx.fragment.sample_id.Load()) == last);
}

// In guest pixels, and never negative, since the sign carries other information.
Value GeneratePosition(const Context& ctx, uint32_t axis, float scale) {
  Value position = Floor(ctx.fragment.fragment_coordinates[axis].Load());
  if (ctx.key.pixel.param_gen_texel_centre) {
    position = Max((position + 0.5f) * (1.0f / scale) - 1.0f, 0.0f);
  } else if (scale > 1.0f) {
    position = position * (1.0f / scale);
  }
  return Abs(position);
}

// On the bits, so that a zero gets the sign too.
Value FlipSign(Value value) { return AsFloat(AsUint(value) ^ kSignBit); }

// The signs of x, y and z mark a back face, a point and a line.
Value GenerateParameters(const Context& ctx) {
  const Value x = GeneratePosition(ctx, 0, ctx.config.draw_resolution_scale_x_float);
  const Value y = GeneratePosition(ctx, 1, ctx.config.draw_resolution_scale_y_float);
  if (ctx.key.pixel.param_gen_point) {
    return Vector({x, FlipSign(y), Saturate(ctx.fragment.point_coordinates.Load())});
  }
  const Value has_faces = HasFlag(ctx, SystemFlags{.primitive_polygonal = 1});
  const Value is_front = !has_faces || ctx.fragment.front_facing.Load();
  const Value line_mark =
      AsFloat(Select(HasFlag(ctx, SystemFlags{.primitive_line = 1}), kSignBit, 0u));
  return Vector({Select(is_front, x, FlipSign(x)), y, line_mark, 0.0f});
}

void FillRegisters(const Context& ctx) {
  const uint32_t generated = GetPsParamGenInterpolator(ctx);
  for (uint32_t i = 0; i < ctx.register_count; ++i) {
    const Pointer target = ctx.guest.registers[i];
    if (i == generated) {
      target.Store(GenerateParameters(ctx));
    } else if (i < ctx.interpolators.size() && ctx.interpolators[i].exists()) {
      target.Store(ctx.interpolators[i].Load());
    } else {
      target.Store(0.0f);
    }
  }
}

void ClearOutputs(const Context& ctx) {
  for (const Pointer& color : ctx.fragment.colors) {
    if (color.exists()) color.Store(0.0f);
  }
  if (ctx.fragment.depth.exists()) ctx.fragment.depth.Store(0.0f);
}

}  // namespace

void StartFragmentShaderInMain(Context& ctx) {
  const bool interlock = ctx.config.edram_fragment_shader_interlock;
  if (ctx.shader.kills()) PrepareKill(ctx);
  if (interlock) StartInterlockBackend(ctx);
  if (ExportsMemory(ctx)) {
    ExportFromOnePixel(ctx);
    if (ctx.fragment.sample_id.exists()) ExportFromOneSample(ctx);
  }
  FillRegisters(ctx);
  if (interlock) return;
  DeclareColorVariables(ctx, ctx.shader.writes_color_targets() & ~GetColorOutputs(ctx));
  ClearOutputs(ctx);
}

}  // namespace qor::graphics::spirv
