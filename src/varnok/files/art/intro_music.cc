/*
 * Lengthens a piece of music by playing one bar twice. The result runs to the end of the bar,
 * cross-fades into the bar's start and goes on from there, so 14.486 s become 16.314 s: the bar's
 * 1.84 s less the 12 ms of overlap.
 */
#include "varnok/files/art/intro_music.h"

#include <cmath>

#include "qor/logging/log.h"

namespace varnok::art {
namespace {

constexpr double kSeconds = 14.486;
constexpr double kTolerance = 0.1;
// In milliseconds, so that the frames they fall on are exact.
constexpr uint64_t kBarStart = 4180;
constexpr uint64_t kBarEnd = 6020;
constexpr uint64_t kCrossFade = 12;

}  // namespace

std::optional<PcmSound> WithRepeatedBar(const PcmSound& music) {
  if (std::abs(music.seconds() - kSeconds) > kTolerance) {
    QOR_LOG_WARN(
        "VN game art: the logo music is {:.3f} s, not the 14.486 s its bars were timed in: no "
        "extra "
        "bar",
        music.seconds());
    return std::nullopt;
  }
  // Multiplies before dividing, to lose no frames: 12 ms at 48000 Hz are 576.
  const auto frames = [&](uint64_t milliseconds) { return milliseconds * music.rate / 1000; };
  const auto at = [&](size_t frame) { return music.samples.begin() + frame * music.channels; };
  const size_t fade = frames(kCrossFade);
  const auto fading_in = at(frames(kBarStart)), fading_out = at(frames(kBarEnd) - fade);

  PcmSound intro{music.channels, music.rate, {music.samples.begin(), fading_out}};
  for (size_t i = 0; i < fade * music.channels; ++i) {
    // The whole-number division gives all channels of a frame the same share.
    const float share = static_cast<float>(i / music.channels) / fade;
    intro.samples.push_back(std::lround(fading_in[i] * share + fading_out[i] * (1 - share)));
  }
  // The fade has already played the first 12 ms of the bar, so the copy starts after them.
  intro.samples.insert(intro.samples.end(), at(frames(kBarStart) + fade), music.samples.end());
  return intro;
}

}  // namespace varnok::art
