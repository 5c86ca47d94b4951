// The text files that are made from a guest program's symbols.
#pragma once

#include <cstdint>
#include <string>

#include "sample/tools/wrap_elf/elf_file.h"

namespace sample {

// The recompiler's configuration. The roles of symbols follow from the names that
// sample/toolchain gives them.
std::string RecompilerConfig(const ElfFile& elf, uint32_t code_begin, uint32_t code_end,
                             uint32_t units);

// A header for host code with the address `guest::kName` of each global symbol `Name`.
std::string SymbolHeader(const ElfFile& elf);

}  // namespace sample
