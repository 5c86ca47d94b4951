// Wraps a cross-compiled guest program as a plain default.xex, and writes the recompiler's
// configuration and a header of addresses from its symbols.

#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "qor/base/bits.h"
#include "qor/base/file.h"
#include "sample/tools/executable/executable_writer.h"
#include "sample/tools/wrap_elf/elf_file.h"
#include "sample/tools/wrap_elf/symbol_files.h"

namespace sample {
namespace {

// Returns 1, the exit code that `main` passes on, so a caller can report and leave in one
// `return`.
int Fail(std::string_view message) {
  fmt::print(stderr, "wrap_elf: error: {}\n", message);
  return 1;
}

// Empty when a section lies outside the bounds.
std::optional<GuestImage> LayOutImage(const ElfFile& elf, uint32_t begin, uint32_t end) {
  // Tested before the subtraction, which would otherwise wrap round to a size of nearly 4 GiB.
  if (end < begin) return std::nullopt;
  GuestImage image{.base = begin, .entry_point = elf.entry_point};
  // The new bytes are zero, so a gap between sections reads as zero in the image.
  image.bytes.resize(end - begin);
  for (const ElfFile::Section& section : elf.sections) {
    // An address below `begin` wraps to a large offset: with `begin` 0x82000000, a section at
    // 0x81FFFFF0 gives 0xFFFFFFF0, beyond the end of the image, so one range test covers both
    // sides.
    const uint32_t offset = section.address - begin;
    if (!qor::RangeFits(offset, section.bytes.size(), image.bytes.size())) return std::nullopt;
    std::ranges::copy(section.bytes, image.bytes.begin() + offset);
  }
  return image;
}

// An unchanged file keeps its time, so that what is built from it is not built again.
bool UpdateTextFile(const std::filesystem::path& path, const std::string& text) {
  // Equal text ends the expression before the write, and still counts as success.
  return qor::ReadTextFile(path) == text || qor::WriteFileAtomic(path, text);
}

int Wrap(const char* elf_path, uint32_t units, const std::filesystem::path& folder) {
  // Must outlive `elf`, whose sections and symbol names point into these bytes.
  const auto bytes = qor::ReadFile(elf_path);
  const std::optional<ElfFile> elf = bytes ? ParseElf(*bytes) : std::nullopt;
  if (!elf) return Fail(fmt::format("cannot read {} as a 32-bit PowerPC program", elf_path));

  // These four are symbols whose addresses are the values wanted; nothing is read from the places
  // they name.
  const auto image_begin = elf->AddressOf("__image_begin");
  const auto image_end = elf->AddressOf("__image_end");
  const auto code_begin = elf->AddressOf("__code_begin");
  const auto code_end = elf->AddressOf("__code_end");
  if (!image_begin || !image_end || !code_begin || !code_end) {
    return Fail("the linker script does not name the bounds of the image and of the code");
  }
  const std::optional<GuestImage> image = LayOutImage(*elf, *image_begin, *image_end);
  if (!image) return Fail("a section lies outside the image");

  // Each step runs once the one before has succeeded, so a failure leaves the later files as they
  // were. The executable is written on every run, the two text files when their text has changed.
  const bool written = qor::CreateFolders(folder) &&
                       qor::WriteFileAtomic(folder / "default.xex", WriteExecutable(*image)) &&
                       UpdateTextFile(folder / "default.toml",
                                      RecompilerConfig(*elf, *code_begin, *code_end, units)) &&
                       UpdateTextFile(folder / "guest_symbols.h", SymbolHeader(*elf));
  return written ? 0 : Fail(fmt::format("cannot write into {}", folder.string()));
}

}  // namespace
}  // namespace sample

int main(int argc, char** argv) {
  // The count includes the program's own name, so 4 means three arguments.
  if (argc != 4) return sample::Fail("usage: wrap_elf PROGRAM UNITS OUTPUT_FOLDER");
  return sample::Wrap(argv[1], std::atoi(argv[2]), argv[3]);
}
