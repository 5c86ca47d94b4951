// Memory, pipeline and barrier chores that every user of a `VulkanDevice` has. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "qor/ui/vulkan/device.h"
#include "qor/ui/vulkan/unique.h"

namespace qor::ui::vulkan::util {

enum class MemoryPurpose {
  kDeviceLocal,
  kUpload,
  kReadback,
  // Device memory that the host writes directly, which not every device has.
  kDeviceLocalUpload,
};

inline constexpr uint32_t kNoMemoryType = UINT32_MAX;

// The lowest of the allowed types that suits the purpose best, or `kNoMemoryType`.
uint32_t ChooseMemoryType(const VulkanDevice::MemoryTypes& types, uint32_t allowed_types,
                          MemoryPurpose purpose);

// Empty on failure. Given an image or a buffer, the memory is dedicated to it where that is
// possible.
Unique<VkDeviceMemory> AllocateMemory(const VulkanDevice& device, VkDeviceSize size,
                                      uint32_t memory_type, VkImage image = VK_NULL_HANDLE,
                                      VkBuffer buffer = VK_NULL_HANDLE);

struct DedicatedAllocation {
  Unique<VkDeviceMemory> memory;
  uint32_t memory_type = kNoMemoryType;
  VkDeviceSize memory_size = 0;
};

struct DedicatedBuffer : DedicatedAllocation {
  Unique<VkBuffer> buffer;
  // Upload and readback buffers stay mapped for their life; null for a device-local one.
  uint8_t* mapping = nullptr;
};

struct DedicatedImage : DedicatedAllocation {
  Unique<VkImage> image;
};

// A buffer or image bound to an allocation of its own. A failure leaves nothing behind; for a
// buffer that is to be mapped, `mapping_failed` tells whether it was the mapping that failed.
std::optional<DedicatedBuffer> CreateDedicatedAllocationBuffer(const VulkanDevice& device,
                                                               VkDeviceSize size,
                                                               VkBufferUsageFlags usage,
                                                               MemoryPurpose purpose,
                                                               bool* mapping_failed = nullptr);
std::optional<DedicatedImage> CreateDedicatedAllocationImage(
    const VulkanDevice& device, const VkImageCreateInfo& info,
    MemoryPurpose purpose = MemoryPurpose::kDeviceLocal);

// Make the host's writes visible to the device, and the device's to the host, where the memory is
// not coherent. The range is widened to whole atoms.
void FlushMappedMemoryRange(const VulkanDevice& device, const DedicatedAllocation& allocation,
                            VkDeviceSize offset = 0, VkDeviceSize size = VK_WHOLE_SIZE);
void InvalidateMappedMemoryRange(const VulkanDevice& device, const DedicatedAllocation& allocation,
                                 VkDeviceSize offset = 0, VkDeviceSize size = VK_WHOLE_SIZE);

Unique<VkShaderModule> CreateShaderModule(const VulkanDevice& device,
                                          std::span<const uint32_t> spirv);
// From the module's entry point "main". Empty on failure.
Unique<VkPipeline> CreateComputePipeline(const VulkanDevice& device, VkPipelineLayout layout,
                                         VkShaderModule module,
                                         const VkSpecializationInfo* specialization = nullptr);
// The same from SPIR-V, through a module that lives as long as the call.
Unique<VkPipeline> CreateComputePipeline(const VulkanDevice& device, VkPipelineLayout layout,
                                         std::span<const uint32_t> spirv,
                                         const VkSpecializationInfo* specialization = nullptr);

constexpr VkImageSubresourceRange WholeImage(
    VkImageAspectFlags aspects = VK_IMAGE_ASPECT_COLOR_BIT) {
  return {aspects, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
}

// One level, one layer, one sample, optimal tiling.
VkImageCreateInfo Image2DInfo(VkFormat format, VkExtent2D extent, VkImageUsageFlags usage);
Unique<VkImageView> CreateImageView2D(const VulkanDevice& device, VkImage image, VkFormat format,
                                      VkComponentMapping components = {});
// The first level and layer of a colour image against tightly packed bytes at a buffer's start.
VkBufferImageCopy WholeImageCopy(VkExtent2D extent);

// One side of an image barrier. The default is an image whose contents do not matter yet.
struct ImageUse {
  VkPipelineStageFlags stages = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
  VkAccessFlags access = 0;
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
};
inline constexpr ImageUse kSampledByFragments{VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                                              VK_ACCESS_SHADER_READ_BIT,
                                              VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
inline constexpr ImageUse kTransferSource{VK_PIPELINE_STAGE_TRANSFER_BIT,
                                          VK_ACCESS_TRANSFER_READ_BIT,
                                          VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL};
inline constexpr ImageUse kTransferDestination{VK_PIPELINE_STAGE_TRANSFER_BIT,
                                               VK_ACCESS_TRANSFER_WRITE_BIT,
                                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL};

void RecordImageBarrier(const VulkanDevice& device, VkCommandBuffer commands, VkImage image,
                        const ImageUse& before, const ImageUse& after,
                        VkImageAspectFlags aspects = VK_IMAGE_ASPECT_COLOR_BIT);

// Runs what `record` records on the graphics queue and waits until the host can read its results.
bool SubmitAndWait(const VulkanDevice& device, const std::function<void(VkCommandBuffer)>& record);

// The texels of a colour image of four bytes a texel, which is left in the use it was found in.
// Empty on failure.
std::vector<uint32_t> ReadImage32(const VulkanDevice& device, VkImage image, VkExtent2D extent,
                                  const ImageUse& use);

// Waits for everything submitted to the graphics queue so far.
void WaitForGraphicsQueue(const VulkanDevice& device);

}  // namespace qor::ui::vulkan::util
