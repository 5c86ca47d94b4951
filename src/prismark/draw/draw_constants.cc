// The constants, textures and samplers that a draw's shaders read.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "prismark/draw/draw_path.h"
#include "qor/graphics/constants/shader_constants.h"
#include "qor/graphics/flags/flags.h"
#include "qor/logging/log.h"
#include "qor/logging/log_limit.h"

namespace prismark {
namespace {

namespace graphics = qor::graphics;
namespace reg = graphics::reg;
namespace regno = graphics::regno;
namespace xenos = graphics::xenos;

// Blended pixels that are mostly transparent must not hide what is drawn behind them later.
void DiscardFaintPixels(graphics::YuSystemConstants& constants) {
  using enum xenos::CompareFunction;
  // Lower bound of the alpha test that both branches below enforce. A pixel below it is dropped,
  // so it writes no depth either.
  constexpr float kLeastAlpha = 0.5f;
  const xenos::CompareFunction function = constants.flags.alpha_test_function;
  // With no test in force, one is made: alpha 0.3 is dropped and 0.5 kept. A greater-than test
  // keeps its function and only has its reference raised, 0.2 to 0.5, while 0.8 stays. The other
  // functions are left alone, because a higher reference would let more through a less-than test
  // instead of less.
  if (function == kAlways) {
    constants.flags.alpha_test_function = kGreaterEqual;
    constants.alpha_test_reference = kLeastAlpha;
  } else if (function == kGreater || function == kGreaterEqual) {
    constants.alpha_test_reference = std::max(constants.alpha_test_reference, kLeastAlpha);
  }
}

// Host targets may hold more than the guest's format; a negative factor asks for the clamp.
void ClampColors(const graphics::RegisterFile& regs, graphics::YuSystemConstants& constants) {
  for (uint32_t i = 0; i < xenos::kMaxColorRenderTargets; ++i) {
    const auto info = regs.Get<reg::RB_COLOR_INFO>(reg::RB_COLOR_INFO::rt_register_indices[i]);
    // `range` is read only when GuestColorRange returns true. Targets of other formats keep their
    // positive factor, and so no clamp is asked for.
    if (Float4 range; GuestColorRange(static_cast<uint32_t>(info.color_format), range.data())) {
      // The sign is the request, so a factor of 1 becomes -1 with its size unchanged. A second
      // negation would take the request back, so this must run just once after the factors have
      // been filled.
      constants.color_exp_bias[i] = -constants.color_exp_bias[i];
      constants.edram_rt_clamp[i] = range;
    }
  }
}

// The layout in which a game hands a texture's size to a shader: 1280x720 gives {1280, 720,
// 0.00078125, 0.00138889}. The parameters are floats so that integer sizes are converted before
// the division. A zero size would yield infinity.
Float4 SizeConstant(float width, float height) { return {width, height, 1 / width, 1 / height}; }

// The tolerance is relative, because sizes and their reciprocals differ by orders of magnitude: it
// is 0.0128 for 1280 but about 0.0000000078 for 1/1280. It relies on `expected` being positive; a
// negative one would match nothing.
bool NearlyEqual(const Float4& values, const Float4& expected) {
  return std::ranges::equal(values, expected, [](float value, float wanted) {
    return std::abs(value - wanted) <= 1e-5f * wanted;
  });
}

}  // namespace

// Fills the one shared block from registers and uploads it, then writes each stage's float
// constants into that stage's own buffer. It must run before Issue, since placing and cutting the
// draw read the `draw.constants` that are recorded here.
bool DrawPath::UploadConstants(DrawContext& draw) {
  FillSystemConstants(draw);
  FillFetchConstants(draw);
  std::memcpy(&shared_constants_.bool_loop, &draw.regs[regno::kBoolLoopConstants.first],
              sizeof(SharedConstants::BoolLoop));
  if (!uploader_.Upload(*setup_.device, pipelines_->buffers(), shared_constants_)) return false;

  for (const GuestShader* shader : {draw.vertex_shader, draw.pixel_shader}) {
    // A depth-only draw has no pixel shader, and a shader may read no float constants. Both count
    // as 0, and no buffer is mapped for them.
    const uint32_t count = shader ? shader->constant_register_map().float_count : 0;
    if (count == 0) continue;
    const bool is_vertex = shader == draw.vertex_shader;
    const std::span<uint8_t> memory = context()->MapBuffer(
        is_vertex ? draw.pipeline->vertex_constants : draw.pipeline->pixel_constants);
    if (memory.empty()) return false;
    const std::span upload(reinterpret_cast<Float4*>(memory.data()), count);
    // Only the vertex stage has a recorded path. It goes through a copy in ordinary memory; the
    // other path packs straight into the mapped buffer and leaves `draw.constants` unset.
    if (is_vertex && WantsVertexConstants(draw)) {
      RecordVertexConstants(draw, upload);
    } else {
      FillFloatConstants(*shader, upload.data());
    }
  }
  return true;
}

void DrawPath::FillSystemConstants(const DrawContext& draw) {
  graphics::YuSystemConstants& constants = shared_constants_.system;
  graphics::FillSystemConstants(draw.regs, draw.primitives, draw.viewport, 1, 1, constants);
  // Must follow the general fill, whose exponent factors it negates.
  ClampColors(draw.regs, constants);
  // When coverage is expressed through blending, the shader must not apply its alpha mask as well.
  // Faint pixels matter only if the draw writes depth, for only then could they hide later draws.
  if (draw.coverage_as_blend) {
    constants.alpha_to_mask = 0;
    if (draw.state.depth_write) DiscardFaintPixels(constants);
  }

  const bool scaled = setup_.render_scale != RenderScale();
  // The block outlives the draw, so the mask is rebuilt from zero; otherwise bits of the last
  // draw's textures would remain. With resolves at slots 0 and 3 it ends as 0b1001, and without
  // scaling it stays 0.
  constants.textures_resolution_scaled = 0;
  for (const uint32_t slot : qor::SetBits(draw.texture_mask())) {
    const Textures::Swizzle swizzle = textures_->HostSwizzle(slot);
    graphics::SetTextureSwizzle(slot, swizzle.components, constants);
    graphics::SetTextureSigns(slot, swizzle.signs, constants);
    if (scaled && textures_->IsResolved(slot)) constants.textures_resolution_scaled |= 1u << slot;
  }
}

void DrawPath::FillFetchConstants(const DrawContext& draw) {
  SharedConstants::Fetch& fetch = shared_constants_.fetch;
  // A copy of the registers is edited, so the changes below reach the shaders but leave the
  // guest's own fetch constants as the game set them.
  std::memcpy(static_cast<void*>(&fetch), &draw.regs[regno::kFetchConstants.first], sizeof(fetch));
  // The game sharpens with negative biases, which only shimmer under anisotropic filtering.
  const auto forced = static_cast<xenos::AnisoFilter>(FLAGS_anisotropic_override.Get());
  // Biases are touched only while the flag forces a filter from 2:1 to 16:1. With any other value
  // the game's own biases stand.
  if (forced < xenos::AnisoFilter::kMax_2_1 || forced > xenos::AnisoFilter::kMax_16_1) return;
  for (const uint32_t slot : qor::SetBits(draw.texture_mask())) {
    // Positive biases stay, since they blur rather than sharpen.
    if (fetch[slot].lod_bias < 0) fetch[slot].lod_bias = 0;
  }
}

// `values` needs room for `float_count` entries, as only the constants that the shader reads are
// packed. The size fix comes second because it overwrites an entry that the packing has just
// written.
void DrawPath::FillFloatConstants(const GuestShader& shader, Float4* values) {
  graphics::PackFloatConstants(*setup_.registers, shader.type(), shader.constant_register_map(),
                               reinterpret_cast<uint8_t*>(values));
  FixTextureSize(shader, values);
}

// A shader that steps from texel to texel of a resolve must know its size on the host.
void DrawPath::FixTextureSize(const GuestShader& shader, Float4* values) {
  const graphics::ConstantRegisterMap& map = shader.constant_register_map();
  for (const auto& [stage, constant, slot] : setup_.texture_size_constants) {
    // The order of these tests matters: a packed index exists only for a constant that the shader
    // reads, and the slot's bound must be checked before the shift, which is undefined once it
    // reaches the mask's width.
    if (ShaderType{stage} != shader.type() || !map.ReadsFloatConstant(constant) ||
        slot >= xenos::kTextureFetchConstantCount || !(shader.used_texture_mask() >> slot & 1)) {
      continue;
    }
    const ResolvedTexture* resolve = textures_->Resolved(slot);
    if (!resolve) continue;
    const Float4 guest_size = SizeConstant(resolve->guest_width, resolve->guest_height);
    const Float4 host_size = SizeConstant(resolve->width, resolve->height);
    // Read from the registers rather than from `values`, which may be mapped memory. The pixel
    // stage's constants follow the vertex stage's whole bank, hence the stage times the bank size.
    const Float4 given =
        setup_.registers->GetFloatConstant(stage * xenos::kFloatConstantsPerStage + constant);
    // Nothing is replaced if the resolve is unscaled, or if the constant holds something other
    // than the guest size at this moment, as the game may reuse the register for other data.
    if (host_size == guest_size || !NearlyEqual(given, guest_size)) continue;

    values[map.GetPackedFloatConstantIndex(constant)] = host_size;
    static qor::LogLimit once(1);
    if (once.Take()) {
      QOR_LOG_INFO(
          "[prismark] the {} shader's c{} holds the size of the texture at fetch constant {}: its "
          "host size {}x{} instead of the game's {}x{} (D93)",
          stage == 0 ? "vertex" : "pixel", constant, slot, resolve->width, resolve->height,
          resolve->guest_width, resolve->guest_height);
    }
    // Ends at the first replacement, so one call changes at most one constant of the shader.
    return;
  }
}

bool DrawPath::WantsVertexConstants(const DrawContext& draw) const {
  // Uses that concern the scene, which apply only to draws that write the main depth. The tests
  // after them hold for a draw of any kind.
  const bool scene_wants = settings_.object_motion || settings_.camera_vote ||
                           settings_.collect_projections || settings_.watch_view_start ||
                           settings_.night_models.on() || tick_interpolation_;
  return (scene_wants && draw.writes_main_depth()) || IsClassified(draw) || IsCutToLens(draw) ||
         moves_.AnyRecorded() || diagnostics_.wants_constants();
}

// Mapped memory is slow to read, so whoever looks at the constants gets a copy of the game's.
void DrawPath::RecordVertexConstants(DrawContext& draw, std::span<Float4> upload) {
  // Lists the register behind each packed value. With bits 3, 7 and 20 set the list is 3, 7, 20,
  // so values[1] is c7. The bitmap's order must be the order of packing, or later readers would
  // look up the wrong constants.
  uint8_t* number = recorded_registers_.data();
  ForEachSetBit(draw.vertex_shader->constant_register_map().float_bitmap,
                [&number](uint32_t constant) { *number++ = constant; });
  FillFloatConstants(*draw.vertex_shader, recorded_values_.data());
  // The spans point into members that the next recorded draw overwrites, so `draw.constants` must
  // not be kept beyond this draw.
  draw.constants = {std::span(recorded_values_).first(upload.size()),
                    std::span(recorded_registers_).first(upload.size())};
  // The complete set goes up first. The moves below take the recorded values as input and the
  // mapped memory as output, so a draw that none of them moves already has what it needs.
  std::ranges::copy(draw.constants.values, upload.begin());

  moves_.MoveAttached(draw.constants, upload.data());
  moves_.MoveWeaponLayer(draw.constants, upload.data());
  // The address is set by RequestVertices, which runs earlier in the draw. Zero means that no
  // vertex fetch gave one.
  if (tick_interpolation_ && draw.writes_main_depth() && draw.first_vertex_address != 0) {
    tick_interpolation_->TickInterpolate(ObjectKey(draw), draw.hashes().vertex, draw.constants,
                                         upload.data());
  }
}

bool DrawPath::BindResources(const DrawContext& draw) {
  Pipeline& pipeline = *draw.pipeline;
  // A view that is drawn smaller and upscaled samples as sharply as one of the full size.
  const float lod_bias =
      draw.reference->reduced ? std::log2(draw.reference->scale.x / setup_.render_scale.x) : 0;
  const auto next_is_used = [&] {
    // Looks at the entry about to be appended, so it must be asked before the push. `objects_`
    // therefore has to follow the order of the pipeline's variables: for each stage its textures,
    // then its samplers.
    return pipeline.variables[objects_.size()] != Pipeline::kNoVariable;
  };
  objects_.clear();
  for (const GuestShader* shader : {draw.vertex_shader, draw.pixel_shader}) {
    if (!shader) continue;
    for (const GuestShader::TextureBinding binding : shader->host_texture_bindings()) {
      // An unused binding still gets a null entry; leaving it out would shift every later object
      // onto the wrong variable. It also spares the view's lookup.
      objects_.push_back(next_is_used() ? textures_->View(binding) : nullptr);
    }
    for (const GuestShader::SamplerBinding binding : shader->host_sampler_bindings()) {
      // A view at half of the full scale gets log2(0.5) = -1, one mip level sharper.
      objects_.push_back(next_is_used() ? textures_->Sampler(binding, lod_bias) : nullptr);
    }
  }
  // Bind tells only which binding to use. Comparing the counter shows whether it also had to set
  // variables, which Commit must know.
  const uint32_t variables_before = pipelines_->variables_set();
  gfx::Binding* binding = pipelines_->Bind(pipeline, objects_, frame());
  if (!binding) return false;
  const bool variables_changed = pipelines_->variables_set() != variables_before;

  SetTargets(draw);
  context()->SetPipelineState(pipeline.host);
  stats_.commits += context_cache_.Commit(context(), binding, variables_changed);
  return true;
}

void DrawPath::SetTargets(const DrawContext& draw) {
  // Slots without a target stay null and are passed on as such, so that no target of an earlier
  // draw remains bound there.
  ContextCache::Colors colors{};
  for (size_t i = 0; i < colors.size(); ++i) {
    if (draw.colors[i]) colors[i] = draw.colors[i]->target_view;
  }
  context_cache_.SetTargets(context(), colors, draw.depth ? draw.depth->target_view : nullptr);
}

}  // namespace prismark
