/*
 * Builds two texts in memory from a parsed program's symbols: the recompiler's TOML configuration
 * and a C++ header of address constants. `RecompilerConfig` picks symbols by prefix or exact name,
 * and joins the pieces that the helpers return in the order that TOML needs. `SymbolHeader` goes
 * by a symbol's binding and first letter instead. Nothing is written to disk here, and the same
 * symbols give the same text, which lets the caller compare it with an existing file.
 */
#include "sample/tools/wrap_elf/symbol_files.h"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace sample {
namespace {

constexpr std::string_view kImportPrefix = "__imp__";
constexpr std::string_view kDeviceAccessPrefix = "__device_access_";
// Kept without the leading "__" of their symbols, since these are also the keys that are written
// out.
constexpr std::string_view kMillicodeRoutines[] = {"savegprlr_14", "restgprlr_14", "savefpr_14",
                                                   "restfpr_14",   "savevmx_14",   "savevmx_64",
                                                   "restvmx_14",   "restvmx_64"};

// A function with several entry points is cut at each; the pieces run into each other.
std::string FunctionList(const ElfFile& elf) {
  // Keyed by address, so the list comes out ascending, and of several symbols at one address the
  // first is kept.
  std::map<uint32_t, const ElfFile::Symbol*> functions;
  for (const ElfFile::Symbol& symbol : elf.symbols) {
    if (symbol.is_function && symbol.size > 0) functions.emplace(symbol.address, &symbol);
  }
  std::string text = "functions = [\n";
  for (const auto& [address, symbol] : functions) {
    const auto next = functions.upper_bound(address);
    // A function at 0x82001000 of size 0x40 with another entry at 0x82001010 is listed with size
    // 0x10, and the second entry has its own line. The last function has no successor and keeps
    // its size.
    const uint32_t room = next == functions.end() ? symbol->size : next->first - address;
    text += fmt::format("  [0x{:08X}, 0x{:X}],  # {}\n", address, std::min(symbol->size, room),
                        symbol->name);
  }
  return text + "]\n";
}

std::string DeviceAccessList(const ElfFile& elf) {
  std::string text = "device_accesses = [\n";
  for (const ElfFile::Symbol& symbol : elf.symbols) {
    if (symbol.name.starts_with(kDeviceAccessPrefix)) {
      text += fmt::format("  0x{:08X},\n", symbol.address);
    }
  }
  return text + "]\n";
}

std::string AddressLine(std::string_view key, std::optional<uint32_t> address) {
  // A symbol that the program lacks leaves no line at all, rather than a key with a zero address.
  return address ? fmt::format("{} = 0x{:08X}\n", key, *address) : "";
}

}  // namespace

std::string RecompilerConfig(const ElfFile& elf, uint32_t code_begin, uint32_t code_end,
                             uint32_t units) {
  // The second number of `code` is a length, not an end.
  std::string text = fmt::format("units = {}\ncode = [0x{:08X}, 0x{:X}]\n", units, code_begin,
                                 code_end - code_begin);
  // Top-level keys must come before the first table header: in TOML, a key after `[imports]` would
  // belong to that table.
  text += AddressLine("setjmp", elf.AddressOf("setjmp"));
  text += AddressLine("longjmp", elf.AddressOf("longjmp"));
  text += FunctionList(elf) + DeviceAccessList(elf);
  text += "\n[imports]\n";
  for (const ElfFile::Symbol& symbol : elf.symbols) {
    // The prefix is cut off, so the key is the bare name of the import.
    if (symbol.name.starts_with(kImportPrefix)) {
      text += AddressLine(symbol.name.substr(kImportPrefix.size()), symbol.address);
    }
  }
  text += "\n[millicode]\n";
  for (const std::string_view name : kMillicodeRoutines) {
    // The key `savegprlr_14` gets the address of the symbol `__savegprlr_14`.
    text += AddressLine(name, elf.AddressOf(fmt::format("__{}", name)));
  }
  return text;
}

std::string SymbolHeader(const ElfFile& elf) {
  std::string text = "#pragma once\n\n#include <cstdint>\n\nnamespace guest {\n\n";
  for (const ElfFile::Symbol& symbol : elf.symbols) {
    // The test for an empty name must precede `front()`, which is undefined on one. A global
    // `Name` becomes `kName`; names that begin with a lower-case letter or an underscore are left
    // out.
    if (symbol.is_global && !symbol.name.empty() && std::isupper(symbol.name.front())) {
      text +=
          fmt::format("inline constexpr uint32_t k{} = 0x{:08X};\n", symbol.name, symbol.address);
    }
  }
  return text + "\n}  // namespace guest\n";
}

}  // namespace sample
