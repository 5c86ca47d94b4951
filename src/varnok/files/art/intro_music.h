#pragma once

#include <optional>

#include "varnok/files/audio/wav.h"

namespace varnok::art {

// The logo music with its third bar played twice, which makes room for one more card. Empty, after
// a warning, for music of another length than the one whose bars are known.
std::optional<PcmSound> WithRepeatedBar(const PcmSound& logo_music);

}  // namespace varnok::art
