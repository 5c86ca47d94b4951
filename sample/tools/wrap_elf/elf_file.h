#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sample {

// A linked 32-bit PowerPC program. It refers to the bytes that it was parsed from.
struct ElfFile {
  struct Section {
    uint32_t address;
    std::span<const uint8_t> bytes;
  };

  struct Symbol {
    std::string_view name;
    uint32_t address;
    uint32_t size;
    bool is_function;
    bool is_global;
  };

  uint32_t entry_point = 0;
  // Those that are loaded and have contents.
  std::vector<Section> sections;
  // The defined ones, ascending by address.
  std::vector<Symbol> symbols;

  std::optional<uint32_t> AddressOf(std::string_view name) const;
};

std::optional<ElfFile> ParseElf(std::span<const uint8_t> bytes);

}  // namespace sample
