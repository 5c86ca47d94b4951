/*
 * Returns the memory written by a resolve to the guest's CPU. ReadBack reserves a slot for the
 * range, finds a source for the copy and records it; the source is the shared memory itself, or,
 * with a scaled draw resolution, a buffer that a compute shader fills at guest size. The mode then
 * decides whether to wait for this copy, take the one in the other slot, or leave guest memory as
 * it is. The slots trade places after each call that gets through.
 */
#include "qor/graphics/vulkan/processor/resolve_readback.h"

#include <bit>
#include <cstring>

#include "qor/base/bits.h"
#include "qor/graphics/flags/flags.h"
#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/vulkan/processor/shaders.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

constexpr uint32_t kDownscaleTexelsPerGroup = 1024;

struct DownscaleConstants {
  uint32_t scale_x;
  uint32_t scale_y;
  uint32_t texel_size_log2;
  uint32_t length;
  uint32_t source_offset;
  uint32_t half_pixel_offset;
};

// Empty for a format that the downscale shader cannot take.
std::optional<uint32_t> GetTexelSizeLog2(xenos::TextureFormat format) {
  // A 32-bit format has 4 bytes per texel and gives 2, and a 64-bit one gives 3. Sizes that are
  // not a power of two, such as 24 bits, have no such logarithm and are turned away.
  const uint32_t bits = FormatInfo::Get(format)->bits_per_pixel;
  if (bits < 8 || bits > 64 || !std::has_single_bit(bits)) return {};
  return std::countr_zero(bits / 8);
}

}  // namespace

ResolveReadback::ResolveReadback(Services& services, Caches& caches)
    : services_(services), caches_(caches), buffers_(services.submissions) {
  downscale_layout_ = CreatePipelineLayout(
      services.device,
      std::array{services.descriptors.GetSingleTransientDescriptorLayout(
          SingleTransientDescriptorLayout::kStorageBufferPairCompute)},
      std::array{VkPushConstantRange{VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(DownscaleConstants)}});
  if (!downscale_layout_) {
    QOR_GPU_LOG_WARN("Failed to create Vulkan resolve-downscale pipeline layout");
    return;
  }
  downscale_pipeline_ = util::CreateComputePipeline(services.device, downscale_layout_.get(),
                                                    shaders::resolve_downscale_cs);
  if (!downscale_pipeline_) {
    QOR_GPU_LOG_WARN("Failed to create Vulkan resolve-downscale readback pipeline");
  }
}

void ResolveReadback::ReadBack(Mode mode, uint32_t address, uint32_t length,
                               xenos::TextureFormat format) {
  // TranslatePhysical and the copies below rely on the whole range lying in physical memory.
  if (length == 0 || !xenos::IsInPhysicalMemory(address, length)) return;
  ReadbackBuffer& buffer = buffers_.Use(address, length);
  const VkDeviceSize size = GetReadbackBufferSize(length);
  switch (buffer.current().Reserve(services_, size)) {
    case ReadbackSlot::Reservation::kReady:
      break;
    case ReadbackSlot::Reservation::kCreationFailed:
      QOR_GPU_LOG_ERROR("Failed to create a {} MB Vulkan resolve readback buffer", size >> 20);
      return;
    case ReadbackSlot::Reservation::kMappingFailed:
      QOR_GPU_LOG_ERROR("Failed to map a Vulkan resolve readback buffer");
      return;
  }
  const std::optional<Source> source = caches_.textures().IsDrawResolutionScaled()
                                           ? Downscale(address, length, format)
                                           : UseSharedMemory(address);
  // Leaving before the flip keeps the other slot, with its earlier result, in its place for the
  // next call.
  if (!source) return;
  buffer.current().RecordCopy(services_, source->buffer,
                              std::array{VkBufferCopy{source->offset, 0, length}});

  const uint8_t* data = nullptr;
  // The other slot is unwritten on the first call for a range, so there is no earlier result to
  // give, and even the modes that do not wait must do so once.
  if (mode == Mode::kFull || !buffer.other().has_been_written()) {
    if (!services_.submissions.AwaitAllQueueOperationsCompletion()) return;
    data = buffer.current().Read(services_);
  } else if (mode == Mode::kFast) {
    // Looks at what the GPU has finished without waiting for it, so that Read can accept a copy
    // completed since the last look.
    services_.submissions.CheckSubmissionFenceAndDeviceLoss(0);
    data = buffer.other().Read(services_);
  }
  if (data) {
    std::memcpy(caches_.shared_memory().memory().TranslatePhysical<uint8_t>(address), data, length);
  }
  // Reached even when no data was taken, so that the next call finds the copy just recorded in the
  // other slot.
  buffer.Flip();
}

