/*
 * Owns the EDRAM buffer with its one descriptor set, and tracks how the buffer is used so that
 * barriers are recorded only where needed. UseEdramBuffer handles a change from one usage to
 * another, while CommitEdramBufferShaderWrites orders writes before later work within the same
 * usage. Callers declare the usage first, record their work, and then call
 * MarkEdramBufferModified, which interprets the mark by the current usage.
 */
#include "qor/graphics/vulkan/render_target/edram_buffer.h"

#include <algorithm>
#include <array>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/vulkan/render_target/creation.h"

namespace qor::graphics::vulkan {

using Status = EdramBufferModificationStatus;

bool EdramBuffer::Initialize(const VulkanDevice& device, uint32_t scale_area,
                             VkDescriptorSetLayout layout) {
  storage_ = util::CreateDedicatedAllocationBuffer(
      device, VkDeviceSize{xenos::kEdramSizeBytes} * scale_area,
      VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
          VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
      util::MemoryPurpose::kDeviceLocal);
  // The order matters, as the descriptor set is written with the handle of the buffer.
  return CheckCreated(storage_, "the EDRAM buffer") && CreateDescriptorSet(device, layout);
}

bool EdramBuffer::CreateDescriptorSet(const VulkanDevice& device, VkDescriptorSetLayout layout) {
  const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1};
  // The pool holds exactly one set. It is never freed by itself, since destroying the pool
  // releases it.
  pool_ = Create(device,
                 VkDescriptorPoolCreateInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                            .maxSets = 1,
                                            .poolSizeCount = 1,
                                            .pPoolSizes = &size});
  if (!CheckCreated(pool_, "the EDRAM buffer storage buffer descriptor pool")) return false;

  const VkDescriptorSetAllocateInfo allocation{
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
      .descriptorPool = pool_.get(),
      .descriptorSetCount = 1,
      .pSetLayouts = &layout};
  const auto& vk = device.functions();
  if (vk.vkAllocateDescriptorSets(device.device(), &allocation, &set_) != VK_SUCCESS) {
    QOR_GPU_LOG_ERROR(
        "VulkanRenderTargetCache: Failed to allocate the EDRAM buffer storage buffer descriptor "
        "set");
    return false;
  }
  const VkDescriptorBufferInfo whole{buffer(), 0, VK_WHOLE_SIZE};
  const VkWriteDescriptorSet write{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                   .dstSet = set_,
                                   .descriptorCount = 1,
                                   .descriptorType = size.type,
                                   .pBufferInfo = &whole};
  vk.vkUpdateDescriptorSets(device.device(), 1, &write, 0, nullptr);
  return true;
}

BufferUse EdramBuffer::GetEdramBufferUsageMasks(EdramBufferUsage usage) {
  // Indexed by the value of EdramBufferUsage, so the entries must keep the order of the
  // enumerators.
  static constexpr std::array kUses{
      BufferUse{VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT},
      BufferUse{VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT},
      BufferUse{VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT},
      kComputeWrite,
      kTransferRead,
      kTransferWrite,
  };
  return kUses[static_cast<size_t>(usage)];
}

void EdramBuffer::UseEdramBuffer(EdramBufferUsage usage) {
  // Staying in one usage adds no barrier, even between writes; those are left to
  // CommitEdramBufferShaderWrites.
  if (usage == usage_) return;
  if (barriers_.PushBufferMemoryBarrier(buffer(), 0, VK_WHOLE_SIZE,
                                        GetEdramBufferUsageMasks(usage_),
                                        GetEdramBufferUsageMasks(usage))) {
    // A pushed barrier already covers the earlier writes, so they need no commit later. If none is
    // pushed, the status is kept.
    status_ = Status::kUnmodified;
  }
  usage_ = usage;
}

void EdramBuffer::MarkEdramBufferModified(Status status) {
  // Taking the maximum keeps an interlock mark from hiding an earlier unordered write. Compute
  // writes ignore the argument and count as unordered, and in the remaining usages a mark has no
  // effect.
  if (usage_ == EdramBufferUsage::kFragmentReadWrite) status_ = std::max(status_, status);
  if (usage_ == EdramBufferUsage::kComputeWrite) status_ = Status::kViaUnordered;
}

bool EdramBuffer::CommitEdramBufferShaderWrites(Status status) {
  // With status_ at kViaFragmentShaderInterlock, a request for kViaUnordered returns false and
  // leaves the status alone, while a request for kViaFragmentShaderInterlock goes on to the
  // barrier.
  if (status_ < status) return false;
  if (usage_ == EdramBufferUsage::kFragmentReadWrite || usage_ == EdramBufferUsage::kComputeWrite) {
    const BufferUse use = GetEdramBufferUsageMasks(usage_);
    // Source and destination masks are the same here, so the check that skips equal uses has to be
    // turned off for the barrier to be recorded.
    barriers_.PushBufferMemoryBarrier(buffer(), 0, VK_WHOLE_SIZE, use, use,
                                      /*skip_if_equal=*/false);
  }
  status_ = Status::kUnmodified;
  return true;
}

}  // namespace qor::graphics::vulkan
