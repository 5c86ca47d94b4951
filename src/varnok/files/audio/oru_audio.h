// The game's audio container, ORU-XMA: a header and blocks of XMA packets. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "varnok/files/audio/wav.h"

namespace varnok {

// Writes the sound as a WAV file, through a temporary one. `second_part` holds the blocks of a
// container that has none of its own, and is empty otherwise.
bool OruAudioToWav(std::span<const uint8_t> container, std::span<const uint8_t> second_part,
                   const std::filesystem::path& wav, float volume);

// Appends decoded samples, one plane for each channel, until the sound has `most_frames`.
void AppendFrames(std::span<const float* const> planes, size_t frames, float volume,
                  size_t most_frames, PcmSound& sound);

}  // namespace varnok
