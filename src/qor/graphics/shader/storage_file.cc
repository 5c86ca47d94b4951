/*
 * Turns shader records into bytes and back. Serialize makes one record without the file header;
 * Parse walks a whole file and ends at the first record that fails. Serialize writes the hash it
 * is given, so one not made with HashUcode ends the parse there.
 */
#include "qor/graphics/shader/storage_file.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"
#include "qor/graphics/guest/words.h"

namespace qor::graphics::shader_storage_file {
namespace {

// The count fills the low 31 bits and the type the top one: type 1 with 3 words is 0x80000003.
struct SizeAndType {
  uint32_t word_count : 31;
  xenos::ShaderType type : 1;
};

}  // namespace

std::filesystem::path GetFolder(const std::filesystem::path& cache_root) {
  return cache_root / "shaders" / "shareable";
}

std::string GetFileName(uint32_t title_id) { return fmt::format("{:08X}.ysh", title_id); }

uint64_t HashUcode(std::span<const uint8_t> ucode) {
  return XXH3_64bits(ucode.data(), ucode.size());
}

bool HasCurrentHeader(std::span<const uint8_t> file) {
  return file.size() >= kHeader.size() && std::ranges::equal(file.first(kHeader.size()), kHeader);
}

Contents Parse(std::span<const uint8_t> file) {
  Contents contents;
  BinaryReader reader(file, std::endian::little);
  reader.Skip(kHeader.size());
  while (true) {
    const uint64_t hash = reader.U64();
    const auto head = FromWord<SizeAndType>(reader.U32());
    const std::span<const uint8_t> ucode = reader.Bytes(head.word_count * sizeof(uint32_t));
    // The loop's only exit, taken at a plain end of file too.
    if (!reader.ok() || HashUcode(ucode) != hash) return contents;
    contents.records.push_back({head.type, hash, ucode});
    // After a first record of 3 words this is 8 + 8 + 4 + 12 = 32.
    contents.intact_size = reader.position();
  }
}

std::vector<uint8_t> Serialize(const Record& record) {
  // Needs whole words: leftover bytes would be written but not counted.
  const auto word_count = static_cast<uint32_t>(record.ucode.size() / sizeof(uint32_t));
  BinaryWriter writer(std::endian::little);
  writer.U64(record.hash);
  writer.U32(ToWord(SizeAndType{word_count, record.type}));
  writer.Bytes(record.ucode);
  return writer.Take();
}

}  // namespace qor::graphics::shader_storage_file
