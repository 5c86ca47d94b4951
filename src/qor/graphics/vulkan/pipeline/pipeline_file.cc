/*
 * Names, starts and reads the file that stores a title's pipeline descriptions, with separate
 * files for the two render backend paths. Parse keeps the records up to the first bad one.
 */
#include "qor/graphics/vulkan/pipeline/pipeline_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"

namespace qor::graphics::vulkan::pipeline_file {
namespace {

// Part of the header, so a file with another value yields no descriptions.
constexpr uint32_t kVersion = 0x28022620;

}  // namespace

std::string GetFileName(uint32_t title_id, bool interlock) {
  return fmt::format("{:08X}.{}.vk.ypso", title_id, interlock ? "fsi" : "fbo");
}

std::vector<uint8_t> MakeHeader(bool interlock) {
  BinaryWriter writer(std::endian::little);
  writer.Text("YUPS");
  writer.U32(interlock ? 1 : 0);
  writer.U32(kVersion);
  return writer.Take();
}

Contents Parse(std::span<const uint8_t> bytes, bool interlock) {
  Contents contents;
  BinaryReader reader(bytes, std::endian::little);
  const std::vector<uint8_t> header = MakeHeader(interlock);
  if (!std::ranges::equal(reader.Bytes(header.size()), header)) return contents;

  PipelineStoredDescription record;
  // The division ignores an incomplete record at the end.
  for (size_t left = reader.remaining() / sizeof(record); left != 0; --left) {
    std::memcpy(&record, reader.Bytes(sizeof(record)).data(), sizeof(record));
    if (record.description.GetHash() != record.description_hash) {
      // Counts the bad record and all after it: if the third of 5 fails, this is 3.
      contents.corrupted_count = left;
      break;
    }
    contents.descriptions.push_back(record.description);
    contents.intact_size = reader.position();
  }
  return contents;
}

}  // namespace qor::graphics::vulkan::pipeline_file
