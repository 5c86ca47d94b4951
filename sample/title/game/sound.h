// Tones in place of music, voices and effects.
#pragma once

#include <stdint.h>

namespace sample {

enum class SoundCategory : uint32_t { kMusic, kVoices, kEffects };

// From 0 to 1.
extern "C" float CategoryVolume(SoundCategory category);

void StartSound();
void StopSound();
// A note that dies away. It takes the place of the category's last.
void PlayNote(SoundCategory category, float hertz, float seconds);

}  // namespace sample
