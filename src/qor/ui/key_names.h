// The names of keys and mouse buttons in bind flags: the one table behind the runtime's binds, the
// keyboard pad, and whoever reads or captures bound keys through Dear ImGui.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qor/ui/virtual_key.h"

enum ImGuiKey : int;

namespace qor::ui {

enum class KeyKind : uint8_t {
  kKey,
  // Understood in a flag's text, but not offered to a player who binds keys.
  kReserved,
  kMouseButton,
};

struct KeyInfo {
  VirtualKey key;
  // The left and right form of a modifier share their name.
  std::string_view name;
  ImGuiKey imgui_key;
  uint32_t sdl_code;
  KeyKind kind = KeyKind::kKey;
};

// In the order in which a capture prefers keys that go down together.
std::span<const KeyInfo> KeyTable();
// Null for a key that is not in the table.
const KeyInfo* FindKey(VirtualKey key);
const KeyInfo* FindKeyBySdlCode(uint32_t code);

class KeySet {
 public:
  void Set(VirtualKey key, bool present = true) { bits_[static_cast<uint8_t>(key)] = present; }
  bool Has(VirtualKey key) const { return bits_[static_cast<uint8_t>(key)]; }
  bool Intersects(const KeySet& other) const { return (bits_ & other.bits_).any(); }
  bool empty() const { return bits_.none(); }
  KeySet& operator|=(const KeySet& other) {
    bits_ |= other.bits_;
    return *this;
  }

 private:
  std::bitset<256> bits_;
};

// Letter case does not matter. Empty for an unknown name and for the wheel, which is never held.
KeySet KeysNamed(std::string_view name);
// What is down in the current ImGui frame.
KeySet ImGuiKeysDown();

// A bind flag's text: alternatives separated by commas, each one name or several joined by "+",
// as in "F8,Control+G,MB4". An alternative with an unknown name never matches.
class KeyBinding {
 public:
  KeyBinding() = default;
  explicit KeyBinding(std::string_view text);

  bool IsHeld(const KeySet& down) const;
  // Whether `pressed`, one of `down`, is the last key of an alternative that is held.
  bool IsCompletedBy(VirtualKey pressed, const KeySet& down) const;

 private:
  using Chord = std::vector<KeySet>;

  static bool AllDown(const Chord& chord, const KeySet& down);

  std::vector<Chord> chords_;
};

}  // namespace qor::ui
