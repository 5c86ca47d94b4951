#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qor/graphics/memory/shared_memory.h"
#include "qor/graphics/vulkan/memory/sparse_buffer.h"
#include "qor/graphics/vulkan/services/services.h"
#include "qor/ui/vulkan/upload_buffer_pool.h"

namespace qor::graphics::vulkan {

// Guest physical memory, mirrored in one buffer on the device. Whoever reads or writes the buffer
// calls Use, and then SubmitBarriers, before recording the work.
// Command processor's thread only.
class VulkanSharedMemory final : public SharedMemory {
 public:
  enum class Usage {
    // Indexes, vertices, texture loads and copies out of guest memory.
    kSourceRead,
    // Draws whose shaders export to memory.
    kDrawReadWrite,
    kComputeWrite,
    kUploadTarget,
  };

  VulkanSharedMemory(Services& services, memory::Memory& memory);

  bool Initialize();
  void Shutdown();

  void CompletedSubmissionUpdated();
  void EndSubmission();

  // Queues the barrier that the next use needs, if any. `written_range` is what that use writes.
  void Use(Usage usage, Range written_range = {});
  BufferUse GetUsageMasks(Usage usage) const;

  VkBuffer buffer() const { return buffer_; }

 protected:
  bool AllocateSparseHostGpuMemoryRange(uint32_t first_granule, uint32_t granule_count) override;
  bool UploadRanges(std::span<const PageRun> runs) override;

 private:
  bool CreateSparseBuffer();
  bool CreateFullBuffer();
  bool StageRun(PageRun run);
  void RecordStagedCopies();

  Services& services_;

  // `buffer_` is the sparse one or the full one.
  std::optional<SparseBuffer> sparse_;
  Unique<VkDeviceMemory> full_memory_;
  Unique<VkBuffer> full_;
  VkBuffer buffer_ = VK_NULL_HANDLE;

  Usage last_usage_ = Usage::kUploadTarget;
  Range last_written_range_;

  std::optional<ui::vulkan::VulkanUploadBufferPool> upload_pool_;
  // The copies out of one upload buffer that are not recorded yet.
  VkBuffer staged_source_ = VK_NULL_HANDLE;
  std::vector<VkBufferCopy> staged_copies_;
};

}  // namespace qor::graphics::vulkan
