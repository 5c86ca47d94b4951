/*
 * Creates Vulkan buffers and gives them their first contents. CreateBuffer refuses a bad
 * description first and then goes one of three ways: a dynamic buffer borrows the handle of the
 * shared heap, a staging buffer is allocated, mapped and zeroed by the CPU, and a default buffer
 * is allocated and then filled by recorded GPU commands. Allocate and Fill both round up to four
 * bytes, so a padded copy still fits the allocation.
 */
#include "prismark/gfx/buffer.h"

#include <vk_mem_alloc.h>

#include <cstring>

#include "prismark/gfx/vulkan/backend.h"
#include "prismark/gfx/vulkan/barriers.h"
#include "qor/base/bits.h"

namespace prismark::gfx {
namespace {

// Returns the first problem, or null. Dynamic and staging buffers take no initial data, which lets
// CreateBuffer leave out Fill for them.
const char* FindProblem(Backend& backend, const BufferDesc& desc, size_t data_size) {
  if (desc.size == 0 || desc.size > UINT32_MAX) return "the size is 0 or above 4 GB";
  if (data_size > desc.size) return "more data than fits";
  if (data_size && desc.usage != Usage::kDefault) return "only a default buffer takes initial data";
  if (HasAny(desc.bind, Bind::kRenderTarget | Bind::kDepthStencil)) return "a buffer is no target";
  if (HasAny(desc.bind, Bind::kUniformBuffer) &&
      desc.size > std::min(DynamicHeap::kZeroBytes, backend.limits().maxUniformBufferRange)) {
    return "too large for a uniform buffer";
  }
  if (desc.usage == Usage::kStaging && desc.bind != Bind::kNone) {
    return "a staging buffer cannot be bound";
  }
  if (desc.usage == Usage::kDynamic) {
    // Asks whether these three uses cover everything in desc.bind, so any further use is refused.
    if (!HasAll(Bind::kUniformBuffer | Bind::kVertexBuffer | Bind::kIndexBuffer, desc.bind)) {
      return "a dynamic buffer holds uniforms, vertices or indexes";
    }
    if (desc.size >= backend.dynamic_heap().size()) return "larger than the dynamic heap";
  }
  return nullptr;
}

VkBufferUsageFlags UsageFlags(Bind bind, const DeviceInfo& device) {
  constexpr std::pair<Bind, VkBufferUsageFlags> kUsages[]{
      {Bind::kShaderResource | Bind::kUnorderedAccess, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
      {Bind::kUniformBuffer, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT},
      {Bind::kVertexBuffer, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT},
      {Bind::kIndexBuffer, VK_BUFFER_USAGE_INDEX_BUFFER_BIT},
      {Bind::kIndirectArguments, VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT},
  };
  // Each buffer can be copied from and to, which Fill needs for its copies and clears.
  VkBufferUsageFlags flags = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  for (const auto& [bits, usage] : kUsages) {
    if (HasAny(bind, bits)) flags |= usage;
  }
  if (device.constants_in_storage_buffers && HasAny(bind, Bind::kUniformBuffer)) {
    flags |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  }
  return flags;
}

}  // namespace

Ref<Buffer> RenderDevice::CreateBuffer(const BufferDesc& desc, std::span<const uint8_t> data) {
  if (const char* problem = FindProblem(backend(), desc, data.size())) {
    backend().Refuse(desc.name, problem);
    return nullptr;
  }
  Ref<Buffer> buffer = new Buffer(&backend(), desc);
  if (desc.usage == Usage::kDynamic) {
    // allocation_ stays null, so the destructor leaves the shared heap's buffer alone.
    buffer->handle_ = backend().dynamic_heap().handle();
    return buffer;
  }
  // A default buffer goes through Fill even without data, which sets its state and clears it if
  // desc.zeroed is set. On failure the last reference goes, and the destructor frees what was
  // allocated.
  return buffer->Allocate() && (desc.usage == Usage::kStaging || buffer->Fill(data)) ? buffer
                                                                                     : nullptr;
}

Ref<Buffer> RenderDevice::CreateConstantBuffer(std::string_view name, uint32_t size) {
  return CreateBuffer({.name = std::string(name),
                       .size = size,
                       .bind = Bind::kUniformBuffer,
                       .usage = Usage::kDynamic});
}

Buffer::Buffer(Backend* backend, const BufferDesc& desc)
    : Resource(backend, desc.name, ObjectKind::kBuffer), desc_(desc) {}

Buffer::~Buffer() {
  if (allocation_) backend().queue().DestroyLater(VK_OBJECT_TYPE_BUFFER, handle_, allocation_);
}

bool Buffer::Allocate() {
  // Fills work in whole words.
  const VkBufferCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
      .size = qor::AlignUp(desc_.size, uint64_t{4}),
      .usage = UsageFlags(desc_.bind, backend().info()),
  };
  VmaAllocationCreateInfo memory{.usage = VMA_MEMORY_USAGE_AUTO};
  const bool staging = desc_.usage == Usage::kStaging;
  if (staging) {
    // The buffer stays mapped for its whole life, and coherent memory spares the CPU from flushing
    // or invalidating the mapping.
    memory.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT | VMA_ALLOCATION_CREATE_HOST_ACCESS_RANDOM_BIT;
    memory.requiredFlags = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  }
  VmaAllocationInfo allocated;
  if (!backend().Created(vmaCreateBuffer(backend().allocator(), &info, &memory, &handle_,
                                         &allocation_, &allocated),
                         name())) {
    return false;
  }
  backend().SetName(VK_OBJECT_TYPE_BUFFER, handle_, name());
  if (staging) read_back_ = static_cast<uint8_t*>(std::memset(allocated.pMappedData, 0, size()));
  return true;
}

bool Buffer::Fill(std::span<const uint8_t> data) {
  const uint64_t data_bytes = qor::AlignUp(uint64_t{data.size()}, uint64_t{4});
  std::unique_ptr<HostBuffer> source;
  if (!data.empty()) {
    source = HostBuffer::Create(backend(), name(), data_bytes);
    if (!source) return false;
    // With 10 bytes of data, data_bytes is 12: this clears bytes 8 to 11, and the copy then
    // overwrites 8 and 9, leaving zeros as padding.
    std::memset(source->At(data_bytes - 4).data, 0, 4);
    std::memcpy(source->At(0).data, data.data(), data.size());
  }
  backend().queue().RecordSetup([&](VkCommandBuffer commands) {
    Barriers barriers;
    barriers.Require(this, ResourceState::kCopyDest);
    barriers.Flush(commands);
    if (source) {
      const VkBufferCopy copy{0, 0, data_bytes};
      vkCmdCopyBuffer(commands, source->At(0).buffer, handle_, 1, &copy);
    }
    // Clears the rest: in a buffer of 64 bytes with 10 of data, bytes 12 to 63. This does not
    // overlap the copy, so no barrier stands between them. Without data it clears from 0.
    if (desc_.zeroed && data_bytes < size()) {
      vkCmdFillBuffer(commands, handle_, data_bytes, VK_WHOLE_SIZE, 0);
    }
    // Makes later commands wait for the writes above, and leaves the buffer in a state for
    // reading.
    barriers.Require(this, ResourceState::kCopySource);
    barriers.Flush(commands);
  });
  return true;
}

}  // namespace prismark::gfx
