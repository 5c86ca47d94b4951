// The game's music container, converted as the install converts it, and the WAV files that the
// conversion and the front end's sounds use. The first byte says where the input's second part,
// the blocks of a container that has none of its own, begins.
#include <algorithm>

#include "tests/fuzz/fuzz_input.h"
#include "varnok/files/audio/oru_audio.h"
#include "varnok/files/audio/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto input = fuzz::Bytes(data + 1, size - 1);
  const size_t split = std::min<size_t>(data[0] * 64, input.size());
  varnok::OruAudioToWav(input.first(split), input.subspan(split),
                        fuzz::ScratchFolder() / "music.wav", 1.0f);
  if (const auto sound = varnok::ParseWav(input)) {
    fuzz::Require(sound->channels > 0 && sound->samples.size() % sound->channels == 0);
    // What the program writes it reads back the same.
    const auto again = varnok::ParseWav(varnok::SerializeWav(*sound));
    fuzz::Require(again && again->samples == sound->samples && again->rate == sound->rate);
  }
  return 0;
}
