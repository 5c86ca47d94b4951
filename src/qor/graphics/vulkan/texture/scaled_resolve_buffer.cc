/*
 * Provides a storage buffer as large as guest memory times the scale's area, and tracks its
 * backing and barriers. A sparse buffer is preferred, with pages backed on demand; otherwise the
 * whole size is allocated at once. A caller converts a guest range with GetRange, has it backed,
 * and announces each use before recording it. The last written range is the state that decides
 * which barrier the next use needs.
 */
#include "qor/graphics/vulkan/texture/scaled_resolve_buffer.h"

#include <algorithm>
#include <bit>

#include "qor/base/bits.h"
#include "qor/graphics/vulkan/services/messages.h"

namespace qor::graphics::vulkan {
namespace {

// Caps the bitmap at 1024 pages, by making pages larger for a larger buffer.
constexpr uint32_t kMaxPageCountLog2 = 10;

BufferUse GetScaledResolveUsageMasks(bool written) {
  BufferUse use{VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT};
  if (written) use.access |= VK_ACCESS_SHADER_WRITE_BIT;
  return use;
}

}  // namespace

ScaledResolveBuffer::ScaledResolveBuffer(Services& services, uint32_t scale_area)
    : services_(services),
      scale_area_(scale_area),
      size_(VkDeviceSize{xenos::kPhysicalMemorySize} * scale_area) {}

bool ScaledResolveBuffer::InitializeScaledResolveBuffer() {
  if (CreateSparseBuffer()) return true;
  full_ = util::CreateDedicatedAllocationBuffer(services_.device, size_,
                                                VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                                util::MemoryPurpose::kDeviceLocal);
  if (!full_) {
    QOR_GPU_LOG_ERROR(
        "VulkanTextureCache: Failed to create a scaled resolve buffer with {} MB address space",
        size_ >> 20);
    return false;
  }
  buffer_ = full_->buffer.get();
  return true;
}

bool ScaledResolveBuffer::CreateSparseBuffer() {
  if (!services_.device.properties().sparseResidencyBuffer) return false;
  auto sparse = SparseBuffer::Create(services_, size_, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
  if (!sparse || !sparse->has_memory_type()) return false;
  // The exponent of the size rounded up to a power of two. For 4.5 GB it is 33, so pages are 2^23
  // bytes and 1024 in number, unless the granule or the alignment asks for larger ones.
  const uint32_t size_log2 = std::bit_width(size_ - 1);
  page_size_log2_ =
      std::min(size_log2, std::max({SparseBuffer::kMinGranuleLog2, sparse->alignment_log2(),
                                    size_log2 - kMaxPageCountLog2}));
  backed_pages_ = PageBitmap(1u << (size_log2 - page_size_log2_));
  buffer_ = sparse->buffer();
  sparse_ = std::move(sparse);
  return true;
}

std::optional<ScaledResolveBuffer::Range> ScaledResolveBuffer::GetRange(
    uint32_t start, uint32_t length, uint32_t length_alignment_log2) const {
  // An empty range is a valid result, unlike nullopt.
  if (length == 0) return Range();
  // With an area of 9 and an alignment exponent of 8, a length of 100 becomes 900 and then 1024.
  const Range range{
      VkDeviceSize{start} * scale_area_,
      AlignUp(VkDeviceSize{length} * scale_area_, VkDeviceSize{1} << length_alignment_log2)};
  if (!RangeFits(range.offset, range.length, size_)) return std::nullopt;
  return range;
}

bool ScaledResolveBuffer::EnsureScaledResolveBufferAllocated(Range range) {
  if (range.length == 0 || !sparse_) return true;
  const auto first = static_cast<uint32_t>(range.offset >> page_size_log2_);
  // The last byte decides, so a range that ends on a page boundary does not take in the next page.
  const auto last = static_cast<uint32_t>((range.offset + range.length - 1) >> page_size_log2_);
  bool backed = true;
  // After one failure the remaining runs are not tried and stay clear, so a later call asks for
  // them again. Runs backed before it stay marked.
  backed_pages_.ForEachClearRun({first, last - first + 1}, [&](PageRun run) {
    backed = backed &&
             sparse_->Back(VkDeviceSize{run.first_page} << page_size_log2_,
                           VkDeviceSize{run.page_count} << page_size_log2_,
                           VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT);
    backed_pages_.Assign(run, backed);
  });
  return backed ||
         Fail("VulkanTextureCache: Failed to allocate sparse memory for the scaled resolve buffer");
}

void ScaledResolveBuffer::UseForWrite(Range range) {
  // After reads, any part may have been read, so the whole buffer changes to writing. Between
  // writes, only the previous range has to be waited for.
  if (!written_) {
    PushBarrier({0, VK_WHOLE_SIZE}, /*was_written=*/false, /*will_be_written=*/true);
  } else if (written_->length != 0) {
    PushBarrier(*written_, /*was_written=*/true, /*will_be_written=*/true);
  }
  // Clamped to the buffer, since the next barrier will cover this range.
  const VkDeviceSize offset = std::min(range.offset, size_);
  written_ = {offset, std::min(range.length, size_ - offset)};
}

void ScaledResolveBuffer::UseForRead() {
  // Reads after reads need no barrier.
  if (!written_) return;
  PushBarrier({0, VK_WHOLE_SIZE}, /*was_written=*/true, /*will_be_written=*/false);
  written_.reset();
}

void ScaledResolveBuffer::PushBarrier(Range range, bool was_written, bool will_be_written) {
  services_.barriers.PushBufferMemoryBarrier(
      buffer_, range.offset, range.length, GetScaledResolveUsageMasks(was_written),
      GetScaledResolveUsageMasks(will_be_written), /*skip_if_equal=*/false);
}

}  // namespace qor::graphics::vulkan
