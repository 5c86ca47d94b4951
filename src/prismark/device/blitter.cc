/*
 * Copies and fills rectangles with passes that share one fragment shader text, each pass compiled
 * from a different section of it. The copy and fill methods pack their arguments into one
 * Constants value and end in Draw, which uploads it and draws with the pass picked from the table.
 * That table decides whether the target is bound as colour or as depth. All passes read the same
 * constant buffer, so its contents hold only for the draw that follows the upload.
 */
#include "prismark/device/blitter.h"

#include <fmt/format.h>

#include "prismark/device/shaders.h"
#include "qor/logging/log.h"

namespace prismark {

// The block `BlitConstants` of blit.frag.glsl.
struct Blitter::Constants {
  // Seven members of 16 bytes each make the 112 bytes that Initialize asserts. A member left out
  // of an initializer is zero, so the fills set only `fill`.
  BlitRect source_origin;
  std::array<int32_t, 4> target_origin;
  std::array<int32_t, 4> options;
  std::array<float, 4> scale;
  std::array<int32_t, 4> gamma;
  std::array<int32_t, 4> depth;
  std::array<float, 4> fill;
};

namespace {

using Source = Blitter::Source;

struct PassInfo {
  Source source;
  const char* name;
  const char* section;  // Of the shader's text.
  bool writes_depth = false;
  bool writes_stencil = false;

