// The compute passes of the directional scaler, with their constants and filter tables.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "prismark/post/make_pass.h"
#include "prismark/post/scaling.h"
#include "prismark/post/shaders.h"
#include "qor/base/bits.h"

namespace prismark {
namespace {

using Size = Scaling::Size;

// The block sizes are compiled into the shader by Prologue and divide the output in DispatchNis,
// so both have to use the same numbers.
constexpr Size kScalerBlock{32, 24};
constexpr Size kSharpenBlock{32, 32};
// More than the 104 bytes that NisConstants takes up.
constexpr uint32_t kConstantBufferBytes = 256;
constexpr uint32_t kVendorAmd = 0x1002, kVendorIntel = 0x8086;

constexpr uint32_t kPhases = 64;
constexpr int kTaps = 6;
// A row of the table is two texels; its last two values stay zero.
using Taps = std::array<float, 8>;

// The block `const_buffer` of nis.comp.glsl.
struct NisConstants {
  // The struct is written to the buffer as it stands, so its order and sizes have to follow the
  // shader's block. `ratio_norm` is one over the span from `min_contrast_ratio`, 2, to 10, which
  // is 0.125; `sharp_scale_y` is one over the span from 0.45 to 0.9, about 2.22.
  float detect_ratio = 2 * 1127.0f / 1024, detect_threshold = 64.0f / 1024;
  float min_contrast_ratio = 2, ratio_norm = 1.0f / (10 - 2);
  float contrast_boost = 1, epsilon = 1.0f / 255;
  float sharp_start_y = 0.45f, sharp_scale_y = 1 / (0.9f - 0.45f);
  float sharp_strength_min, sharp_strength_scale;
  float sharp_limit_min, sharp_limit_scale;
  std::array<float, 2> scale, output_norm, source_norm;
  std::array<uint32_t, 4> input_viewport, output_viewport;
};

std::array<float, 2> Ratio(Size a, Size b) {
  return {static_cast<float>(a.width) / static_cast<float>(b.width),
          static_cast<float>(a.height) / static_cast<float>(b.height)};
}

// `sharpness` is centred on 0.5, where strength starts at 0.4 and the limit at 0.14. At 1, `low`
// and `high` are 0.625, and strength runs from 1.15 to 2.725. At 0 they are -0.5 and -0.875: the
// lower strength would be -0.2 and is held at 0, the upper is 0.025.
NisConstants ConstantsFor(Size texture, Size in, Size out, float sharpness) {
  const float slider = std::clamp(sharpness, 0.0f, 1.0f) - 0.5f;
  const float low = slider * (slider >= 0 ? 1.25f : 1.0f);
  const float high = slider * (slider >= 0 ? 1.25f : 1.75f);
  const float strength_min = std::max(0.0f, 0.4f + low * 1.2f);
  const float limit_min = std::max(0.1f, 0.14f + low * 0.32f);
  // The two `_scale` values are spans above their minimum, not upper ends. When nothing is scaled,
  // `output_norm` is a texel of the whole source texture, which can be larger than the picture in
  // its corner.
  return {.sharp_strength_min = strength_min,
          .sharp_strength_scale = 1.6f + high * 1.8f - strength_min,
          .sharp_limit_min = limit_min,
          .sharp_limit_scale = 0.5f + low * 0.6f - limit_min,
          .scale = Ratio(in, out),
          .output_norm = Ratio({1, 1}, in == out ? texture : out),
          .source_norm = Ratio({1, 1}, texture),
          .input_viewport = {0, 0, in.width, in.height},
          .output_viewport = {0, 0, out.width, out.height}};
}

double Sinc(double x) {
  return x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// A windowed sinc that passes this share of the input's band, for a position `phase` 64ths past
// the third tap.
Taps LowPass(uint32_t phase, double band) {
  // Zeroed because the loop fills six of the eight values.
  Taps taps{};
  float sum = 0;
  // Phase 0 puts the taps at -2 to 3. With the full band only the third then has weight; with half
  // the band it gets about 0.49 and its two neighbours 0.26 each. The second sinc is the window
  // and reaches zero three pixels out.
  for (int i = 0; i < kTaps; ++i) {
    const double x = i - 2 - static_cast<double>(phase) / kPhases;
    sum += taps[i] = static_cast<float>(Sinc(x * band) * Sinc(x / (kTaps / 2)));
  }
  // The taps add up to 1, so an even area keeps its brightness.
  for (float& tap : taps) tap /= sum;
  return taps;
}

Taps ScalerTaps(uint32_t phase) { return LowPass(phase, 1); }

// The upper half of the band.
Taps UnsharpTaps(uint32_t phase) {
  // Both sets of taps add up to 1, so their difference adds up to 0 and an even area yields
  // nothing to sharpen. At phase 0 the third tap is about 0.51 and its neighbours -0.26.
  Taps taps = ScalerTaps(phase);
  std::ranges::transform(taps, LowPass(phase, 0.5), taps.begin(), std::minus());
  return taps;
}

gfx::Ref<gfx::Texture> CreateTable(gfx::RenderDevice* device, const char* name,
                                   Taps (*taps_of)(uint32_t)) {
  // Each phase is a row of eight floats, two RGBA texels, so the array can be uploaded as it lies
  // in memory.
  std::array<Taps, kPhases> table;
  for (uint32_t phase = 0; phase < kPhases; ++phase) table[phase] = taps_of(phase);
  return device->CreateTexture(
      {.name = name, .width = 2, .height = kPhases, .format = gfx::Format::RGBA32_FLOAT},
      gfx::TextureData{gfx::AsBytes(table)});
}

std::string Prologue(const gfx::DeviceInfo& device, bool scaler) {
  const Size block = scaler ? kScalerBlock : kSharpenBlock;
  const bool wide_groups = device.vendor_id == kVendorAmd || device.vendor_id == kVendorIntel;
  // `{:d}` prints the flag as 1 or 0, which the preprocessor can test, where a plain `{}` would
  // print true or false.
  return fmt::format(
      "#version 450\n#define NIS_SCALER {:d}\n#define NIS_BLOCK_WIDTH {}\n"
      "#define NIS_BLOCK_HEIGHT {}\n#define NIS_THREAD_GROUP_SIZE {}",
      scaler, block.width, block.height, wide_groups ? 256 : 128);
}

}  // namespace

bool Scaling::MakeNisPasses() {
  nis_constants_ = device_->CreateConstantBuffer("Prismark NIS constants", kConstantBufferBytes);
  const auto coef_scale = CreateTable(device_, "Prismark NIS scaler coefficients", ScalerTaps);
  const auto coef_usm = CreateTable(device_, "Prismark NIS sharpening coefficients", UnsharpTaps);
  const auto make = [this](gfx::ComputePass& made, Pass pass) {
    const std::string prologue = Prologue(device_->info(), pass == Pass::kNisScaler);
    return MakePass(device_, made,
                    {.name = PassName(pass),
                     .source = {prologue, kNisComp},
                     .constants = nis_constants_,
                     .samplers = {{"samplerLinearClamp", gfx::kLinearClamp}}});
  };
  // The chain stops at the first failure, so no pass is compiled without its buffer and tables.
  // Only the scaler is given the tables.
  return nis_constants_ && coef_scale && coef_usm && make(nis_scaler_, Pass::kNisScaler) &&
         make(nis_sharpen_, Pass::kNisSharpen) &&
         nis_scaler_.Set({{"coef_scaler", coef_scale}, {"coef_usm", coef_usm}});
}

// The size of `output` decides the pass: a picture that already has it is only sharpened, any
// other is scaled. Both passes share one constant buffer, so it is rewritten before each dispatch.
bool Scaling::DispatchNis(gfx::Context* context, const Picture& source, gfx::Texture* output,
                          float sharpness) {
  const Size texture{source.view->width(), source.view->height()};
  const Size out{output->width(), output->height()};
  const bool scales = source.size != out;
  const Size block = scales ? kScalerBlock : kSharpenBlock;
  gfx::ComputePass& pass = scales ? nis_scaler_ : nis_sharpen_;
  // Rounded up so that a partial block at the right or bottom edge is still covered: 1920x1080
  // takes 60 x 45 groups when scaling and 60 x 34 when only sharpening.
  return context->WriteBuffer(nis_constants_, ConstantsFor(texture, source.size, out, sharpness)) &&
         pass.Dispatch(context, {{"in_texture", source.view}, {"out_texture", output}},
                       qor::DivRoundUp(out.width, block.width),
                       qor::DivRoundUp(out.height, block.height));
}

}  // namespace prismark
