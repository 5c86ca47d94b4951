// The guest's executable, `default.xex`, as the recompiler and the runtime's loader both read it.
// Only the plain kind is understood: an XEX2 header followed by the image as it lies in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qor::ppc {

struct Executable {
  // 0 when the header names none.
  uint32_t title_id = 0;
  uint32_t entry_point = 0;
  uint32_t image_base = 0;
  // All of the image; part of the file's bytes.
  std::span<const uint8_t> image;
  // Equals PPCImageInfo::executable_hash for the file that a translation was made from.
  uint64_t file_hash = 0;
};

// Empty, with the reason in `error`, for a file that is damaged, cut, compressed or encrypted.
std::optional<Executable> ParseExecutable(std::span<const uint8_t> file, std::string& error);

}  // namespace qor::ppc
