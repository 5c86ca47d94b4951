/*
 * Reads a bind flag into four slots and writes a changed slot back. StoreBindSlot parses the
 * flag's present value with BindSlots, changes one name and joins the rest again. Only the names
 * and their order are stored, so slots are worked out anew at each read.
 */
#include "varnok/menu/settings/bind_value.h"

#include <algorithm>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"

namespace varnok::menu {
namespace {

bool IsMouseName(std::string_view name) {
  constexpr std::string_view kNames[] = {"LMB",    "RMB",    "MMB",     "MB4",      "MB5",
                                         "Mouse4", "Mouse5", "WheelUp", "WheelDown"};
  return std::ranges::find(kNames, name) != std::end(kNames);
}

std::string Joined(const BindSlotNames& slots) {
  std::string value;
  for (const std::string& name : slots) {
    // Free slots leave no comma: with slot 0 of "W,Up" cleared the value is "Up", and the next
    // read puts Up in slot 0.
    if (!name.empty() && !value.empty()) value += ',';
    value += name;
  }
  return value;
}

}  // namespace

BindSlotNames BindSlots(std::string_view value) {
  BindSlotNames slots;
  for (std::string_view piece : qor::Split(value, ',')) {
    const std::string_view name = qor::Trim(piece, " ");
    const int first = IsMouseName(name) ? kFirstMouseSlot : 0;
    // With "W,Up,X", X is sent to slot 1, finds Up there and is dropped.
    std::string& slot = slots[slots[first].empty() ? first : first + 1];
    if (slot.empty()) slot = name;
  }
  return slots;
}

void StoreBindSlot(GameMenu& menu, std::string_view flag, int slot, std::string_view name) {
  BindSlotNames slots = BindSlots(menu.Cvar(flag));
  slot = std::clamp<int>(slot, 0, slots.size() - 1);
  // `slot ^ 1` pairs 0 with 1 and 2 with 3; without this, one name could fill both.
  if (std::string& neighbour = slots[slot ^ 1]; neighbour == name) neighbour.clear();
  slots[slot] = name;
  const std::string value = Joined(slots);
  QOR_LOG_INFO("VN bindings: {} slot {} -> {} (now \"{}\")", flag, slot + 1,
               name.empty() ? "cleared" : name, value);
  menu.SetCvar(flag, value);
}

}  // namespace varnok::menu
