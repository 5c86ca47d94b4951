/*
 * Draws the front buffer through the guest's display gamma ramp into a texture of its own.
 * Initialize checks that the ramp can be read and makes the ramp texture. Each Apply first
 * refreshes that texture if the ramp has changed, then has the blitter draw with either the table
 * or the piecewise linear curve, depending on the guest format. `graphics_` is set only when setup
 * succeeded and so marks the object as ready.
 */
#include "prismark/device/display_gamma.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qor/base/bits.h"
#include "qor/graphics/guest/xenos.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using qor::system::GammaRamp;

constexpr uint32_t kRampColumns = GammaRamp::kTableEntries;
constexpr uint32_t kRampRows = 4;

// Row 0 holds the table and rows 1 to 3 the segments of red, green and blue; segment 5 of channel
// 2 lands in row 3, column 5. Columns past the last segment stay zero.
std::array<uint32_t, kRampColumns * kRampRows> RampTexels(const GammaRamp& ramp) {
  std::array<uint32_t, kRampColumns * kRampRows> texels{};
  std::ranges::copy(ramp.table, texels.begin());
  for (uint32_t segment = 0; segment < GammaRamp::kPwlSegments; ++segment) {
    for (uint32_t channel = 0; channel < 3; ++channel) {
      texels[(1 + channel) * kRampColumns + segment] = ramp.pwl[segment][channel];
    }
  }
  return texels;
}

// Out of 1023, for an input out of 255.
long PiecewiseLinearRed(const GammaRamp& ramp, uint32_t input) {
  // Rescales with rounding: input 128 becomes 514, which is segment 64 and step 2 of 8.
  const uint32_t n = (input * 1023 + 127) / 255;
  const uint32_t segment = ramp.pwl[n / 8][0];
  // The low half of a segment is its base and the high half its rise over eight steps, so step 2
  // adds a quarter of the rise. 65472 is 1023 * 64 and maps to full output; higher levels are
  // capped.
  const double level = qor::Bits(segment, 0, 16) + (n % 8) * qor::Bits(segment, 16, 16) * 0.125;
  return std::lround(std::min(level / 65472, 1.0) * 1023);
}

void LogRamp(const GammaRamp& ramp) {
  std::string table, piecewise;
  for (const uint32_t input : {0, 32, 64, 128, 192, 255}) {
    // Red occupies bits 20 to 29 of a table entry.
    table += fmt::format(" {}", qor::Bits(ramp.table[input], 20, 10));
    piecewise += fmt::format(" {}", PiecewiseLinearRed(ramp, input));
  }
  QOR_LOG_INFO(
      "[prismark] display gamma ramp {} (version {}); red at 0, 32, 64, 128, 192, 255 of 255, out "
      "of 1023: table{}, piecewise linear{}",
      ramp.version != 0 ? "written by the guest" : "at its default", ramp.version, table,
      piecewise);
}

bool HasTenBitChannels(uint32_t guest_format) {
  using qor::graphics::xenos::TextureFormat;
  const auto format = static_cast<TextureFormat>(guest_format);
  return format == TextureFormat::k_2_10_10_10 ||
         format == TextureFormat::k_2_10_10_10_AS_16_16_16_16;
}

}  // namespace

bool DisplayGamma::Initialize(gfx::RenderDevice* device, qor::system::IGraphicsSystem* graphics) {
  *this = {};
  device_ = device;
  // The ramp read here is only a probe; the upload waits for the first Update.
  if (GammaRamp ramp; !graphics || !graphics->GetGammaRamp(ramp)) {
    QOR_LOG_WARN(
        "[prismark] the graphics system does not report the display gamma ramp (SDK patch 0004 "
        "missing): presenting without it");
    return false;
  }
  ramp_texture_ = device->CreateTexture({.name = "Prismark display gamma ramp",
                                         .width = kRampColumns,
                                         .height = kRampRows,
                                         .format = gfx::Format::R32_UINT});
  if (ramp_texture_) graphics_ = graphics;
  return graphics_ != nullptr;
}

void DisplayGamma::Update(gfx::Context* context) {
  GammaRamp ramp;
  // An unchanged version skips the comparison of contents. If the read fails, the ramp uploaded
  // before stays in use.
  if (!graphics_->GetGammaRamp(ramp) || (uploaded_ && uploaded_->version == ramp.version)) return;
  // Compared before `uploaded_` is overwritten. A new version with the same contents is recorded
  // but neither uploaded nor logged.
  const bool same = uploaded_ && uploaded_->table == ramp.table && uploaded_->pwl == ramp.pwl;
  uploaded_ = ramp;
  if (same) return;
  const auto texels = RampTexels(ramp);
  context->UpdateTexture(ramp_texture_, {}, gfx::TextureData{gfx::AsBytes(texels)});
  LogRamp(ramp);
}

gfx::TextureView* DisplayGamma::Apply(gfx::Context* context, Blitter& blitter,
                                      gfx::TextureView* front_buffer, uint32_t width,
                                      uint32_t height, uint32_t guest_format, int32_t swizzle) {
  if (width == 0 || height == 0 || !front_buffer || !graphics_) return nullptr;
  Update(context);
  gfx::RenewPicture(
      device_, output_,
      {"Prismark front buffer after the gamma ramp", width, height, gfx::Format::RGBA16_FLOAT});
  // Without a ramp ever read, the ramp texture has no contents to draw with.
  if (!output_ || !uploaded_) return nullptr;

  const bool piecewise = HasTenBitChannels(guest_format);
  // Stores the new format while testing the old, so the line is logged only when the format
  // changes.
  if (std::exchange(logged_format_, guest_format) != guest_format) {
    QOR_LOG_INFO("[prismark] front buffer format {} ({}x{}): presented through the {}",
                 guest_format, width, height,
                 piecewise ? "piecewise linear gamma ramp" : "256-entry gamma table");
  }
  const BlitRect whole{0, 0, width, height};
  // The same rectangle on both sides keeps the copy one to one. The view returned belongs to
  // `output_`, which the next Apply draws over.
  const bool drawn = blitter.Copy(
      context, front_buffer, Blitter::Source::kGamma, whole, output_->target_view(), whole,
      {.swizzle = swizzle, .ramp = ramp_texture_->shader_view(), .ramp_kind = piecewise});
  return drawn ? output_->shader_view() : nullptr;
}

}  // namespace prismark
