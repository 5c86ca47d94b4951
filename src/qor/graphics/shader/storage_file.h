// The file of guest shaders that a title has used. The plug-in appends to it while it draws, and
// the program writes it whole from the game's files.
//
// A header, then records of a hash, a type and word count, and the microcode in the guest's byte
// order. All other numbers are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "qor/graphics/guest/xenos.h"

namespace qor::graphics::shader_storage_file {

// The magic and the version 0x19122020.
inline constexpr std::array<uint8_t, 8> kHeader{'Y', 'U', 'S', 'H', 0x20, 0x20, 0x12, 0x19};

// Where the file lies, together with those of the pipelines.
std::filesystem::path GetFolder(const std::filesystem::path& cache_root);
std::string GetFileName(uint32_t title_id);

// The key of a shader everywhere, from its bytes as they lie in guest memory.
uint64_t HashUcode(std::span<const uint8_t> ucode);

struct Record {
  xenos::ShaderType type = {};
  uint64_t hash = 0;
  // Whole words in the guest's byte order.
  std::span<const uint8_t> ucode;
};

struct Contents {
  // Those before the first that is cut short or fails its hash. They point into the file's bytes.
  std::vector<Record> records;
  // Up to the end of the last of them.
  uint64_t intact_size = kHeader.size();
};

bool HasCurrentHeader(std::span<const uint8_t> file);
// Passes over the header, whatever it holds.
Contents Parse(std::span<const uint8_t> file);
std::vector<uint8_t> Serialize(const Record& record);

}  // namespace qor::graphics::shader_storage_file
