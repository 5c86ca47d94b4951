// The value of a bind flag: a list of key and mouse names, such as "W,Up,MB4".
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace varnok::menu {

class GameMenu;

// Two keys, then two mouse buttons. A free slot is empty.
using BindSlotNames = std::array<std::string, 4>;
inline constexpr int kFirstMouseSlot = 2;

// Names beyond two of a kind are left out.
BindSlotNames BindSlots(std::string_view value);
// An empty name clears the slot. A name that the slot's neighbour holds moves over.
void StoreBindSlot(GameMenu& menu, std::string_view flag, int slot, std::string_view name);

}  // namespace varnok::menu
