/*
 * Scales a picture into a rectangle of a target with FSR 1, NIS or CAS, through intermediate
 * textures where one pass is not enough. Initialize picks the filter, turns the sharpness into
 * that filter's own terms and makes its passes. Apply plans the steps again when a size changes
 * and hands over to the filter's own method, in which each pass reads what the last one wrote.
 * Apply returns false when the filter is inactive, does not suit the sizes or fails.
 */
#include "prismark/post/scaling.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "prismark/post/make_pass.h"
#include "prismark/post/shaders.h"
#include "qor/base/clock.h"

namespace prismark {
namespace {

using Size = Scaling::Size;

constexpr float kDefaultRcasStops = 0.2f;
constexpr float kDefaultNisSharpness = 0.5f;

// Each member fills 16 bytes, so there is no padding. The order has to match the pixel shaders'
// constants.
struct ScalingConstants {
  std::array<int32_t, 4> origin;
  std::array<float, 4> size;
  std::array<float, 4> param;
};

BlitRect Whole(Size size) { return {0, 0, size.width, size.height}; }

// One shrinking side is enough, even if the other grows.
bool Shrinks(Size in, Size out) { return in.width > out.width || in.height > out.height; }

// Beyond four times the area the sharpened texels would lie too far apart.
bool CasScales(Size in, Size out) {
  // Multiplied in 64 bits, since large sizes could overflow 32. From 1280x720, 2560x1440 is
  // exactly four times the area and still passes.
  return uint64_t{out.width} * out.height <= 4 * uint64_t{in.width} * in.height;
}

}  // namespace

Scaling::Filter Scaling::ParseFilter(std::string_view text) {
  if (text == "fsr") return Filter::kFsr;
  if (text == "nis") return Filter::kNis;
  if (text != "bilinear") QOR_LOG_WARN("[prismark] scaling \"{}\" unknown: bilinear", text);
  return Filter::kBilinear;
}

const char* Scaling::FilterName(Filter filter) {
  if (filter == Filter::kFsr) return "AMD FSR 1";
  return filter == Filter::kNis ? "NVIDIA Image Scaling" : "bilinear";
}

std::string Scaling::PassName(Pass pass) {
  constexpr std::array kNames{"FSR 1 EASU", "FSR 1 RCAS", "CAS", "NIS scaler", "NIS sharpen"};
  // Indexed by the enumerator's value, so the names have to stay in the order of Pass.
  return fmt::format("Prismark {}", kNames[static_cast<size_t>(pass)]);
}

bool Scaling::Supported(gfx::RenderDevice* device, Filter filter) {
  if (!device) return false;
  const auto start = qor::Clock::now();
  Scaling trial;
  // Initialize also succeeds when the filter has nothing to do, so active() is needed to tell that
  // passes were really made.
  const bool runs = trial.Initialize(device, filter, -1) && trial.active();
  QOR_LOG_INFO("[prismark] scaling check: {} {} on this GPU ({} ms)", FilterName(filter),
               runs ? "runs" : "cannot run",
               (qor::Clock::now() - start) / std::chrono::milliseconds(1));
  return runs;
}

// The sizes to enlarge through, ending with `out`; empty when there is nothing to enlarge. Each
// step multiplies the sides by the same factors, which are about 2 at most. From 1280x720 to
// 3840x2160 the ratio is 3 and its log2 is 1.58, so there are two steps: 2217x1247, then
// 3840x2160.
std::vector<Size> Scaling::Steps(Size in, Size out) {
  if (Shrinks(in, out) || in == out || in.width == 0 || in.height == 0) return {};
  const double ratio_x = static_cast<double>(out.width) / in.width;
  const double ratio_y = static_cast<double>(out.height) / in.height;
  // The small subtraction keeps rounding in the logarithm from adding a step when the ratio is an
  // exact power of two.
  const double count = std::ceil(std::log2(std::max(ratio_x, ratio_y)) - 1e-9);
  std::vector<Size> steps;
  for (int i = 1; i < count; ++i) {
    steps.push_back({static_cast<uint32_t>(std::lround(std::pow(ratio_x, i / count) * in.width)),
                     static_cast<uint32_t>(std::lround(std::pow(ratio_y, i / count) * in.height))});
  }
  steps.push_back(out);
  return steps;
}

void Scaling::SetSharpness(float sharpness) {
  // Written as a negation so that NaN, like a negative value, asks for the default.
  const bool by_default = !(sharpness >= 0);
  sharpness = std::min(sharpness, 1.0f);
  if (filter_ == Filter::kNis) {
    nis_sharpness_ = by_default ? kDefaultNisSharpness : sharpness;
  } else if (filter_ == Filter::kFsr) {
    // RCAS counts in stops of reduction, so less is sharper: 1 gives 0 stops, 0.9 gives 0.2 and
    // 0.5 gives 1. Zero sharpness gives -1, which leaves the pass out.
    rcas_stops_ = by_default ? kDefaultRcasStops : sharpness == 0 ? -1 : 2 * (1 - sharpness);
  } else {
    cas_sharpness_ = sharpness > 0 ? sharpness : -1;
  }
}

std::string Scaling::DescribeSharpness() const {
  if (filter_ == Filter::kNis) return fmt::format("sharpness {:.2f}", nis_sharpness_);
  if (filter_ == Filter::kFsr) {
    return rcas_stops_ < 0 ? "without RCAS" : fmt::format("RCAS at {:.2f} stops", rcas_stops_);
  }
  return cas_sharpness_ < 0 ? "not sharpened" : fmt::format("AMD CAS at {:.2f}", cas_sharpness_);
}

std::string Scaling::DescribePasses() const {
  const char* plural = steps_.size() == 1 ? "" : "es";
  if (filter_ == Filter::kNis) {
    return steps_.empty() ? "NVSharpen" : fmt::format("{} NVScaler pass{}", steps_.size(), plural);
  }
  if (filter_ == Filter::kFsr) {
    return fmt::format("{} EASU pass{}{}", steps_.size(), plural, rcas_stops_ < 0 ? "" : ", RCAS");
  }
  if (!CasScales(in_, out_)) return "bilinear, then CAS";
  return in_ == out_ ? "CAS" : "CAS, scaling";
}

bool Scaling::Initialize(gfx::RenderDevice* device, Filter filter, float sharpness) {
  device_ = device;
  filter_ = filter;
  sizes_logged_ = false;
  // Has to follow the setting of filter_, which decides which sharpness is written, and precede
  // the test of cas_sharpness_ below.
  SetSharpness(sharpness);
  // Bilinear without sharpening needs no pass of its own, so it stays inactive and still counts as
  // success.
  active_ = filter == Filter::kNis || filter == Filter::kFsr || cas_sharpness_ > 0;
  if (active_ && !MakePasses()) {
    QOR_LOG_ERROR("[prismark] scaling ({}) could not be set up: bilinear instead",
                  FilterName(filter));
    active_ = false;
    return false;
  }
  QOR_LOG_INFO("[prismark] scaling to the window: {}, {}", FilterName(filter), DescribeSharpness());
  return true;
}

bool Scaling::MakePasses() {
  if (filter_ == Filter::kNis) return MakeNisPasses();
  // NIS has returned by now, so this buffer exists for the pixel passes only, and DrawPass must
  // not be used with NIS.
  constants_ =
      device_->CreateConstantBuffer("Prismark scaling constants", sizeof(ScalingConstants));
  if (!constants_) return false;
  if (filter_ != Filter::kFsr) return MakePixelPass(Pass::kCas, kCasFrag);
  // RCAS is made even when the sharpness leaves it out.
  return MakePixelPass(Pass::kEasu, kEasuFrag) && MakePixelPass(Pass::kRcas, kRcasFrag);
}

bool Scaling::MakePixelPass(Pass pass, std::string_view text) {
  return MakePass(device_, pixel_passes_[static_cast<size_t>(pass)],
                  {PassName(pass), {text}, constants_});
}

gfx::Texture* Scaling::Intermediate(size_t index, Size size) {
  // The textures are used in turn, so a step's result lasts only until its index comes round
  // again.
  gfx::Ref<gfx::Texture>& texture = intermediates_[index % intermediates_.size()];
  gfx::RenewPicture(
      device_, texture,
      {"Prismark scaling intermediate", size.width, size.height, gfx::Format::RGBA16_FLOAT,
       gfx::Bind::kUnorderedAccess | gfx::Bind::kRenderTarget | gfx::Bind::kShaderResource});
  return texture;
}

bool Scaling::DrawPass(gfx::Context* context, Pass pass, const Picture& source,
                       const Destination& target, float sharpness) {
  const ScalingConstants constants{
      .origin = {target.rect.x, target.rect.y},
      .size = {static_cast<float>(source.size.width), static_cast<float>(source.size.height),
               static_cast<float>(target.rect.width), static_cast<float>(target.rect.height)},
      .param = {sharpness}};
  // All pixel passes share one buffer, so it is written afresh before each draw.
  return context->WriteBuffer(constants_, constants) &&
         pixel_passes_[static_cast<size_t>(pass)].Draw(context, {&target.view, 1}, nullptr,
                                                       {{"source", source.view}}, target.rect);
}

bool Scaling::ApplyFsr(gfx::Context* context, Picture source, const Destination& target) {
  const bool sharpens = rcas_stops_ >= 0;
  for (size_t i = 0; i < steps_.size(); ++i) {
    // With no RCAS to follow, the last enlargement goes straight to the target and saves a
    // texture. Otherwise every step lands in an intermediate, and RCAS draws the target from the
    // last one.
    if (i + 1 == steps_.size() && !sharpens) return DrawPass(context, Pass::kEasu, source, target);
    gfx::Texture* step = Intermediate(i, steps_[i]);
    if (!step || !DrawPass(context, Pass::kEasu, source, {step->target_view(), Whole(steps_[i])})) {
      return false;
    }
    source = {step->shader_view(), steps_[i]};
  }
  // Also reached with no steps, when the sizes are equal: RCAS then reads the source itself, and
  // without it there is nothing to do and the result is false.
  return sharpens && DrawPass(context, Pass::kRcas, source, target, rcas_stops_);
}

bool Scaling::ApplyNis(gfx::Context* context, Blitter& blitter, Picture source,
                       const Destination& target) {
  if (steps_.empty() && nis_sharpness_ <= 0) return false;
  // At equal sizes a single step of the output size is still needed, to sharpen.
  const std::span<const Size> steps = steps_.empty() ? std::span(&out_, 1) : std::span(steps_);
  for (size_t i = 0; i < steps.size(); ++i) {
    gfx::Texture* step = Intermediate(i, steps[i]);
    // Only the last step sharpens, so that sharpening is not amplified by later enlargement.
    const float sharpness = i + 1 == steps.size() ? nis_sharpness_ : 0;
    if (!step || !DispatchNis(context, source, step, sharpness)) return false;
    source = {step->shader_view(), steps[i]};
  }
  // The dispatches write to intermediates, so the result still has to be copied into the target's
  // rectangle.
  return blitter.Copy(context, source.view, Blitter::Source::kColor, Whole(source.size),
                      target.view, target.rect);
}

bool Scaling::ApplyCas(gfx::Context* context, Blitter& blitter, Picture source,
                       const Destination& target) {
  // Too large a step for CAS alone, so the picture is first enlarged by the blitter and then
  // sharpened at its final size.
  if (!CasScales(in_, out_)) {
    gfx::Texture* enlarged = Intermediate(0, out_);
    if (!enlarged || !blitter.Copy(context, source.view, Blitter::Source::kScaled, Whole(in_),
                                   enlarged->target_view(), Whole(out_))) {
      return false;
    }
    source = {enlarged->shader_view(), out_};
  }
  return DrawPass(context, Pass::kCas, source, target, cas_sharpness_);
}

bool Scaling::ApplyFilter(gfx::Context* context, Blitter& blitter, const Picture& source,
                          const Destination& target) {
  if (filter_ == Filter::kFsr) return !Shrinks(in_, out_) && ApplyFsr(context, source, target);
  if (filter_ == Filter::kNis) {
    return !Shrinks(in_, out_) && ApplyNis(context, blitter, source, target);
  }
  return ApplyCas(context, blitter, source, target);
}

bool Scaling::Apply(gfx::Context* context, Blitter& blitter, gfx::TextureView* source,
                    uint32_t width, uint32_t height, gfx::TextureView* target,
                    const BlitRect& rect) {
  if (!active_ || !source || !target) return false;
  if (width == 0 || height == 0 || rect.width == 0 || rect.height == 0) return false;
  const Size in{width, height}, out{rect.width, rect.height};
  // The steps depend on the two sizes alone, so they are kept until one changes. Moving the
  // rectangle does not count.
  if (in != in_ || out != out_) {
    in_ = in;
    out_ = out;
    steps_ = Steps(in, out);
    sizes_logged_ = false;
  }
  if (!ApplyFilter(context, blitter, {source, in}, {target, rect})) return false;
  // Set only after a success, so the line appears once for each new pair of sizes, when scaling
  // has worked.
  if (!std::exchange(sizes_logged_, true)) {
    QOR_LOG_INFO("[prismark] scaling: {}x{} into {}x{} with {}: {}", in.width, in.height, out.width,
                 out.height, FilterName(filter_), DescribePasses());
  }
  ++applied_;
  return true;
}

}  // namespace prismark
