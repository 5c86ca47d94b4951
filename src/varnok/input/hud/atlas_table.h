// The game's UI atlases that hold button prompts, known by size and by the hash of their pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "varnok/guest/ui_atlases.h"

namespace varnok {

// The game's own five.
std::span<const Atlas> Atlases();

// The game's five, then those that the translation's bindings add.
std::span<const Atlas> KnownAtlases();

}  // namespace varnok
