/*
 * Copies guest memory into one device buffer by way of upload slices, and orders the GPU's uses of
 * that buffer. The buffer is sparse, backed granule by granule, or else fully allocated at the
 * start. An upload splits page runs into slices, marks each piece valid, fills it, and batches the
 * copies by source buffer. Use remembers just the latest usage and written range, so its calls
 * have to follow the order in which the work is recorded.
 */
#include "qor/graphics/vulkan/memory/shared_memory.h"

#include <algorithm>
#include <cstring>

#include "qor/base/bits.h"
#include "qor/cvar/flag.h"
#include "qor/graphics/vulkan/services/messages.h"

QOR_DEFINE_BOOL(vulkan_sparse_shared_memory, true, "GPU/Vulkan",
                "Use sparse shared memory on Vulkan",
                {.lifecycle = qor::cvar::Lifecycle::kRequiresRestart});

namespace qor::graphics::vulkan {
namespace {

constexpr VkBufferUsageFlags kBufferUsage =
    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
constexpr uint32_t kBufferMegabytes = SharedMemory::kBufferSize >> 20;
// Coarser granules would save nothing.
constexpr uint32_t kMaxGranuleLog2 = 28;

}  // namespace

VulkanSharedMemory::VulkanSharedMemory(Services& services, memory::Memory& memory)
    : SharedMemory(memory), services_(services) {}

bool VulkanSharedMemory::Initialize() {
  InitializeCommon();
  // Whatever rules out the sparse buffer, the flag included, leads to an attempt at the full one.
  if (!CreateSparseBuffer() && !CreateFullBuffer()) {
    Shutdown();
    return false;
  }
  // The first uploads need no barrier.
  last_usage_ = Usage::kUploadTarget;
  last_written_range_ = {};
  upload_pool_.emplace(
      services_.device, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
      AlignUp(ui::GraphicsUploadBufferPool::kDefaultPageSize, size_t{1} << page_size_log2()));
  return true;
}

bool VulkanSharedMemory::CreateSparseBuffer() {
  if (!FLAGS_vulkan_sparse_shared_memory.Get() ||
      !services_.device.properties().sparseResidencyBuffer) {
    return false;
  }
  std::optional<SparseBuffer> sparse = SparseBuffer::Create(services_, kBufferSize, kBufferUsage);
  if (!sparse) {
    QOR_GPU_LOG_ERROR("Shared memory: Failed to create the {} MB Vulkan sparse buffer",
                      kBufferMegabytes);
    return false;
  }
  if (!sparse->has_memory_type()) {
    return Fail(
        "Shared memory: Failed to get a device-local Vulkan memory type for the sparse buffer");
  }
  if (sparse->alignment_log2() > kMaxGranuleLog2) return false;
  // Done after the last check that can fail, so that the base class is not set up for sparse
  // memory when the full buffer is used. An alignment of 64 KB gives max(16, 22) = 22, hence
  // granules of 4 MB.
  InitializeSparseHostGpuMemory(std::max(sparse->alignment_log2(), SparseBuffer::kMinGranuleLog2));
  buffer_ = sparse->buffer();
  sparse_ = std::move(sparse);
  return true;
}

bool VulkanSharedMemory::CreateFullBuffer() {
  QOR_GPU_LOG_INFO(
      "Vulkan sparse binding is not used for shared memory emulation - video memory usage may "
      "increase significantly because a full {} MB buffer will be created",
      kBufferMegabytes);
  const VulkanDevice& device = services_.device;
  full_ = Create(device, VkBufferCreateInfo{.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
                                            .size = kBufferSize,
                                            .usage = kBufferUsage});
  // From here on, a failure leaves what was created in the members, and Initialize releases it
  // through Shutdown.
  if (!full_) {
    QOR_GPU_LOG_ERROR("Shared memory: Failed to create the {} MB Vulkan buffer", kBufferMegabytes);
    return false;
  }
  buffer_ = full_.get();
  VkMemoryRequirements requirements;
  device.functions().vkGetBufferMemoryRequirements(device.device(), buffer_, &requirements);
  const uint32_t memory_type = ChooseDeviceLocalMemoryType(device, requirements);
  if (memory_type == util::kNoMemoryType) {
    return Fail("Shared memory: Failed to get a device-local Vulkan memory type for the buffer");
  }
  full_memory_ =
      util::AllocateMemory(device, requirements.size, memory_type, VK_NULL_HANDLE, buffer_);
  if (!full_memory_) {
    QOR_GPU_LOG_ERROR("Shared memory: Failed to allocate {} MB of memory for the Vulkan buffer",
                      kBufferMegabytes);
    return false;
  }
  return device.functions().vkBindBufferMemory(device.device(), buffer_, full_memory_.get(), 0) ==
             VK_SUCCESS ||
         Fail("Shared memory: Failed to bind memory to the Vulkan buffer");
}

void VulkanSharedMemory::Shutdown() {
  upload_pool_.reset();
  buffer_ = VK_NULL_HANDLE;
  full_.reset();
  full_memory_.reset();
  sparse_.reset();
  ShutdownCommon();
}

void VulkanSharedMemory::CompletedSubmissionUpdated() {
  upload_pool_->Reclaim(services_.submissions.completed_submission());
}

void VulkanSharedMemory::EndSubmission() { upload_pool_->FlushWrites(); }

BufferUse VulkanSharedMemory::GetUsageMasks(Usage usage) const {
  // Vertex input is there for index fetches. Vertices are read by shaders, hence no vertex
  // attribute access below.
  const VkPipelineStageFlags draw_stages =
      services_.guest_shader_pipeline_stages | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT;
  switch (usage) {
    case Usage::kSourceRead:
      return {draw_stages | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
              VK_ACCESS_INDEX_READ_BIT | VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_TRANSFER_READ_BIT};
    case Usage::kDrawReadWrite:
      return {draw_stages,
              VK_ACCESS_INDEX_READ_BIT | VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT};
    case Usage::kComputeWrite:
      return {VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
              VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT};
    case Usage::kUploadTarget:
      break;
  }
  return kTransferWrite;
}

// A change of usage puts a barrier on the whole buffer, a repeated usage only on the range written
// last, and a repeat after a use that wrote nothing needs none. Equal masks must not be skipped:
// two uploads in a row have the same masks, and their writes still have to be ordered.
void VulkanSharedMemory::Use(Usage usage, Range written_range) {
  const auto push_barrier = [&](VkDeviceSize offset, VkDeviceSize size) {
    services_.barriers.PushBufferMemoryBarrier(buffer_, offset, size, GetUsageMasks(last_usage_),
                                               GetUsageMasks(usage), /*skip_if_equal=*/false);
  };
  if (usage != last_usage_) {
    push_barrier(0, VK_WHOLE_SIZE);
  } else if (last_written_range_.second != 0) {
    push_barrier(last_written_range_.first, last_written_range_.second);
  }
  last_usage_ = usage;
  // A range reaching past the end is cut to fit, and one starting there becomes empty. Comparing
  // with the remaining size avoids adding start and length, which could overflow 32 bits.
  const uint32_t start = std::min(written_range.first, kBufferSize);
  last_written_range_ = {start, std::min(written_range.second, kBufferSize - start)};
}

bool VulkanSharedMemory::AllocateSparseHostGpuMemoryRange(uint32_t first_granule,
                                                          uint32_t granule_count) {
  // Vulkan has no empty allocations, so a count of zero succeeds at once. The source read stages
  // cover draws, compute and transfers, so none of these runs ahead of the bind.
  return granule_count == 0 ||
         sparse_->Back(VkDeviceSize{first_granule} << sparse_granule_log2(),
                       VkDeviceSize{granule_count} << sparse_granule_log2(),
                       GetUsageMasks(Usage::kSourceRead).stages) ||
         Fail("Shared memory: Failed to allocate sparse buffer memory");
}

bool VulkanSharedMemory::UploadRanges(std::span<const PageRun> runs) {
  if (runs.empty()) return true;
  const uint32_t start = runs.front().first_page << page_size_log2();
  // One range spans all the runs, gaps included, which relies on their ascending order. With 4 KB
  // pages, runs over pages 2 to 3 and page 8 give a start of 0x2000 and a length of 0x9000 -
  // 0x2000 = 0x7000.
  Use(Usage::kUploadTarget, {start, (runs.back().end_page() << page_size_log2()) - start});
  services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  const bool staged_all = std::ranges::all_of(runs, [this](PageRun run) { return StageRun(run); });
  // Needed after a failure too: the pieces staged so far are already marked valid, so their copies
  // must still be made.
  RecordStagedCopies();
  return staged_all;
}

bool VulkanSharedMemory::StageRun(PageRun run) {
  const uint32_t end = run.end_page() << page_size_log2();
  // A slice can be smaller than the request, so one run may take several. The loop ends only when
  // the address meets the end exactly.
  for (uint32_t address = run.first_page << page_size_log2(); address != end;) {
    const auto slice = upload_pool_->RequestPartial(services_.submissions.current_submission(),
                                                    end - address, size_t{1} << page_size_log2());
    if (!slice) return Fail("Shared memory: Failed to get a Vulkan upload buffer");
    const auto size = static_cast<uint32_t>(slice->size);
    // Comes before the copy because marking afterwards could overwrite an invalidation that
    // arrives while the bytes are being read, and stale data would then count as current.
    MakeRangeValid(address, size, /*written_by_gpu=*/false);
    std::memcpy(slice->mapping, memory().TranslatePhysical<const uint8_t>(address), size);
    // A copy command has a single source, so a slice in another buffer closes the batch. Otherwise
    // successive runs share one.
    if (slice->buffer != staged_source_) RecordStagedCopies();
    staged_source_ = slice->buffer;
    staged_copies_.push_back({.srcOffset = slice->offset, .dstOffset = address, .size = size});
    address += size;
  }
  return true;
}

void VulkanSharedMemory::RecordStagedCopies() {
  if (staged_copies_.empty()) return;
  services_.commands.CmdVkCopyBuffer(staged_source_, buffer_, staged_copies_.size(),
                                     staged_copies_.data());
  staged_copies_.clear();
}

}  // namespace qor::graphics::vulkan
