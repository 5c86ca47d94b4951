/*
 * Creates a buffer with no memory behind it, then backs ranges on request, each with an allocation
 * of its own that is kept as long as the object. Create also settles the memory type and alignment
 * that later binds depend on. Callers check has_memory_type before calling Back, and keep track of
 * which ranges are backed, since nothing here does.
 */
#include "qor/graphics/vulkan/memory/sparse_buffer.h"

#include <algorithm>
#include <bit>

namespace qor::graphics::vulkan {

std::optional<SparseBuffer> SparseBuffer::Create(Services& services, VkDeviceSize size,
                                                 VkBufferUsageFlags usage) {
  const VulkanDevice& device = services.device;
  SparseBuffer sparse(services);
  sparse.buffer_ =
      ui::vulkan::Create(device, VkBufferCreateInfo{.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
                                                    .flags = VK_BUFFER_CREATE_SPARSE_BINDING_BIT |
                                                             VK_BUFFER_CREATE_SPARSE_RESIDENCY_BIT,
                                                    .size = size,
                                                    .usage = usage});
  if (!sparse.buffer_) return std::nullopt;
  VkMemoryRequirements requirements;
  device.functions().vkGetBufferMemoryRequirements(device.device(), sparse.buffer(), &requirements);
  sparse.memory_type_ = ChooseDeviceLocalMemoryType(device, requirements);
  // Alignments are powers of two, so the bit width less one is the logarithm: 65536 has a width of
  // 17, which gives 16. The floor of 1 keeps a zero from giving -1.
  sparse.alignment_log2_ = std::bit_width(std::max<VkDeviceSize>(requirements.alignment, 1)) - 1;
  return sparse;
}

bool SparseBuffer::Back(VkDeviceSize offset, VkDeviceSize size,
                        VkPipelineStageFlags waiting_stages) {
  Unique<VkDeviceMemory> memory = util::AllocateMemory(services_->device, size, memory_type_);
  if (!memory) return false;
  const VkSparseMemoryBind bind{.resourceOffset = offset, .size = size, .memory = memory.get()};
  services_->submissions.SparseBindBuffer(buffer(), {&bind, 1}, waiting_stages);
  memory_.push_back(std::move(memory));
  return true;
}

uint32_t ChooseDeviceLocalMemoryType(const VulkanDevice& device,
                                     const VkMemoryRequirements& requirements) {
  const VulkanDevice::MemoryTypes& types = device.memory_types();
  return util::ChooseMemoryType(types, requirements.memoryTypeBits & types.device_local,
                                util::MemoryPurpose::kDeviceLocal);
}

}  // namespace qor::graphics::vulkan
