// The game's audio container around valid XMA2 packets. Their frames are silent: no encoder of the
// format can be had.
#pragma once

#include "sample/tools/formats/archive_writer.h"

namespace sample {

struct Sound {
  uint32_t channels = 2;
  uint32_t rate = 48000;
  uint32_t frames = 0;
};

// A container with its own blocks.
Bytes WriteSound(const Sound& sound);
// The two parts of one that is streamed.
Bytes WriteStreamHeader(const Sound& sound);
Bytes WriteStreamBlocks(const Sound& sound);

}  // namespace sample
