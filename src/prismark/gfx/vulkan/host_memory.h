#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct VmaAllocation_T;

namespace prismark::gfx {

class Backend;

// A piece of mapped, coherent memory.
struct HostSlice {
  VkBuffer buffer;
  uint64_t offset;
  uint8_t* data;
};

// A mapped buffer that the CPU writes. Its destruction waits for the submission being recorded.
class HostBuffer {
 public:
  static std::unique_ptr<HostBuffer> Create(
      Backend& backend, const std::string& name, uint64_t size,
      VkBufferUsageFlags usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
  HostBuffer(const HostBuffer&) = delete;
  HostBuffer& operator=(const HostBuffer&) = delete;
  ~HostBuffer();

  HostSlice At(uint64_t offset) const { return {handle_, offset, data_ + offset}; }

 private:
  explicit HostBuffer(Backend& backend) : backend_(backend) {}

  Backend& backend_;
  VkBuffer handle_ = VK_NULL_HANDLE;
  VmaAllocation_T* allocation_ = nullptr;
  uint8_t* data_ = nullptr;
};

// Source memory for updates, valid for the submission being recorded. Renderer thread only.
class UploadPool {
 public:
  explicit UploadPool(Backend& backend) : backend_(backend) {}

  std::optional<HostSlice> Allocate(uint64_t size);
  // Gives back what a burst of uploads has left idle.
  void Trim();

 private:
  struct Page {
    std::unique_ptr<HostBuffer> buffer;
    uint64_t last_submission = 0;
  };

  bool TurnPage();

  Backend& backend_;
  std::vector<Page> pages_;  // The last is being filled.
  uint64_t used_ = 0;
  std::unique_ptr<HostBuffer> oversized_;
};

// The memory of all dynamic buffers. It is one Vulkan buffer, so that a new map changes only a
// dynamic offset and no descriptor. Offset 0 holds zeros for buffers that were not mapped.
// Renderer thread only.
class DynamicHeap {
 public:
  static constexpr uint32_t kZeroBytes = 64 << 10;

  static std::unique_ptr<DynamicHeap> Create(Backend& backend, uint32_t size);

  VkBuffer handle() const { return memory_->At(0).buffer; }
  uint64_t size() const { return page_busy_until_.size() * kPageBytes; }
  // Counts from 1.
  uint64_t frame() const { return frame_; }

  // Valid until the frame ends. Waits for earlier frames when it has to; empty when this frame
  // alone has filled the heap.
  std::optional<HostSlice> Allocate(uint64_t size) {
    if (size > end_ - cursor_ && !TakePages(size)) return std::nullopt;
    const uint64_t offset = cursor_;
    cursor_ += (size + alignment_mask_) & ~alignment_mask_;
    return memory_->At(offset);
  }
  void FinishFrame(uint64_t last_submission);

 private:
  static constexpr uint64_t kPageBytes = 1 << 20;
  static constexpr uint64_t kThisFrame = UINT64_MAX - 1;
  static constexpr uint64_t kForever = UINT64_MAX;

  explicit DynamicHeap(Backend& backend) : backend_(backend) {}
  bool TakePages(uint64_t size);
  std::optional<size_t> FindFreeRun(size_t pages, uint64_t completed) const;

  Backend& backend_;
  std::unique_ptr<HostBuffer> memory_;
  std::vector<uint64_t> page_busy_until_;
  uint64_t alignment_mask_ = 0;
  uint64_t cursor_ = 0;
  uint64_t end_ = 0;
  uint64_t frame_ = 1;
};

}  // namespace prismark::gfx
