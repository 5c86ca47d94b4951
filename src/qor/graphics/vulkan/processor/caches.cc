/*
 * Builds the backend's caches in order of dependence and relays submission and frame events to
 * them. Initialize makes each cache once those it refers to exist, then the one descriptor set
 * through which guest draws see shared memory and, with interlock, EDRAM. It registers as an
 * observer as its last step, so no event can reach a cache that is still null. After that, the
 * On... methods pass each event on in a fixed order, and a cache with no work at some event is
 * simply left out there.
 */
#include "qor/graphics/vulkan/processor/caches.h"

#include <vector>

#include "qor/graphics/flags/flags.h"
#include "qor/graphics/spirv/system_constants.h"
#include "qor/graphics/vulkan/services/messages.h"
#include "qor/logging/log.h"
#include "qor/ui/vulkan/flags.h"

namespace qor::graphics::vulkan {
namespace {

// The scale is filled in even when the call returns false: it then holds the reduced values, which
// the warning prints and the caller gets.
VkExtent2D GetDrawResolutionScale() {
  VkExtent2D scale;
  if (!TextureCache::GetConfigDrawResolutionScale(scale.width, scale.height)) {
    QOR_GPU_LOG_WARN(
        "The requested draw resolution scale is not supported by the emulator, reducing to {}x{}",
        scale.width, scale.height);
  }
  if (scale.width > 1 || scale.height > 1) {
    QOR_GPU_LOG_WARN(
        "Vulkan draw resolution scaling is experimental and may not affect all titles correctly");
  }
  return scale;
}

// Made for chaining with &&: the first missing feature is logged and ends the chain, so later ones
// go unmentioned.
bool Require(bool is_supported, const char* feature) {
  if (is_supported) return true;
  QOR_GPU_LOG_ERROR(
      "Vulkan {} is required for GPU emulation and D3D12 parity, but unsupported by the selected "
      "device",
      feature);
  return false;
}

// True means that setup may go on, not that the feature is there. A missing feature gives true
// with a warning that names the fallback, unless the flag demands it.
bool Prefer(bool is_supported, const char* feature, bool is_required, const char* flag,
            const char* fallback) {
  if (is_supported) return true;
  if (is_required) {
    QOR_GPU_LOG_ERROR(
        "Vulkan {} is required for GPU emulation ({}=true), but unsupported by the selected device",
        feature, flag);
    return false;
  }
  QOR_GPU_LOG_WARN("Vulkan {} is not supported by the device; {}", feature, fallback);
  return true;
}

bool CheckDeviceRequirements(const VulkanDevice::Properties& device) {
  return Require(device.fragmentStoresAndAtomics, "fragmentStoresAndAtomics") &&
         Require(device.vertexPipelineStoresAndAtomics, "vertexPipelineStoresAndAtomics") &&
         Prefer(device.geometryShader, "geometryShader", FLAGS_vulkan_require_geometry_shader.Get(),
                "vulkan_require_geometry_shader",
                "primitive fallback conversion/expansion paths will be used") &&
         Prefer(device.fillModeNonSolid, "fillModeNonSolid",
                FLAGS_vulkan_require_fill_mode_non_solid.Get(),
                "vulkan_require_fill_mode_non_solid",
                "line/point polygon modes will fall back to solid fill");
}

}  // namespace

bool Caches::Initialize() {
  const VulkanDevice::Properties& device = services_.device.properties();
  // The primitive processor and the texture cache are handed a reference to this object, so it
  // must exist and be initialized before them.
  shared_memory_ = std::make_unique<VulkanSharedMemory>(services_, memory_);
  if (!shared_memory_->Initialize()) return Fail("Failed to initialize shared memory");
  primitives_ =
      std::make_unique<VulkanPrimitiveProcessor>(regs_, memory_, *shared_memory_, services_);
  if (!primitives_->Initialize()) {
    return Fail("Failed to initialize the geometric primitive processor");
  }

  // One storage buffer binding may cover no more than maxStorageBufferRange, so shared memory can
  // take several. The render target cache, the set layout and the set itself must all be given
  // this same count.
  const uint32_t binding_count = spirv::GetSharedMemoryBindingCount(device.maxStorageBufferRange);
  const auto [scale_x, scale_y] = GetDrawResolutionScale();
  if (!CheckDeviceRequirements(device)) return false;
  render_targets_ =
      std::make_unique<VulkanRenderTargetCache>(regs_, memory_, scale_x, scale_y, services_);
  if (!render_targets_->Initialize(binding_count)) {
    return Fail("Failed to initialize the render target cache");
  }
  // uses_interlock() reads the configuration of the render target cache, so this can't move above
  // its creation.
  if (!services_.descriptors.CreateSharedMemoryAndEdramLayout(binding_count, uses_interlock())) {
    return false;
  }
  pipelines_ = std::make_unique<VulkanPipelineCache>(services_, regs_, *render_targets_);
  if (!pipelines_->Initialize()) return Fail("Failed to initialize the graphics pipeline cache");
  // The scale must be the one that the render target cache got.
  textures_ = VulkanTextureCache::Create(regs_, *shared_memory_, scale_x, scale_y, services_);
  if (!textures_) return Fail("Failed to initialize the texture cache");

  if (!CreateSharedMemoryAndEdramSet(binding_count)) return false;
  services_.submissions.AddObserver(*this);
  return true;
}

bool Caches::CreateSharedMemoryAndEdramSet(uint32_t binding_count) {
  const VulkanDevice& device = services_.device;
  // Equal, adjoining slices: with a count of 4, each covers a quarter of the buffer and they start
  // at 0, 1/4, 1/2 and 3/4 of it.
  const VkDeviceSize range = SharedMemory::kBufferSize / binding_count;
  std::vector<VkDescriptorBufferInfo> buffers;
  for (uint32_t i = 0; i < binding_count; ++i) {
    buffers.push_back({shared_memory_->buffer(), i * range, range});
  }
  // Added last, so that buffers.back() is EDRAM below. Nothing may be added after the writes are
  // built, as they point into the vector.
  if (uses_interlock()) buffers.push_back({render_targets_->edram_buffer(), 0, VK_WHOLE_SIZE});

  // The pool holds just this set: 4 shared memory slices plus EDRAM, for example, make 5
  // descriptors.
  const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                  static_cast<uint32_t>(buffers.size())};
  descriptor_pool_ = Create(
      device, VkDescriptorPoolCreateInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                         .maxSets = 1,
                                         .poolSizeCount = 1,
                                         .pPoolSizes = &size});
  if (!descriptor_pool_) {
    return Fail("Failed to create the Vulkan descriptor pool for shared memory and EDRAM");
  }
  shared_memory_and_edram_set_ = AllocateDescriptorSet(
      device, descriptor_pool_.get(), services_.descriptors.shared_memory_and_edram_layout());
  if (!shared_memory_and_edram_set_) {
    return Fail("Failed to allocate the Vulkan descriptor set for shared memory and EDRAM");
  }

  // `first` is a reference because the write keeps its address. It must be an element of `buffers`
  // with count - 1 more after it, since Vulkan reads them as an array.
  const auto write = [&](uint32_t binding, uint32_t count, const VkDescriptorBufferInfo& first) {
    return VkWriteDescriptorSet{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                .dstSet = shared_memory_and_edram_set_,
                                .dstBinding = binding,
                                .descriptorCount = count,
                                .descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                .pBufferInfo = &first};
  };
  // Without interlock, buffers.back() is only the last slice of shared memory. The second write is
  // still built then, but the count of 1 passed below keeps it from the driver.
  const VkWriteDescriptorSet writes[] = {
      write(spirv::kBindingSharedMemory, binding_count, buffers.front()),
      write(spirv::kBindingEdram, 1, buffers.back())};
  device.functions().vkUpdateDescriptorSets(device.device(), uses_interlock() ? 2 : 1, writes, 0,
                                            nullptr);
  return true;
}

