#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "varnok/files/shaders/shader_list.h"

namespace varnok {

// The game's executable as it lies in guest memory.
struct LoadedImage {
  uint32_t address = 0;
  std::span<const uint8_t> bytes;
};

struct FoundShader {
  const ShaderList::Line* line;
  // Patched, and of the line's hash.
  std::vector<uint8_t> ucode;
};

// Those of the listed shaders that the game's files hold: the executable's first, then archive by
// archive in the order of their names. Each archive is loaded once, up to three at a time.
std::vector<FoundShader> FindShaders(const ShaderList& list, const LoadedImage& image,
                                     const std::filesystem::path& game_dir);

}  // namespace varnok
