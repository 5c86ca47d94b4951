// The list of the game's shaders that ships beside the program. It holds no microcode, only where
// in the player's own files each shader lies:
//
//   # header 5955534820201219
//   HASH v|p DWORDS xex ADDRESS
//   HASH v|p DWORDS plbk ARCHIVE ENTRY OFFSET [WORD:MASK]...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

struct ShaderList {
  struct Patch {
    uint32_t word = 0;
    // Little-endian over the word's bytes as they are stored.
    uint32_t mask = 0;
  };

  struct Line {
    uint64_t size() const { return uint64_t{4} * dwords; }

    // Of the microcode with its patches.
    uint64_t hash = 0;
    bool pixel = false;
    uint32_t dwords = 0;
    // Relative to the game folder; empty for a shader in the executable.
    std::string archive;
    std::string entry;
    // The guest address, or the offset in the entry.
    uint32_t position = 0;
    std::vector<Patch> patches;
  };

  static ShaderList Parse(std::string_view text);

  // What the comments give as the shader storage's header.
  std::vector<uint8_t> header;
  // Without those that have no words or an unknown source.
  std::vector<Line> lines;
  size_t malformed_lines = 0;
};

}  // namespace varnok
