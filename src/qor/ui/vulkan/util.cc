/*
 * Creates buffers, images and pipelines, and moves data between the CPU and the GPU. Buffers and
 * images take the same path: create the object, ask what memory it needs, let `Allocate` pick a
 * type and allocate, then bind at offset 0. The memory type and size recorded on the way later
 * tell the flush and invalidate functions whether they have work and where the allocation ends.
 * `ReadImage32` joins most of these pieces: a readback buffer, barriers around a copy, a blocking
 * submission and an invalidation before the CPU reads.
 */
#include "qor/ui/vulkan/util.h"

#include <bit>
#include <cstring>

#include "qor/base/bits.h"
#include "qor/ui/vulkan/command_slot.h"

namespace qor::ui::vulkan::util {
namespace {

// Fills the memory part of `out`. The size is the one that Vulkan requires, which can exceed what
// the caller asked for. At most one of `image` and `buffer` may be set. On failure the type and
// size are already written, so callers drop the whole object.
bool Allocate(const VulkanDevice& device, const VkMemoryRequirements& requirements,
              MemoryPurpose purpose, VkImage image, VkBuffer buffer, DedicatedAllocation& out) {
  out.memory_type = ChooseMemoryType(device.memory_types(), requirements.memoryTypeBits, purpose);
  out.memory_size = requirements.size;
  if (out.memory_type == kNoMemoryType) return false;
  out.memory = AllocateMemory(device, requirements.size, out.memory_type, image, buffer);
  return static_cast<bool>(out.memory);
}

// Empty when the range needs no flush or invalidation.
std::optional<VkMappedMemoryRange> NonCoherentRange(const VulkanDevice& device,
                                                    const DedicatedAllocation& allocation,
                                                    VkDeviceSize offset, VkDeviceSize size) {
  // `host_coherent` has one bit for each memory type, and the shift brings this allocation's bit
  // down to bit 0.
  if (size == 0 || (device.memory_types().host_coherent >> allocation.memory_type & 1)) return {};
  const VkDeviceSize atom = device.properties().nonCoherentAtomSize;
  // Vulkan wants such ranges in whole atoms, or reaching the end of the memory. With atoms of 64
  // bytes, offset 100 and size 50 become 64 to 192. If the allocation has just 160 bytes, the end
  // is cut to 160. `VK_WHOLE_SIZE` is handled apart because adding an offset to it would overflow.
  const VkDeviceSize begin = offset / atom * atom;
  const VkDeviceSize end = size == VK_WHOLE_SIZE
                               ? allocation.memory_size
                               : std::min(AlignUp(offset + size, atom), allocation.memory_size);
  return VkMappedMemoryRange{.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE,
                             .memory = allocation.memory.get(),
                             .offset = begin,
                             .size = end - begin};
}

}  // namespace

// `usable` holds the types that meet the purpose's demands, `preferred` those that suit it best.
// For instance, let types 1 to 3 be allowed, 1 and 2 host-visible and 2 cached: an upload gets
// type 1, a readback type 2.
uint32_t ChooseMemoryType(const VulkanDevice::MemoryTypes& types, uint32_t allowed_types,
                          MemoryPurpose purpose) {
  uint32_t usable = 0;
  uint32_t preferred = 0;
  switch (purpose) {
    case MemoryPurpose::kDeviceLocal:
      usable = allowed_types;
      preferred = types.device_local;
      break;
    case MemoryPurpose::kUpload:
      // Uploads are written by the CPU and not read back, so they gain nothing from cached memory.
      // Readbacks prefer it because CPU reads from uncached memory are slow.
      usable = allowed_types & types.host_visible;
      preferred = ~types.host_cached;
      break;
    case MemoryPurpose::kDeviceLocalUpload:
      // Both properties are demanded here, so a GPU without such memory yields `kNoMemoryType`,
      // and the caller needs another way to upload.
      usable = allowed_types & types.host_visible & types.device_local;
      preferred = ~types.host_cached;
      break;
    case MemoryPurpose::kReadback:
      usable = allowed_types & types.host_visible;
      preferred = types.host_cached;
      break;
  }
  // A preference narrows the choice only if something remains. Of the remaining types the lowest
  // index wins, as Vulkan lists the faster of otherwise equal types first.
  if (usable & preferred) usable &= preferred;
  return usable ? static_cast<uint32_t>(std::countr_zero(usable)) : kNoMemoryType;
}

Unique<VkDeviceMemory> AllocateMemory(const VulkanDevice& device, VkDeviceSize size,
                                      uint32_t memory_type, VkImage image, VkBuffer buffer) {
  const VkMemoryDedicatedAllocateInfo dedicated{
      .sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO, .image = image, .buffer = buffer};
  // The dedicated structure is chained in only when the device has the extension and there is an
  // object to dedicate the memory to. Otherwise this is a plain allocation.
  const bool is_dedicated = (image || buffer) && device.extensions().KHR_dedicated_allocation;
  const VkMemoryAllocateInfo info{
      .sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO,
      .pNext = is_dedicated ? &dedicated : nullptr,
      .allocationSize = size,
      .memoryTypeIndex = memory_type,
  };
  VkDeviceMemory memory;
  const VkResult result =
      device.functions().vkAllocateMemory(device.device(), &info, nullptr, &memory);
  return {device, result == VK_SUCCESS ? memory : VK_NULL_HANDLE};
}

std::optional<DedicatedBuffer> CreateDedicatedAllocationBuffer(const VulkanDevice& device,
                                                               VkDeviceSize size,
                                                               VkBufferUsageFlags usage,
                                                               MemoryPurpose purpose,
                                                               bool* mapping_failed) {
  const DeviceFunctions& vk = device.functions();
  // Cleared at the start, so that after a failure true means that the memory was there but could
  // not be mapped, and false means that an earlier step failed.
  if (mapping_failed != nullptr) *mapping_failed = false;
  DedicatedBuffer out;
  out.buffer = Create(
      device, VkBufferCreateInfo{
                  .sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO, .size = size, .usage = usage});
  if (!out.buffer) return {};
  VkMemoryRequirements requirements;
  vk.vkGetBufferMemoryRequirements(device.device(), out.buffer.get(), &requirements);
  if (!Allocate(device, requirements, purpose, VK_NULL_HANDLE, out.buffer.get(), out) ||
      vk.vkBindBufferMemory(device.device(), out.buffer.get(), out.memory.get(), 0) != VK_SUCCESS) {
    return {};
  }
  // Device-local buffers keep their `mapping` unset, even if their memory type happens to be
  // host-visible. The others stay mapped for as long as the memory lives; freeing it ends the
  // mapping, so there is no unmap call.
  if (purpose != MemoryPurpose::kDeviceLocal) {
    void* mapping;
    if (vk.vkMapMemory(device.device(), out.memory.get(), 0, VK_WHOLE_SIZE, 0, &mapping) !=
        VK_SUCCESS) {
      if (mapping_failed != nullptr) *mapping_failed = true;
      return {};
    }
    out.mapping = static_cast<uint8_t*>(mapping);
  }
  return out;
}

// Works like its counterpart for buffers but does not map the memory, whatever the purpose. The
// usage flags in `info` influence which memory types Vulkan allows.
std::optional<DedicatedImage> CreateDedicatedAllocationImage(const VulkanDevice& device,
                                                             const VkImageCreateInfo& info,
                                                             MemoryPurpose purpose) {
  const DeviceFunctions& vk = device.functions();
  DedicatedImage out;
  out.image = Create(device, info);
  if (!out.image) return {};
  VkMemoryRequirements requirements;
  vk.vkGetImageMemoryRequirements(device.device(), out.image.get(), &requirements);
  if (!Allocate(device, requirements, purpose, out.image.get(), VK_NULL_HANDLE, out) ||
      vk.vkBindImageMemory(device.device(), out.image.get(), out.memory.get(), 0) != VK_SUCCESS) {
    return {};
  }
  return out;
}

// Call it after the CPU has written and before the submission that reads the data.
void FlushMappedMemoryRange(const VulkanDevice& device, const DedicatedAllocation& allocation,
                            VkDeviceSize offset, VkDeviceSize size) {
  if (const auto range = NonCoherentRange(device, allocation, offset, size)) {
    device.functions().vkFlushMappedMemoryRanges(device.device(), 1, &*range);
  }
}

// Call it once the GPU has finished and before the CPU reads. As the range grows to whole atoms,
// CPU writes next to it that have not been flushed can be lost.
void InvalidateMappedMemoryRange(const VulkanDevice& device, const DedicatedAllocation& allocation,
                                 VkDeviceSize offset, VkDeviceSize size) {
  if (const auto range = NonCoherentRange(device, allocation, offset, size)) {
    device.functions().vkInvalidateMappedMemoryRanges(device.device(), 1, &*range);
  }
}

// Vulkan takes the code size in bytes, not in words: 100 words give 400.
Unique<VkShaderModule> CreateShaderModule(const VulkanDevice& device,
                                          std::span<const uint32_t> spirv) {
  return Create(device,
                VkShaderModuleCreateInfo{.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO,
                                         .codeSize = spirv.size_bytes(),
                                         .pCode = spirv.data()});
}

Unique<VkPipeline> CreateComputePipeline(const VulkanDevice& device, VkPipelineLayout layout,
                                         std::span<const uint32_t> spirv,
                                         const VkSpecializationInfo* specialization) {
  // The module may be destroyed as soon as the pipeline exists, so it lasts just for this call. To
  // make several pipelines from one shader, create the module once and use the other overload.
  const Unique<VkShaderModule> module = CreateShaderModule(device, spirv);
  if (!module) return {};
  return CreateComputePipeline(device, layout, module.get(), specialization);
}

Unique<VkPipeline> CreateComputePipeline(const VulkanDevice& device, VkPipelineLayout layout,
                                         VkShaderModule module,
                                         const VkSpecializationInfo* specialization) {
  // The shader's entry point must be called `main`. A null `specialization` leaves its constants
  // at their defaults.
  const VkComputePipelineCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO,
      .stage = {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                .stage = VK_SHADER_STAGE_COMPUTE_BIT,
                .module = module,
                .pName = "main",
                .pSpecializationInfo = specialization},
      .layout = layout,
  };
  VkPipeline pipeline;
  const VkResult result = device.functions().vkCreateComputePipelines(
      device.device(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
  return {device, result == VK_SUCCESS ? pipeline : VK_NULL_HANDLE};
}

// Fields left out are zero, which means optimal tiling, use by one queue family at a time and an
// undefined initial layout. The first use therefore needs a transition, which may discard the
// contents.
VkImageCreateInfo Image2DInfo(VkFormat format, VkExtent2D extent, VkImageUsageFlags usage) {
  return {
      .sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
      .imageType = VK_IMAGE_TYPE_2D,
      .format = format,
      .extent = {extent.width, extent.height, 1},
      .mipLevels = 1,
      .arrayLayers = 1,
      .samples = VK_SAMPLE_COUNT_1_BIT,
      .usage = usage,
  };
}

Unique<VkImageView> CreateImageView2D(const VulkanDevice& device, VkImage image, VkFormat format,
                                      VkComponentMapping components) {
  return Create(device, VkImageViewCreateInfo{.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                                              .image = image,
                                              .viewType = VK_IMAGE_VIEW_TYPE_2D,
                                              .format = format,
                                              .components = components,
                                              .subresourceRange = WholeImage()});
}

// A row length and image height of 0, as left here, mean that the rows lie in the buffer without
// padding. It covers the colour aspect of mip level 0 and layer 0.
VkBufferImageCopy WholeImageCopy(VkExtent2D extent) {
  return {.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
          .imageExtent = {extent.width, extent.height, 1}};
}

// Makes the writes of `before` visible to `after` and changes the layout between them. An
// undefined layout in `before` allows the contents to be discarded. Ignoring the queue families
// means that no ownership is transferred, so both uses have to be on one family.
void RecordImageBarrier(const VulkanDevice& device, VkCommandBuffer commands, VkImage image,
                        const ImageUse& before, const ImageUse& after, VkImageAspectFlags aspects) {
  const VkImageMemoryBarrier barrier{
      .sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
      .srcAccessMask = before.access,
      .dstAccessMask = after.access,
      .oldLayout = before.layout,
      .newLayout = after.layout,
      .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
      .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
      .image = image,
      .subresourceRange = WholeImage(aspects),
  };
  device.functions().vkCmdPipelineBarrier(commands, before.stages, after.stages, 0, 0, nullptr, 0,
                                          nullptr, 1, &barrier);
}

// Blocks until the GPU is done. `record` runs before this returns, so it may capture the caller's
// locals by reference.
bool SubmitAndWait(const VulkanDevice& device, const std::function<void(VkCommandBuffer)>& record) {
  CommandSlot slot(device);
  if (!slot.Begin()) return false;
  record(slot.commands());
  // Waiting for completion does not by itself make GPU writes visible to the CPU; this barrier
  // after the recorded commands does. Non-coherent memory still needs an invalidation by the
  // caller.
  const VkMemoryBarrier to_host{.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER,
                                .srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT,
                                .dstAccessMask = VK_ACCESS_HOST_READ_BIT};
  device.functions().vkCmdPipelineBarrier(slot.commands(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                                          VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &to_host, 0, nullptr, 0,
                                          nullptr);
  return slot.Submit() && slot.Wait();
}

// Works for formats of 4 bytes a texel, on an image created with transfer-source usage. `use`
// tells how the image is used now, and the image is returned to that use after the copy. The
// result is in rows without padding, and is empty on failure.
std::vector<uint32_t> ReadImage32(const VulkanDevice& device, VkImage image, VkExtent2D extent,
                                  const ImageUse& use) {
  // The product is formed in `size_t`, so that large extents do not wrap around in 32 bits.
  std::vector<uint32_t> texels(size_t{extent.width} * extent.height);
  const size_t size = texels.size() * sizeof(uint32_t);
  const auto readback = CreateDedicatedAllocationBuffer(
      device, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT, MemoryPurpose::kReadback);
  const auto copy = [&](VkCommandBuffer commands) {
    const VkBufferImageCopy region = WholeImageCopy(extent);
    RecordImageBarrier(device, commands, image, use, kTransferSource);
    device.functions().vkCmdCopyImageToBuffer(commands, image, kTransferSource.layout,
                                              readback->buffer.get(), 1, &region);
    RecordImageBarrier(device, commands, image, kTransferSource, use);
  };
  // `copy` dereferences `readback`, so the test for an empty one must come first.
  if (!readback || !SubmitAndWait(device, copy)) return {};
  InvalidateMappedMemoryRange(device, *readback);
  std::memcpy(texels.data(), readback->mapping, size);
  return texels;
}

// Covers work that other threads have submitted to queue 0 as well. The acquired queue is a
// temporary that lives to the end of the full expression, and thus until the wait is over.
void WaitForGraphicsQueue(const VulkanDevice& device) {
  device.functions().vkQueueWaitIdle(
      device.AcquireQueue(device.queue_family_graphics_compute(), 0).queue);
}

}  // namespace qor::ui::vulkan::util