// Runs against the order of creation, so shared memory goes last, after those that refer to it.
// The pipeline cache is left as it is: it owns the shaders that are still active.
void Caches::ClearCache() {
  textures_->ClearCache();
  render_targets_->ClearCache();
  primitives_->ClearCache();
  shared_memory_->ClearCache();
}

void Caches::OnSubmissionOpened() {
  primitives_->BeginSubmission();
  textures_->BeginSubmission(services_.submissions.current_submission());
}

void Caches::OnFrameOpened() {
  primitives_->BeginFrame();
  render_targets_->BeginFrame();
  textures_->BeginFrame();
}

void Caches::OnFrameClosing() {
  textures_->EndFrame();
  primitives_->EndFrame();
}

// Shared memory ends its part after the primitive processor, which holds a reference to it.
void Caches::OnSubmissionEnding() {
  pipelines_->EndSubmission();
  render_targets_->EndSubmission();
  primitives_->EndSubmission();
  shared_memory_->EndSubmission();
}

// Without the flag, nothing is done here and the page state carries over into the next frame.
void Caches::OnFrameClosed() {
  if (FLAGS_clear_memory_page_state.Get()) {
    shared_memory_->SetSystemPageBlocksValidWithGpuDataWritten();
  }
}

// The texture cache is given the completed number, to set against the one it got in
// OnSubmissionOpened.
void Caches::OnSubmissionsCompleted() {
  shared_memory_->CompletedSubmissionUpdated();
  primitives_->CompletedSubmissionUpdated();
  render_targets_->CompletedSubmissionUpdated();
  textures_->CompletedSubmissionUpdated(services_.submissions.completed_submission());
}

}  // namespace qor::graphics::vulkan
