#pragma once

#include <vulkan/vulkan_core.h>

#include "prismark/gfx/resource.h"
#include "qor/base/bits.h"

namespace prismark::gfx {

struct BufferDesc {
  std::string name{};
  uint64_t size = 0;
  Bind bind = Bind::kNone;
  Usage usage = Usage::kDefault;
  // Off for a huge buffer that is always written before it is read.
  bool zeroed = true;
};

// A dynamic buffer owns no memory: each `Context::MapBuffer` gives it a fresh piece of the frame's
// heap. As a uniform block it reads as zeros in a frame in which it was not mapped.
class Buffer final : public Resource {
 public:
  ~Buffer() override;

  const BufferDesc& desc() const { return desc_; }
  uint64_t size() const { return desc_.size; }
  bool Contains(uint64_t offset, uint64_t bytes) const {
    return qor::RangeFits(offset, bytes, size());
  }

 private:
  friend class Binding;
  friend class Context;
  friend class RenderDevice;

  Buffer(Backend* backend, const BufferDesc& desc);
  bool Allocate();
  bool Fill(std::span<const uint8_t> data);
  // Where the contents start within `handle_` during the given frame.
  uint32_t OffsetIn(uint64_t frame) const { return mapped_frame_ == frame ? heap_offset_ : 0; }

  uint64_t mapped_frame_ = 0;
  uint32_t heap_offset_ = 0;
  VkBuffer handle_ = VK_NULL_HANDLE;
  VmaAllocation_T* allocation_ = nullptr;
  const uint8_t* read_back_ = nullptr;
  uint64_t last_copy_submission_ = 0;
  // The hull of the bytes written since the last barrier; a copy beside it needs no new one.
  uint64_t written_begin_ = 0;
  uint64_t written_end_ = UINT64_MAX;
  BufferDesc desc_;
};

// A view of a storage buffer. The offset is a multiple of the device's
// `storage_buffer_alignment`; the size is cut to the buffer and to `max_storage_buffer_range`.
struct BufferRange {
  Buffer* buffer = nullptr;
  uint64_t offset = 0;
  uint64_t size = UINT64_MAX;
  // Promises that the shader only reads, although its block is not declared `readonly`.
  bool read_only = false;
};

}  // namespace prismark::gfx