// The guest's physical address serves directly as the offset into the shared memory buffer.
ResolveReadback::Source ResolveReadback::UseSharedMemory(uint32_t address) {
  caches_.shared_memory().Use(VulkanSharedMemory::Usage::kSourceRead);
  return {caches_.shared_memory().buffer(), address};
}

// Checks everything that can fail before it records the first command, so an empty result leaves
// no half-done work in the command buffer.
std::optional<ResolveReadback::Source> ResolveReadback::Downscale(uint32_t address, uint32_t length,
                                                                  xenos::TextureFormat format) {
  VulkanTextureCache& textures = caches_.textures();
  const VulkanDevice::Properties& limits = services_.device.properties();
  const std::optional<uint32_t> texel_size_log2 = GetTexelSizeLog2(format);
  const auto range = textures.GetScaledResolveRange(address, length);
  if (!downscale_pipeline_ || !texel_size_log2 || !range) return {};

  // A storage buffer binding must start at a multiple of the device's alignment, so it begins a
  // little early and the shader is told how much. With an offset of 1000 and an alignment of 256,
  // the lead is 232 and the binding starts at 768.
  const VkDeviceSize lead = range->offset % limits.minStorageBufferOffsetAlignment;
  // A group covers 1024 texels, which is 4096 bytes at 4 bytes per texel; 10000 bytes then take 3
  // groups, the last one partly used.
  const uint32_t groups = DivRoundUp(length, kDownscaleTexelsPerGroup << *texel_size_log2);
  // The buffer is reserved last, so that nothing is allocated for a range that exceeds the
  // device's limits.
  if (lead + range->length > limits.maxStorageBufferRange ||
      groups > limits.maxComputeWorkGroupCount[0] || !ReserveDownscaleBuffer(length)) {
    return {};
  }
  const VkBuffer destination = downscale_buffer_->buffer.get();
  const VkDescriptorBufferInfo buffers[] = {
      {textures.scaled_resolve_buffer(), range->offset - lead, lead + range->length},
      {destination, 0, length}};
  const VkDescriptorSet set = services_.descriptors.WriteTransientStorageBuffers(buffers);
  if (!set) return {};

  textures.UseScaledResolveBufferForRead();
  // The one downscale buffer serves each range in turn, so the copy of an earlier resolve must
  // have read it before the shader overwrites it.
  services_.barriers.PushBufferMemoryBarrier(destination, 0, length, kTransferRead, kComputeWrite);
  // A dispatch is not allowed inside a render pass.
  services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  const DownscaleConstants constants{textures.draw_resolution_scale_x(),
                                     textures.draw_resolution_scale_y(),
                                     *texel_size_log2,
                                     length,
                                     static_cast<uint32_t>(lead),
                                     FLAGS_readback_resolve_half_pixel_offset.Get()};
  DeferredCommandBuffer& commands = services_.commands;
  services_.bound.BindExternalComputePipeline(downscale_pipeline_.get());
  commands.CmdVkPushConstants(downscale_layout_.get(), VK_SHADER_STAGE_COMPUTE_BIT, 0,
                              sizeof(constants), &constants);
  commands.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_COMPUTE, downscale_layout_.get(), 0, 1,
                                   &set);
  commands.CmdVkDispatch(groups, 1, 1);
  // Left pending here: RecordCopy submits it ahead of the copy that reads this buffer.
  services_.barriers.PushBufferMemoryBarrier(destination, 0, length, kComputeWrite, kTransferRead);
  return Source{destination, 0};
}

bool ResolveReadback::ReserveDownscaleBuffer(uint32_t length) {
  const VkDeviceSize size = GetReadbackBufferSize(length);
  if (size <= downscale_buffer_size_) return true;
  auto larger = util::CreateDedicatedAllocationBuffer(
      services_.device, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
      util::MemoryPurpose::kDeviceLocal);
  if (!larger) {
    QOR_GPU_LOG_ERROR("Failed to create a {} MB Vulkan resolve downscale buffer", size >> 20);
    return false;
  }
  // An earlier dispatch or copy may still use the smaller buffer, so it is retired rather than
  // destroyed. Its contents need not be carried over, since each downscale writes the buffer
  // afresh.
  services_.submissions.Retire(std::exchange(downscale_buffer_, std::move(larger)));
  downscale_buffer_size_ = size;
  return true;
}

}  // namespace qor::graphics::vulkan
