/*
 * Keeps the guest's two gamma ramps and produces copies of them bent by the player's brightness
 * and gamma. Guest writes go to an untouched original through one index that both ramps share and
 * that advances with each value. A read rebuilds the adjusted copy from that original only when
 * the settings or the ramps have changed, and otherwise hands out the cached one. One mutex covers
 * the index, both copies and the counters.
 */
#include "qor/graphics/command/gamma_ramps.h"

#include <algorithm>
#include <cmath>

#include "qor/base/bits.h"
#include "qor/cvar/flag.h"

namespace qor::graphics {
namespace {

using system::GammaRamp;

constexpr uint32_t kChannels = 3;
constexpr uint32_t kTableBits = 10;
constexpr uint32_t kTableWhite = (1 << kTableBits) - 1;
// The piecewise-linear ramp has six more bits below the table's ten.
constexpr uint32_t kPwlWhite = kTableWhite << 6;
// With 128 segments this is 512, so the identity segments start at 0, 512, 1024 and so on.
constexpr uint32_t kPwlIdentityDelta = 0x10000 / GammaRamp::kPwlSegments;

// The value that is closer than a thousandth to neutral, or no number at all, is neutral.
double SnapTo(double neutral, double value) {
  return std::abs(value - neutral) >= 0.001 ? value : neutral;
}

uint32_t AdjustLevel(const PictureAdjust& adjust, uint32_t level, uint32_t white) {
  return static_cast<uint32_t>(std::lround(white * adjust.Apply(double(level) / white)));
}

uint32_t AdjustTableEntry(const PictureAdjust& adjust, uint32_t entry) {
  // Keeps the two bits above the three 10-bit channels as the guest wrote them.
  uint32_t adjusted = entry & ~((1u << (kChannels * kTableBits)) - 1);
  for (uint32_t shift = 0; shift < kChannels * kTableBits; shift += kTableBits) {
    adjusted |= AdjustLevel(adjust, Bits(entry, shift, kTableBits), kTableWhite) << shift;
  }
  return adjusted;
}

uint32_t MakeSegment(uint32_t base, uint32_t delta) { return base | (delta << 16); }

uint32_t AdjustSegment(const PictureAdjust& adjust, uint32_t segment) {
  const uint32_t base = Bits(segment, 0, 16);
  const uint32_t start = AdjustLevel(adjust, base, kPwlWhite);
  // Both ends go through the curve, which does not fall, so the difference cannot be negative.
  // Ends above white are clamped to it.
  const uint32_t end = AdjustLevel(adjust, base + Bits(segment, 16, 16), kPwlWhite);
  return MakeSegment(start, end - start);
}

void AdjustRamp(const PictureAdjust& adjust, GammaRamp& ramp) {
  for (uint32_t& entry : ramp.table) entry = AdjustTableEntry(adjust, entry);
  for (auto& channels : ramp.pwl) {
    for (uint32_t& segment : channels) segment = AdjustSegment(adjust, segment);
  }
}

}  // namespace

PictureAdjust PictureAdjust::FromSettings(double brightness, double gamma) {
  return {.brightness = SnapTo(0.0, cvar::Bounded(brightness, -50, 50) / 50),
          .gamma = SnapTo(1.0, cvar::Bounded(gamma, 0.5, 1.5))};
}

// Brightness moves the black point while white stays at 1. At brightness 1 and gamma 1, an input
// of 0 becomes 0.2 / 1.2, about 0.167; at brightness -1, inputs up to 0.2 become 0.
double PictureAdjust::Apply(double value) const {
  const double black = -0.2 * brightness;
  return std::pow(std::clamp((value - black) / (1.0 - black), 0.0, 1.0), 1.0 / gamma);
}

GammaRamps::GammaRamps() {
  for (uint32_t i = 0; i < GammaRamp::kTableEntries; ++i) {
    // Spreads 0..255 over 0..1023 with rounding: 128 gives 514 and 255 gives 1023.
    const auto level = static_cast<uint32_t>(std::lround(i * kTableWhite / 255.0));
    written_.table[i] = level | (level << kTableBits) | (level << (2 * kTableBits));
  }
  for (uint32_t i = 0; i < GammaRamp::kPwlSegments; ++i) {
    written_.pwl[i].fill(MakeSegment(i * kPwlIdentityDelta, kPwlIdentityDelta));
  }
  adjusted_ = written_;
}

void GammaRamps::SetIndex(uint32_t index) {
  std::lock_guard lock(mutex_);
  index_ = index;
}

void GammaRamps::WriteTable(uint32_t value) {
  std::lock_guard lock(mutex_);
  written_.table[index_++ % GammaRamp::kTableEntries] = value;
  ++write_count_;
}

void GammaRamps::WritePwl(uint32_t value) {
  std::lock_guard lock(mutex_);
  // Three consecutive writes fill one segment's channels: index 4 is segment 1, channel 1, and
  // index 384 wraps to the start.
  const uint32_t word = index_++ % (kChannels * GammaRamp::kPwlSegments);
  written_.pwl[word / kChannels][word % kChannels] = value;
  ++write_count_;
}

void GammaRamps::Read(const PictureAdjust& adjust, GammaRamp& ramp) {
  std::lock_guard lock(mutex_);
  if (adjust != adjust_) {
    adjust_ = adjust;
    ++adjust_count_;
  }
  const uint64_t version = (uint64_t{adjust_count_} << 32) + write_count_;
  if (version != adjusted_.version) {
    // Starting from the original keeps adjustments from piling up. The copy also overwrites the
    // version, which is therefore set afterwards.
    adjusted_ = written_;
    adjusted_.version = version;
    // Neutral settings must skip this, since clamping alone would shorten the last identity
    // segment from 512 to 448.
    if (adjust != PictureAdjust{}) AdjustRamp(adjust, adjusted_);
  }
  ramp = adjusted_;
}

}  // namespace qor::graphics
