/*
 * Keeps the two ramps in texel buffers and replaces one of them at a time. Initialize first tries
 * a buffer that the CPU can write directly, with a slot for each frame in flight; failing that, it
 * makes a single device copy and a slotted upload buffer. From then on, whether upload_ is set
 * decides how many views exist, where Upload writes and whether it records a copy. Views are
 * created last, since they refer to the buffer that was chosen.
 */
#include "qor/graphics/vulkan/present/gamma_ramp_buffer.h"

#include <cstring>

#include "qor/graphics/vulkan/services/messages.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

struct RampLayout {
  const char* name;
  VkFormat format;
  VkDeviceSize offset;
  VkDeviceSize size;
};

// Indexed by the pwl flag. The table takes 1024 bytes at offset 0 and the PWL ramp 1536 bytes at
// offset 1024, so a slot is 2560 bytes. These are multiples of 256, the largest texel buffer
// alignment that Vulkan lets a device require.
constexpr RampLayout kRamps[] = {
    {"256-entry table", VK_FORMAT_A2B10G10R10_UNORM_PACK32, 0, 256 * sizeof(uint32_t)},
    {"PWL", VK_FORMAT_R16G16_UINT, 256 * sizeof(uint32_t), 128 * 3 * sizeof(uint32_t)},
};
constexpr VkDeviceSize kSlotSize = kRamps[1].offset + kRamps[1].size;
constexpr uint32_t kSlotCount = Submissions::kMaxFramesInFlight;

constexpr BufferUse kShaderRead{
    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
    VK_ACCESS_SHADER_READ_BIT};

}  // namespace

bool GammaRampBuffer::Initialize() {
  return (CreateHostVisibleBuffer() || CreateStagedBuffers()) && CreateViews();
}

// Fails without a message, because the staged buffers are tried next.
bool GammaRampBuffer::CreateHostVisibleBuffer() {
  buffer_ = util::CreateDedicatedAllocationBuffer(services_.device, kSlotCount * kSlotSize,
                                                  VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT,
                                                  util::MemoryPurpose::kDeviceLocalUpload);
  return buffer_.has_value();
}

bool GammaRampBuffer::CreateStagedBuffers() {
  buffer_ = util::CreateDedicatedAllocationBuffer(
      services_.device, kSlotSize,
      VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
      util::MemoryPurpose::kDeviceLocal);
  if (!buffer_) return Fail("Failed to create the gamma ramp buffer");
  bool mapping_failed = false;
  upload_ = util::CreateDedicatedAllocationBuffer(services_.device, kSlotCount * kSlotSize,
                                                  VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                                  util::MemoryPurpose::kUpload, &mapping_failed);
  if (upload_) return true;
  return Fail(mapping_failed ? "Failed to map the gamma ramp upload buffer"
                             : "Failed to create the gamma ramp upload buffer");
}

bool GammaRampBuffer::CreateViews() {
  // The order of creation has to match current_view_index: slot 2 with pwl set is view 2 * 2 + 1 =
  // 5.
  for (uint32_t copy = 0; copy < (upload_ ? 1 : kSlotCount); ++copy) {
    for (const RampLayout& ramp : kRamps) {
      views_.push_back(
          Create(services_.device,
                 VkBufferViewCreateInfo{.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO,
                                        .buffer = buffer_->buffer.get(),
                                        .format = ramp.format,
                                        .offset = copy * kSlotSize + ramp.offset,
                                        .range = ramp.size}));
      if (views_.back()) continue;
      QOR_GPU_LOG_ERROR("Failed to create a {} gamma ramp buffer view", ramp.name);
      return false;
    }
  }
  return true;
}

void GammaRampBuffer::Upload(bool pwl, const uint32_t* words) {
  const RampLayout& layout = kRamps[pwl];
  // Taking the slots in turn leaves alone every one that a frame in flight reads.
  ramps_[pwl] = {.slot = (ramps_[pwl].slot + 1) % kSlotCount, .is_current = true};
  // For the PWL ramp in slot 1 this is 2560 + 1024 = 3584.
  const VkDeviceSize offset = ramps_[pwl].slot * kSlotSize + layout.offset;
  const util::DedicatedBuffer& mapped = upload_ ? *upload_ : *buffer_;
  std::memcpy(mapped.mapping + offset, words, layout.size);
  util::FlushMappedMemoryRange(services_.device, mapped, offset, layout.size);
  // Here the shaders read the written memory itself. Submitting the commands makes flushed host
  // writes visible to the device, so no barrier is needed.
  if (!upload_) return;

  Barriers& barriers = services_.barriers;
  const VkBuffer buffer = buffer_->buffer.get();
  // Earlier frames may still be reading the single device copy, so the transfer has to wait for
  // their shader reads.
  barriers.PushBufferMemoryBarrier(buffer, layout.offset, layout.size, kShaderRead, kTransferWrite);
  // A buffer copy is not allowed inside a render pass.
  barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  // The source is in the current slot, but the destination has no slots: PWL data at 3584 goes to
  // 1024.
  const VkBufferCopy region{offset, layout.offset, layout.size};
  services_.commands.CmdVkCopyBuffer(upload_->buffer.get(), buffer, 1, &region);
  // Only queued here; it takes effect with the next submission of barriers, which must precede the
  // shaders' reads.
  barriers.PushBufferMemoryBarrier(buffer, layout.offset, layout.size, kTransferWrite, kShaderRead);
}

}  // namespace qor::graphics::vulkan
