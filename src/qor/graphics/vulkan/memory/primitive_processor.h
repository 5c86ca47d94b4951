#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qor/graphics/primitive/primitive_processor.h"
#include "qor/graphics/vulkan/services/services.h"
#include "qor/ui/vulkan/upload_buffer_pool.h"

namespace qor::graphics::vulkan {

// Holds the index buffers that are not the guest's: the built-in one, and those converted for the
// current frame. Command processor's thread only.
class VulkanPrimitiveProcessor final : public PrimitiveProcessor {
 public:
  struct IndexBuffer {
    VkBuffer buffer;
    VkDeviceSize offset;
  };

  VulkanPrimitiveProcessor(const RegisterFile& register_file, memory::Memory& memory,
                           SharedMemory& shared_memory, Services& services);

  bool Initialize();
  void Shutdown();

  void CompletedSubmissionUpdated();
  void BeginSubmission();
  void BeginFrame();
  void EndSubmission();
  void EndFrame();
  // The GPU must be idle.
  void ClearCache() { frame_pool_->ClearCache(); }

  // Null when no primitive type needs one.
  VkBuffer builtin_index_buffer() const {
    return builtin_ ? builtin_->buffer.get() : VK_NULL_HANDLE;
  }
  // `handle` is from a processing result of the current frame.
  IndexBuffer GetConvertedIndexBuffer(uint64_t handle) const { return frame_buffers_[handle]; }

 protected:
  bool InitializeBuiltinIndexBuffer(size_t size_bytes,
                                    const std::function<void(void*)>& fill) override;
  void* RequestHostConvertedIndexBufferForCurrentFrame(xenos::IndexFormat format,
                                                       uint32_t index_count, bool coalign_for_simd,
                                                       uint32_t guest_address,
                                                       uint64_t& handle) override;

 private:
  static constexpr uint64_t kNotRecorded = UINT64_MAX;

  Services& services_;

  VkDeviceSize builtin_size_ = 0;
  std::optional<util::DedicatedBuffer> builtin_;
  // Lives until the submission that copies it has completed.
  std::optional<util::DedicatedBuffer> builtin_upload_;
  uint64_t builtin_upload_submission_ = kNotRecorded;

  std::optional<ui::vulkan::VulkanUploadBufferPool> frame_pool_;
  std::vector<IndexBuffer> frame_buffers_;
};

}  // namespace qor::graphics::vulkan
