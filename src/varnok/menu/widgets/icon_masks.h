// The icons of the information cards, as masks for `kit::DrawMask`.
#pragma once

#include <array>
#include <cstdint>

namespace varnok::menu {

inline constexpr int kIconSize = 64;
using IconMask = std::array<uint8_t, kIconSize * kIconSize>;

const IconMask& SpeechBubbleIcon();
const IconMask& PlayIcon();

}  // namespace varnok::menu
