/*
 * Creates the device and its samplers, queries and fences, and reports submission progress and
 * memory use. Nearly all the work goes to the shared backend, and creation gives null when the
 * backend or a sampler cannot be made or a request is refused.
 */
#include "prismark/gfx/render_device.h"

#include <vk_mem_alloc.h>

#include <cmath>

#include "prismark/gfx/vulkan/backend.h"

// Buffers, textures, shaders, bindings and pipelines are created in their own source files.
namespace prismark::gfx {

Ref<RenderDevice> RenderDevice::Create(const DeviceDesc& desc) {
  const Ref<Backend> backend = Backend::Create(desc);
  return backend ? new RenderDevice(backend, "Prismark device") : nullptr;
}

const DeviceInfo& RenderDevice::info() const { return backend().info(); }

uint64_t RenderDevice::GetNextSubmission() const { return backend().queue().next(); }

uint64_t RenderDevice::GetCompletedSubmission() const {
  // Polling first brings the progress up to date before it is read.
  backend().queue().Poll();
  return backend().queue().finished();
}

MemoryStats RenderDevice::GetMemoryStats() const {
  VmaTotalStatistics totals;
  vmaCalculateStatistics(backend().allocator(), &totals);
  const VkPhysicalDeviceMemoryProperties* memory = nullptr;
  vmaGetMemoryProperties(backend().allocator(), &memory);

  MemoryStats stats;
  stats.objects_created = backend().objects_created();
  // Each memory type is counted once; one that is both device-local and host-visible goes to the
  // device-local pool. A 64 MiB block with 10 MiB allocated adds 64 to the page bytes and 10 to
  // the used bytes.
  for (uint32_t i = 0; i < memory->memoryTypeCount; ++i) {
    const bool local = memory->memoryTypes[i].propertyFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    MemoryStats::Pool& pool = local ? stats.device_local : stats.host_visible;
    const VmaStatistics& type = totals.memoryType[i].statistics;
    pool.used_bytes += type.allocationBytes;
    pool.page_bytes += type.blockBytes;
    pool.pages += type.blockCount;
  }
  return stats;
}

Ref<Sampler> RenderDevice::CreateSampler(std::string_view name, const SamplerDesc& desc) {
  // NaN fails every ordered comparison, so a range check could miss it.
  if (std::isnan(desc.lod_bias) || std::isnan(desc.min_lod) || std::isnan(desc.max_lod)) {
    backend().Refuse(name, "a level of detail is not a number");
    return nullptr;
  }
  const VkSampler handle = backend().GetSampler(desc);
  return handle ? new Sampler(&backend(), name, desc, handle) : nullptr;
}

Ref<Query> RenderDevice::CreateQuery(std::string_view name, QueryType type) {
  // The type picks which feature flag decides. No slots are taken yet.
  if (type == QueryType::kOcclusion ? features().occlusion_queries : features().duration_queries) {
    return new Query(&backend(), name, type);
  }
  backend().Refuse(name, "the device has no such queries");
  return nullptr;
}

Ref<Fence> RenderDevice::CreateFence(std::string_view name) { return new Fence(&backend(), name); }

}  // namespace prismark::gfx
