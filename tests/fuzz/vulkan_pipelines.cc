// The plug-in's file of pipeline descriptions, for both render-target paths, and the checks that
// a stored description passes before the plug-in creates a pipeline from it. A record carries a
// hash of its description that the fuzzer cannot forge, so the input is also taken as bare
// descriptions to which the entry adds their hashes.
#include <cstring>
#include <vector>

#include "qor/graphics/vulkan/pipeline/pipeline_file.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace qor::graphics::vulkan;

std::vector<uint8_t> FileOfDescriptions(std::span<const uint8_t> input, bool interlock) {
  std::vector<uint8_t> file = pipeline_file::MakeHeader(interlock);
  pipeline_file::PipelineStoredDescription record;
  constexpr size_t kSize = sizeof(record.description);
  for (size_t at = 0; at + kSize <= input.size(); at += kSize) {
    std::memcpy(&record.description, input.data() + at, kSize);
    record.description_hash = record.description.GetHash();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    file.insert(file.end(), bytes, bytes + sizeof(record));
  }
  return file;
}

// A device that has every feature, so that only the description itself can fail the checks.
VulkanDevice::Properties EveryFeature() {
  VulkanDevice::Properties properties;
  VkPhysicalDeviceFeatures& features = properties;
  auto* flags = reinterpret_cast<VkBool32*>(&features);
  std::fill(flags, flags + sizeof(features) / sizeof(VkBool32), VK_TRUE);
  return properties;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const VulkanDevice::Properties kDevice = EveryFeature();
  const auto input = fuzz::Bytes(data, size);
  for (const bool interlock : {false, true}) {
    const pipeline_file::Contents stored = pipeline_file::Parse(input, interlock);
    fuzz::Require(stored.intact_size <= size);

    const std::vector<uint8_t> file = FileOfDescriptions(input, interlock);
    const pipeline_file::Contents contents = pipeline_file::Parse(file, interlock);
    fuzz::Require(contents.corrupted_count == 0 && contents.intact_size <= file.size());
    const PipelineHost host{.device = kDevice,
                            .guest_vertex_stages = VK_SHADER_STAGE_VERTEX_BIT |
                                                   VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT,
                            .interlock = interlock,
                            .msaa_2x_attachments_supported = true,
                            .msaa_2x_no_attachments_supported = true};
    for (const PipelineDescription& description : contents.descriptions) {
      ArePipelineRequirementsMet(host, description);
    }
  }
  return 0;
}
