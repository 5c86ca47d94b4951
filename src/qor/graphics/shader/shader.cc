/*
 * Holds a guest shader's microcode in host byte order, owns its translations by modification key,
 * and dumps either of them to files. The constructor copies or swaps the words, and a translation
 * is created when its key is first requested and reused afterwards. The register and constant
 * queries rest on what the analysis found, so they are meaningful only once it has run. Both kinds
 * of dump go through `WriteDump`.
 */
#include "qor/graphics/shader/shader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "qor/base/byte_order.h"
#include "qor/base/file.h"

namespace qor::graphics {
namespace {

namespace fs = std::filesystem;

// A folder that cannot be made only means that the files in it do not open.
fs::path PrepareDumpFolder(const fs::path& base_path) {
  // An empty base stays empty, which makes the file names relative to the working directory.
  if (base_path.empty()) return {};
  std::error_code error;
  const fs::path folder = fs::absolute(base_path, error);
  if (error) return base_path;
  CreateFolders(folder);
  return folder;
}

void WriteDumpFile(const fs::path& path, const char* mode, std::span<const std::byte> bytes) {
  const filesystem::UniqueFile file = filesystem::OpenFile(path, mode);
  // Empty data still leaves an empty file, because opening it for writing creates it.
  if (file && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file.get());
}

// The stem "a" of a vertex shader gives "a.bin.vert" and, if there is text, "a.vert"; every other
// type gets "frag". The paths are returned even if a file could not be opened.
Shader::DumpPaths WriteDump(const fs::path& base_path, const std::string& stem,
                            xenos::ShaderType type, std::span<const std::byte> binary,
                            const std::string* text) {
  const fs::path folder = PrepareDumpFolder(base_path);
  const char* suffix = type == xenos::ShaderType::kVertex ? "vert" : "frag";
  Shader::DumpPaths paths;
  paths.first = folder / fmt::format("{}.bin.{}", stem, suffix);
  WriteDumpFile(paths.first, "wb", binary);
  if (text) {
    paths.second = folder / fmt::format("{}.{}", stem, suffix);
    WriteDumpFile(paths.second, "w", std::as_bytes(std::span(*text)));
  }
  return paths;
}

}  // namespace

std::span<const uint32_t> Shader::Translation::translated_words() const {
  // Bytes after the last full word are left out: 10 bytes give 2 words. The span points into the
  // vector and lasts only while that is unchanged.
  return {reinterpret_cast<const uint32_t*>(translated_binary_.data()),
          translated_binary_.size() / sizeof(uint32_t)};
}

std::string Shader::Translation::GetTranslatedBinaryString() const {
  return {translated_binary_.begin(), translated_binary_.end()};
}

Shader::DumpPaths Shader::Translation::Dump(const fs::path& base_path,
                                            const char* path_prefix) const {
  // Writes nothing and returns two empty paths.
  if (!is_valid_) return {};
  const std::string stem = fmt::format("shader_{:016X}_{:016X}.{}", shader_.ucode_data_hash(),
                                       modification_, path_prefix);
  return WriteDump(base_path, stem, shader_.type(), std::as_bytes(std::span(translated_binary_)),
                   host_text_.empty() ? nullptr : &host_text_);
}

// Counts the constants read below this one. If 2, 5 and 70 are read, 70 gets place 2: none below
// it in its own word and two in the word before.
uint32_t ConstantRegisterMap::GetPackedFloatConstantIndex(uint32_t index) const {
  // Also keeps the index within the bitmap for the lines below. The first constant read has place
  // 0 as well, so the result alone does not tell whether a constant is read.
  if (!ReadsFloatConstant(index)) return 0;
  const uint64_t lower_bits = (uint64_t{1} << (index % 64)) - 1;
  uint32_t packed = std::popcount(float_bitmap[index / 64] & lower_bits);
  for (uint32_t word = 0; word < index / 64; ++word) packed += std::popcount(float_bitmap[word]);
  return packed;
}

Shader::Shader(xenos::ShaderType type, uint64_t ucode_data_hash, const uint32_t* ucode_words,
               size_t word_count, std::endian source_order)
    : type_(type), ucode_data_(word_count), ucode_data_hash_(ucode_data_hash) {
  if (source_order == std::endian::little) {
    std::copy_n(ucode_words, word_count, ucode_data_.begin());
  } else {
    memory::copy_and_swap_32_unaligned(ucode_data_.data(), ucode_words, word_count);
  }
}

Shader::~Shader() = default;

uint32_t Shader::GetDynamicAddressableRegisterCount(uint32_t program_cntl_num_reg) const {
  if (!uses_register_dynamic_addressing_) return 0;
  // The field is one less than the number of registers: with 4 registers addressed absolutely and
  // a field of 9, the result is 10.
  return std::max(register_count_, program_cntl_num_reg + 1);
}

// With 5 registers and the generated parameters at position 2, the mask 0b11111 becomes 0b11011. A
// position at or beyond the count is ignored, and the full mask is returned.
uint32_t Shader::GetInterpolatorInputMask(reg::SQ_PROGRAM_CNTL program_cntl,
                                          reg::SQ_CONTEXT_MISC context_misc,
                                          uint32_t& param_gen_interpolator) const {
  const uint32_t registers =
      std::max(register_count_, GetDynamicAddressableRegisterCount(program_cntl.ps_num_reg));
  const uint32_t count = std::min(registers, xenos::kMaxInterpolators);
  const uint32_t mask = (1u << count) - 1;
  if (!program_cntl.param_gen || context_misc.param_gen_pos >= count) {
    param_gen_interpolator = kNoParamGenInterpolator;
    return mask;
  }
  param_gen_interpolator = context_misc.param_gen_pos;
  return mask & ~(1u << param_gen_interpolator);
}

Shader::Translation* Shader::GetOrCreateTranslation(uint64_t modification, bool* is_new) {
  // One lookup both finds the entry and reserves a new one, which the next line fills. The map
  // holds pointers, so growing it does not move the translations.
  const auto [entry, inserted] = translations_.try_emplace(modification);
  if (inserted) entry->second = CreateTranslationInstance(modification);
  if (is_new) *is_new = inserted;
  return entry->second.get();
}

Shader::Translation* Shader::GetTranslation(uint64_t modification) const {
  const auto entry = translations_.find(modification);
  return entry == translations_.end() ? nullptr : entry->second.get();
}

// Pointers to the translation dangle afterwards. An unknown key changes nothing.
void Shader::DestroyTranslation(uint64_t modification) { translations_.erase(modification); }

Shader::DumpPaths Shader::DumpUcode(const fs::path& base_path) const {
  // Before the analysis there is no disassembly, so only the words are written.
  return WriteDump(base_path, fmt::format("shader_{:016X}.ucode", ucode_data_hash_), type_,
                   std::as_bytes(std::span(ucode_data_)),
                   is_analyzed_ ? &ucode_disassembly_ : nullptr);
}

// A backend overrides this to supply its own subclass. The new object is neither translated nor
// valid until a translator fills it.
std::unique_ptr<Shader::Translation> Shader::CreateTranslationInstance(uint64_t modification) {
  return std::make_unique<Translation>(*this, modification);
}

}  // namespace qor::graphics
