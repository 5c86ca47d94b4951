/*
 * Reads a big-endian 32-bit PowerPC ELF file into its entry point, the contents of its loaded
 * sections and its defined symbols in order of address. One reader is passed through the steps,
 * and ParseElf looks at its state at the end, giving up the whole result if a read has failed.
 */
#include "sample/tools/wrap_elf/elf_file.h"

#include <elf.h>

#include <algorithm>
#include <cstddef>

#include "qor/base/binary_reader.h"

namespace sample {
namespace {

std::vector<Elf32_Shdr> ReadSectionHeaders(qor::BinaryReader& reader) {
  std::vector<Elf32_Shdr> headers(reader.At<uint16_t>(offsetof(Elf32_Ehdr, e_shnum)));
  reader.Seek(reader.At<uint32_t>(offsetof(Elf32_Ehdr, e_shoff)));
  for (Elf32_Shdr& header : headers) {
    // Braced initialisers run from left to right, so the reads follow the order of the struct's
    // fields.
    header = {reader.U32(), reader.U32(), reader.U32(), reader.U32(), reader.U32(),
              reader.U32(), reader.U32(), reader.U32(), reader.U32(), reader.U32()};
  }
  return headers;
}

void ReadSymbols(qor::BinaryReader& reader, const Elf32_Shdr& table, const Elf32_Shdr& names,
                 std::vector<ElfFile::Symbol>& symbols) {
  for (uint64_t offset = 0; offset < table.sh_size && reader.ok(); offset += sizeof(Elf32_Sym)) {
    // Reading a name moves the reader away, so each symbol is sought afresh. The 64-bit offset
    // keeps the sum from wrapping.
    reader.Seek(table.sh_offset + offset);
    const Elf32_Sym symbol{reader.U32(), reader.U32(), reader.U32(),
                           reader.U8(),  reader.U8(),  reader.U16()};
    if (symbol.st_shndx == SHN_UNDEF) continue;
    reader.Seek(uint64_t{names.sh_offset} + symbol.st_name);
    symbols.push_back({reader.CString(), symbol.st_value, symbol.st_size,
                       ELF32_ST_TYPE(symbol.st_info) == STT_FUNC,
                       ELF32_ST_BIND(symbol.st_info) != STB_LOCAL});
  }
}

}  // namespace

// The first match wins, which after ParseElf's sort is the one with the lowest address.
std::optional<uint32_t> ElfFile::AddressOf(std::string_view name) const {
  const auto found = std::ranges::find(symbols, name, &Symbol::name);
  return found == symbols.end() ? std::nullopt : std::optional(found->address);
}

std::optional<ElfFile> ParseElf(std::span<const uint8_t> bytes) {
  qor::BinaryReader reader(bytes, std::endian::big);
  if (reader.Text(SELFMAG) != ELFMAG ||
      reader.At<uint16_t>(offsetof(Elf32_Ehdr, e_machine)) != EM_PPC) {
    return std::nullopt;
  }
  ElfFile elf;
  elf.entry_point = reader.At<uint32_t>(offsetof(Elf32_Ehdr, e_entry));
  const std::vector<Elf32_Shdr> headers = ReadSectionHeaders(reader);
  for (const Elf32_Shdr& header : headers) {
    // A symbol table's link is the index of the section with its names, so it is checked before
    // use.
    if (header.sh_type == SHT_SYMTAB && header.sh_link < headers.size()) {
      ReadSymbols(reader, header, headers[header.sh_link], elf.symbols);
    } else if ((header.sh_flags & SHF_ALLOC) && header.sh_type != SHT_NOBITS &&
               header.sh_size > 0) {
      // Sections without bytes in the file, such as .bss, are left out.
      elf.sections.push_back({header.sh_addr, reader.BytesAt(header.sh_offset, header.sh_size)});
    }
  }
  if (!reader.ok()) return std::nullopt;
  // Symbols that share an address keep the order of the file.
  std::ranges::stable_sort(elf.symbols, {}, &ElfFile::Symbol::address);
  return elf;
}

}  // namespace sample
