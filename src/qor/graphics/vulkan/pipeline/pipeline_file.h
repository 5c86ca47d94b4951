// The file of pipeline descriptions that a title has used: a header, then records of a hash and a
// description, all little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qor/graphics/vulkan/pipeline/description.h"

namespace qor::graphics::vulkan::pipeline_file {

#pragma pack(push, 1)
struct PipelineStoredDescription {
  uint64_t description_hash = 0;
  PipelineDescription description;
};
#pragma pack(pop)
static_assert(sizeof(PipelineStoredDescription) == 66);

// Each render-target path has a file of its own.
std::string GetFileName(uint32_t title_id, bool interlock);
std::vector<uint8_t> MakeHeader(bool interlock);

struct Contents {
  // Those before the first record that fails its hash.
  std::vector<PipelineDescription> descriptions;
  // That record and the whole ones after it.
  size_t corrupted_count = 0;
  // Up to the end of the last description; 0 without any.
  uint64_t intact_size = 0;
};

// Nothing for a file with another header.
Contents Parse(std::span<const uint8_t> bytes, bool interlock);

}  // namespace qor::graphics::vulkan::pipeline_file
