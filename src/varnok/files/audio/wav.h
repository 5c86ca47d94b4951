// 16-bit PCM sounds and their WAV files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnok {

struct PcmSound {
  size_t frames() const { return samples.size() / channels; }
  double seconds() const { return static_cast<double>(frames()) / rate; }

  uint32_t channels = 1;
  uint32_t rate = 1;
  // The channels are interleaved.
  std::vector<int16_t> samples;
};

// Empty for anything but 16-bit PCM. Data that is cut short is taken as far as it goes.
std::optional<PcmSound> ParseWav(std::span<const uint8_t> file);
std::vector<uint8_t> SerializeWav(const PcmSound& sound);

}  // namespace varnok