  constexpr bool has_depth_target() const { return writes_depth || writes_stencil; }
};

// Indexed by the value of Source, so the order must follow the enum; the assertion in Initialize
// compares only the count. The last three entries share a source: 11 writes depth, 12 stencil, 13
// both, and FillDepthStencil picks among them by offset.
constexpr std::array kPasses{
    PassInfo{Source::kColor, "blit color", "COLOR"},
    PassInfo{Source::kColorMsaa, "blit color MSAA", "COLOR_MSAA"},
    PassInfo{Source::kDepth, "blit depth", "DEPTH"},
    PassInfo{Source::kDepthMsaa, "blit depth MSAA", "DEPTH_MSAA"},
    PassInfo{Source::kScaled, "blit scaled", "SCALED"},
    PassInfo{Source::kGamma, "blit gamma", "GAMMA"},
    PassInfo{Source::kDepthScaled, "blit depth scaled", "DEPTH_SCALED"},
    PassInfo{Source::kDepthToDepth, "blit depth to depth", "DEPTH_TO_DEPTH", true},
    PassInfo{Source::kDepthStencilPacked, "blit depth stencil packed", "DEPTH_STENCIL_PACKED"},
    PassInfo{Source::kPackedToDepth, "blit packed to depth", "PACKED_TO_DEPTH", true},
    PassInfo{Source::kFillColor, "fill color", "FILL_COLOR"},
    PassInfo{Source::kFillDepthStencil, "fill depth stencil", "FILL_DEPTH", true, false},
    PassInfo{Source::kFillDepthStencil, "fill depth stencil", "FILL_DEPTH", false, true},
    PassInfo{Source::kFillDepthStencil, "fill depth stencil", "FILL_DEPTH", true, true},
};

constexpr size_t PassOf(Source source) { return static_cast<size_t>(source); }

// Vulkan writes no depth while the depth test is off, so the test is on for each pass with a depth
// target. Stencil is replaced whatever the tests give, so the reference value lands in each pixel
// drawn.
gfx::DepthStencilState DepthStencilOf(const PassInfo& info) {
  constexpr gfx::StencilFace kReplace{gfx::StencilOp::kReplace, gfx::StencilOp::kReplace,
                                      gfx::StencilOp::kReplace};
  return {.depth_test = info.has_depth_target(),
          .depth_write = info.writes_depth,
          .stencil_test = info.writes_stencil,
          .front = kReplace,
          .back = kReplace};
}

}  // namespace

// Stops at the first pass that cannot be made and returns false.
bool Blitter::Initialize(gfx::RenderDevice* device) {
  static_assert(kPasses.size() == kPassCount && sizeof(Constants) == 112);
  device_ = device;
  constants_ = device->CreateConstantBuffer("Prismark blit constants", sizeof(Constants));
  if (!constants_) return false;
  for (size_t i = 0; i < kPassCount; ++i) {
    const PassInfo& info = kPasses[i];
    // GLSL wants the version line first, so the define that selects the section comes right after
    // it, ahead of the shared text.
    const std::string prologue = fmt::format("#version 450\n#define {}", info.section);
    // The captured reference is to an element of kPasses, which has static storage, so the
    // callback stays valid after this loop turn.
    const auto report = [&info](const gfx::TargetFormats& formats) {
      QOR_LOG_ERROR("[prismark] blit: no pipeline for source {} and target format {}",
                    static_cast<int>(info.source),
                    info.has_depth_target() ? formats.depth : formats.color[0]);
    };
    if (!passes_[i].Initialize(device, {.name = fmt::format("Prismark {} PS", info.name),
                                        .source = {prologue, kBlitFrag},
                                        .constants = constants_,
                                        .samplers = {{"source", gfx::kLinearClamp}},
                                        .depth_stencil = DepthStencilOf(info),
                                        .on_no_pipeline = report})) {
      return false;
    }
  }
  return true;
}

bool Blitter::Draw(gfx::Context* context, size_t pass, const Constants& constants,
                   gfx::TextureView* target, const BlitRect& rect, gfx::PassInputs inputs) {
  // Rejected draws return before the constants are written or the context is touched.
  if (!target || rect.width == 0 || rect.height == 0 || !passes_[pass]) return false;
  if (!context->WriteBuffer(constants_, constants)) return false;
  if (kPasses[pass].has_depth_target())
    return passes_[pass].Draw(context, {}, target, inputs, rect);
  return passes_[pass].Draw(context, {&target, 1}, nullptr, inputs, rect);
}

bool Blitter::Copy(gfx::Context* context, gfx::TextureView* source, Source kind,
                   const BlitRect& source_rect, gfx::TextureView* target,
                   const BlitRect& target_rect, const BlitOptions& options) {
  if (!source) return false;
  const Constants constants{
      .source_origin = source_rect,
      .target_origin = {target_rect.x, target_rect.y},
      .options = {options.swap_red_blue, options.samples, options.sample, options.swizzle},
      .scale = {options.color_factor, static_cast<float>(options.float_2_10_10_10),
                options.tile_scale, static_cast<float>(options.fixed16)},
      .gamma = {options.ramp_kind},
      .depth = {options.float24},
  };
  const auto draw = [&](gfx::PassInputs inputs) {
    return Draw(context, PassOf(kind), constants, target, target_rect, inputs);
  };
  // Two kinds read a second texture and return false when it is null; the others bind the source
  // alone.
  switch (kind) {
    case Source::kGamma:
      return options.ramp && draw({{"source", source}, {"ramp", options.ramp}});
    case Source::kDepthStencilPacked:
      return options.stencil && draw({{"source", source}, {"stencil", options.stencil}});
    default:
      return draw({{"source", source}});
  }
}

void Blitter::FillColor(gfx::Context* context, gfx::TextureView* target, const BlitRect& rect,
                        const std::array<float, 4>& color) {
  Draw(context, PassOf(Source::kFillColor), {.fill = color}, target, rect);
}

void Blitter::FillDepthStencil(gfx::Context* context, gfx::TextureView* target,
                               const BlitRect& rect, std::optional<float> depth,
                               std::optional<uint8_t> stencil) {
  // A colour target, or a call with neither value, is turned away here, before the stencil
  // reference changes.
  if (!target || !target->texture()->is_depth() || (!depth && !stencil)) return;
  size_t pass = PassOf(Source::kFillDepthStencil);
  if (stencil) {
    // The depth-only fill is pass 11; stencil alone makes it 12, and both make it 13.
    pass += depth ? 2 : 1;
    context->SetStencilRef(*stencil);
  }
  // Without a depth the 0 is only a filler, as pass 12 has depth writes off.
  Draw(context, pass, {.fill = {depth.value_or(0)}}, target, rect);
}

}  // namespace prismark
