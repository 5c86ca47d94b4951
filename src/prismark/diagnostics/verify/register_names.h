#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace prismark::observer {

struct RegisterNameRow {
  uint32_t index;
  std::string name;
};

// One row for each guest GPU register that has a name: those that the register file names, the
// constant registers among them. Made on first use and kept for the process's life. Any thread.
std::span<const RegisterNameRow> RegisterNameRows();

// "RB_SURFACE_INFO(2000)", or only the number for a register without a name. Any thread.
std::string RegisterName(uint32_t index);

}  // namespace prismark::observer
