#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recompiler/diagnostics.h"

namespace recompiler {

struct AddressRange {
  uint32_t address = 0;
  uint32_t size = 0;

  uint64_t end() const { return uint64_t{address} + size; }
  bool Contains(uint32_t other) const { return other - address < size; }
  bool Contains(const AddressRange& other) const {
    return other.address >= address && other.end() <= end();
  }
};

// What the recompiler is told about an executable; README.md in the parent folder shows the file.
struct Config {
  uint32_t units = 161;
  AddressRange code;
  std::vector<AddressRange> functions;
  // The address of each kernel export's thunk, by the export's name.
  std::map<std::string, uint32_t> imports;
  // The address of each millicode routine's first entry, by that entry's name ("savegprlr_14").
  std::map<std::string, uint32_t> millicode;
  std::optional<uint32_t> set_jump;
  std::optional<uint32_t> long_jump;
  // The loads and stores that may reach the device window.
  std::vector<uint32_t> device_accesses;
};

std::optional<Config> ParseConfig(std::string_view toml_text, Diagnostics& diagnostics);

}  // namespace recompiler
