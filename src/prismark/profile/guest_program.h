#pragma once

#include <cstdint>
#include <vector>

namespace prismark {

// A guest shader's microcode as the game loaded it. Immutable once it is handed out; without words
// it stands for no shader.
struct GuestProgram {
  uint32_t address = 0;
  std::vector<uint32_t> words;  // Big-endian, as in guest memory.
  uint64_t hash = 0;            // XXH3-64 of those bytes.
  // For messages: the Direct3D call and the packet that loaded it, and whether that held the words.
  const char* call_name = "";
  uint32_t packet = 0;
  bool immediate = false;
};

}  // namespace prismark
