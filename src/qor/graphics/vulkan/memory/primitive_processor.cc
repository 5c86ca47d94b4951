/*
 * Index data written by the CPU reaches the GPU by two routes. Built-in indexes are written once
 * to an upload buffer, and the next BeginSubmission copies them into device-local memory; the
 * upload buffer goes when that submission has completed. Converted indexes are written straight
 * into slices of a mapped pool, where draws read them, and a handle finds each slice again until
 * EndFrame. The per-frame methods use the pool unchecked, so Initialize has to succeed first.
 */
#include "qor/graphics/vulkan/memory/primitive_processor.h"

#include "qor/cvar/flag.h"
#include "qor/logging/log.h"

QOR_DEFINE_BOOL(vulkan_force_expand_point_sprites_in_vs, false, "GPU/Vulkan",
                "Force Vulkan point sprite expansion in the vertex shader, even when geometry "
                "shaders are available");
QOR_DEFINE_BOOL(vulkan_force_expand_rectangle_lists_in_vs, false, "GPU/Vulkan",
                "Force Vulkan rectangle list expansion in the vertex shader, even when geometry "
                "shaders are available");
QOR_DEFINE_BOOL(vulkan_force_convert_quad_lists_to_triangle_lists, false, "GPU/Vulkan",
                "Force Vulkan quad list conversion to triangle lists in primitive processing, even "
                "when geometry shaders are available");

namespace qor::graphics::vulkan {
namespace {

// Several of the largest conversions.
constexpr size_t kFramePoolPageSize = 0xBFFDC0;

}  // namespace

VulkanPrimitiveProcessor::VulkanPrimitiveProcessor(const RegisterFile& register_file,
                                                   memory::Memory& memory,
                                                   SharedMemory& shared_memory, Services& services)
    : PrimitiveProcessor(register_file, memory, shared_memory), services_(services) {}

bool VulkanPrimitiveProcessor::Initialize() {
  const VulkanDevice::Properties& device = services_.device.properties();
  // A flag can only take work away from geometry shaders: leaving it off does not give them to a
  // device that lacks them.
  const auto in_geometry_shader = [&device](const cvar::Flag<bool>& forced_elsewhere) {
    return device.geometryShader && !forced_elsewhere.Get();
  };
  if (!InitializeCommon(device.fullDrawIndexUint32, /*triangle_fans_supported=*/false,
                        /*line_loops_supported=*/false,
                        in_geometry_shader(FLAGS_vulkan_force_convert_quad_lists_to_triangle_lists),
                        in_geometry_shader(FLAGS_vulkan_force_expand_point_sprites_in_vs),
                        in_geometry_shader(FLAGS_vulkan_force_expand_rectangle_lists_in_vs))) {
    Shutdown();
    return false;
  }
  frame_pool_.emplace(services_.device, VK_BUFFER_USAGE_INDEX_BUFFER_BIT, kFramePoolPageSize);
  return true;
}

// Also runs after a failed Initialize, when some of these are still empty. Nothing here waits for
// the GPU, so work that reads the buffers must have completed.
void VulkanPrimitiveProcessor::Shutdown() {
  frame_buffers_.clear();
  frame_pool_.reset();
  builtin_upload_.reset();
  builtin_.reset();
  ShutdownCommon();
}

bool VulkanPrimitiveProcessor::InitializeBuiltinIndexBuffer(
    size_t size_bytes, const std::function<void(void*)>& fill) {
  builtin_ = util::CreateDedicatedAllocationBuffer(
      services_.device, size_bytes,
      VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
      util::MemoryPurpose::kDeviceLocal);
  if (!builtin_) {
    QOR_GPU_LOG_ERROR(
        "Vulkan primitive processor: Failed to create the built-in index buffer GPU resource with "
        "{} bytes",
        size_bytes);
    return false;
  }
  bool mapping_failed = false;
  builtin_upload_ = util::CreateDedicatedAllocationBuffer(
      services_.device, size_bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, util::MemoryPurpose::kUpload,
      &mapping_failed);
  if (!builtin_upload_) {
    if (mapping_failed) {
      QOR_GPU_LOG_ERROR(
          "Vulkan primitive processor: Failed to map the built-in index buffer upload resource "
          "with {} bytes",
          size_bytes);
    } else {
      QOR_GPU_LOG_ERROR(
          "Vulkan primitive processor: Failed to create the built-in index buffer upload resource "
          "with {} bytes",
          size_bytes);
    }
    // Dropping the unfilled device-local buffer keeps builtin_index_buffer() null after a failure.
    builtin_.reset();
    return false;
  }

  fill(builtin_upload_->mapping);
  util::FlushMappedMemoryRange(services_.device, *builtin_upload_);
  builtin_size_ = size_bytes;
  // As the largest possible number, this also keeps CompletedSubmissionUpdated from freeing the
  // upload buffer before the copy is recorded.
  builtin_upload_submission_ = kNotRecorded;
  return true;
}

void VulkanPrimitiveProcessor::BeginSubmission() {
  if (!builtin_upload_ || builtin_upload_submission_ != kNotRecorded) return;
  // Vulkan does not allow buffer copies inside a render pass.
  services_.barriers.EndRenderPass();
  const VkBufferCopy whole{.size = builtin_size_};
  services_.commands.CmdVkCopyBuffer(builtin_upload_->buffer.get(), builtin_index_buffer(), 1,
                                     &whole);
  services_.barriers.PushBufferMemoryBarrier(builtin_index_buffer(), 0, VK_WHOLE_SIZE,
                                             kTransferWrite, kIndexRead);
  builtin_upload_submission_ = services_.submissions.current_submission();
}

void VulkanPrimitiveProcessor::CompletedSubmissionUpdated() {
  // A copy recorded in submission 7 keeps its source while 6 is the last completed one, and
  // releases it at 7.
  if (services_.submissions.completed_submission() >= builtin_upload_submission_) {
    builtin_upload_.reset();
  }
}

void VulkanPrimitiveProcessor::BeginFrame() {
  frame_pool_->Reclaim(services_.submissions.completed_frame());
}

void VulkanPrimitiveProcessor::EndSubmission() { frame_pool_->FlushWrites(); }

void VulkanPrimitiveProcessor::EndFrame() {
  // Processing results hold handles into frame_buffers_, so the cache and the list are emptied
  // together.
  ClearPerFrameCache();
  frame_buffers_.clear();
}

void* VulkanPrimitiveProcessor::RequestHostConvertedIndexBufferForCurrentFrame(
    xenos::IndexFormat format, uint32_t index_count, bool coalign_for_simd, uint32_t guest_address,
    uint64_t& handle) {
  const size_t index_size = xenos::GetIndexSize(format);
  const auto slice = frame_pool_->Request(
      services_.submissions.current_frame(),
      index_count * index_size + (coalign_for_simd ? kSimdAlignment : 0), index_size);
  if (!slice) return nullptr;
  // Moves the start forward until it has the same remainder as the guest address, by at most
  // kSimdAlignment - 1 bytes, for which the request above leaves room. With an alignment of 16, a
  // guest address ending in 0x4 and a mapping ending in 0xC give (4 - 12) mod 16 = 8, and 0xC + 8
  // ends in 0x4 again.
  const size_t shift =
      coalign_for_simd
          ? (guest_address - reinterpret_cast<uintptr_t>(slice->mapping)) % kSimdAlignment
          : 0;
  handle = frame_buffers_.size();
  frame_buffers_.push_back({slice->buffer, slice->offset + shift});
  return slice->mapping + shift;
}

}  // namespace qor::graphics::vulkan
