/*
 * Builds the descriptor set and pipeline layouts that the backend shares, and hands out descriptor
 * sets that last for one frame. Allocate() takes a set from its layout's free list, or from the
 * pool allocator when that list is empty, and records it in used_sets_ under the current frame.
 * Reclaim() moves it back to the free list once that frame has completed. Texture set layouts and
 * pipeline layouts are made on first request and cached by their texture and sampler counts.
 * CreateFixedLayouts() has to succeed first, because the later requests use the layouts it fills.
 */
#include "qor/graphics/vulkan/services/descriptors.h"

#include <algorithm>

#include "qor/graphics/spirv/features.h"
#include "qor/graphics/spirv/system_constants.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

constexpr uint32_t kSetsPerPool = 32768;
// Two descriptors for each set, so 65536 in a pool, which is enough even if all 32768 sets are of
// the two-buffer layout.
constexpr VkDescriptorPoolSize kStorageBufferPool[] = {
    {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2 * kSetsPerPool}};
// The image count is an average, not a limit for one set: 65536 sampled images serve 32768 sets of
// two textures, but only 16384 sets of four.
constexpr VkDescriptorPoolSize kTexturePool[] = {
    {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 2 * kSetsPerPool},
    {VK_DESCRIPTOR_TYPE_SAMPLER, kSetsPerPool}};

// The single-buffer layout is made from the first element alone, so binding 0 has to stay first.
constexpr VkDescriptorSetLayoutBinding kComputeStorageBuffers[] = {
    {0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT},
    {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT}};

}  // namespace

VkDescriptorSet AllocateDescriptorSet(const VulkanDevice& device, VkDescriptorPool pool,
                                      VkDescriptorSetLayout layout) {
  const VkDescriptorSetAllocateInfo info{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
                                         .descriptorPool = pool,
                                         .descriptorSetCount = 1,
                                         .pSetLayouts = &layout};
  // Has no defined value unless the call succeeds, so the result decides what is returned. The set
  // belongs to the caller's pool and is not tracked by Descriptors.
  VkDescriptorSet set;
  const VkResult result = device.functions().vkAllocateDescriptorSets(device.device(), &info, &set);
  return result == VK_SUCCESS ? set : VK_NULL_HANDLE;
}

Unique<VkDescriptorSetLayout> CreateSetLayout(
    const VulkanDevice& device, std::span<const VkDescriptorSetLayoutBinding> bindings) {
  return Create(device, VkDescriptorSetLayoutCreateInfo{
                            .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                            .bindingCount = static_cast<uint32_t>(bindings.size()),
                            .pBindings = bindings.data()});
}

Unique<VkPipelineLayout> CreatePipelineLayout(const VulkanDevice& device,
                                              std::span<const VkDescriptorSetLayout> sets,
                                              std::span<const VkPushConstantRange> push_constants) {
  return Create(device, VkPipelineLayoutCreateInfo{
                            .sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                            .setLayoutCount = static_cast<uint32_t>(sets.size()),
                            .pSetLayouts = sets.data(),
                            .pushConstantRangeCount = static_cast<uint32_t>(push_constants.size()),
                            .pPushConstantRanges = push_constants.data()});
}

// Members are initialized in the order of their declaration, so constants_type_ has to stay
// declared before uniform_buffer_allocator_, whose pool size is built from it.
Descriptors::Descriptors(const VulkanDevice& device, const Submissions& submissions,
                         VkShaderStageFlags guest_vertex_stages)
    : device_(device),
      submissions_(submissions),
      guest_vertex_stages_(guest_vertex_stages),
      constants_type_(ConstantsDescriptorType(SpirvFeatures(&device))),
      uniform_buffer_allocator_(device,
                                std::array{VkDescriptorPoolSize{
                                    constants_type_, kSetsPerPool * spirv::kConstantBindingCount}},
                                kSetsPerPool),
      storage_buffer_allocator_(device, kStorageBufferPool, kSetsPerPool),
      texture_allocator_(device, kTexturePool, kSetsPerPool) {}

// Bindings of one type are adjacent.
bool Descriptors::CreateLayout(TransientSetLayout& layout, Allocator& allocator,
                               std::span<const VkDescriptorSetLayoutBinding> bindings) const {
  layout.layout_ = CreateSetLayout(device_, bindings);
  layout.allocator_ = &allocator;
  for (const VkDescriptorSetLayoutBinding& binding : bindings) {
    // Sums the descriptors by type for the pool allocator, comparing with the last entry only.
    // Three sampled images followed by two samplers give {SAMPLED_IMAGE, 3}, {SAMPLER, 2}; mixed
    // types would give several entries for one type.
    if (layout.counts_.empty() || layout.counts_.back().type != binding.descriptorType) {
      layout.counts_.push_back({binding.descriptorType, 0});
    }
    layout.counts_.back().descriptorCount += binding.descriptorCount;
  }
  return bool{layout.layout_};
}

// Stops at the first layout that fails, and `failed` then names it for the log. The index into
// storage_buffers_ is the value of SingleTransientDescriptorLayout, so the one-buffer layout goes
// to 0 and the pair to 1.
bool Descriptors::CreateFixedLayouts() {
  const char* failed = nullptr;
  if (!CreateLayout(empty_, texture_allocator_, {})) {
    failed = "an empty Vulkan descriptor set layout";
  } else if (!CreateConstantsLayout()) {
    failed = "a Vulkan descriptor set layout for guest draw constant buffers";
  } else if (!CreateLayout(storage_buffers_[0], storage_buffer_allocator_,
                           std::span(kComputeStorageBuffers, 1))) {
    failed = "a Vulkan descriptor set layout for a storage buffer bound to the compute shader";
  } else if (!CreateLayout(storage_buffers_[1], storage_buffer_allocator_,
                           kComputeStorageBuffers)) {
    failed = "a Vulkan descriptor set layout for two storage buffers bound to the compute shader";
  }
  if (failed) QOR_GPU_LOG_ERROR("Failed to create {}", failed);
  return !failed;
}

bool Descriptors::CreateConstantsLayout() {
  const VkDescriptorType kType = constants_type_;
  const VkShaderStageFlags both = guest_vertex_stages_ | VK_SHADER_STAGE_FRAGMENT_BIT;
  // The geometry stage is named only where the device has geometry shaders, and only the system
  // constants are visible to it.
  const VkShaderStageFlags geometry =
      device_.properties().geometryShader ? VK_SHADER_STAGE_GEOMETRY_BIT : 0;
  const VkDescriptorSetLayoutBinding bindings[] = {
      {spirv::kBindingSystemConstants, kType, 1, both | geometry},
      {spirv::kBindingVertexFloatConstants, kType, 1, guest_vertex_stages_},
      {spirv::kBindingPixelFloatConstants, kType, 1, VK_SHADER_STAGE_FRAGMENT_BIT},
      {spirv::kBindingBoolLoopConstants, kType, 1, both},
      {spirv::kBindingFetchConstants, kType, 1, both}};
  return CreateLayout(constants_, uniform_buffer_allocator_, bindings);
}

// Makes a bare layout with no allocator or free list, so its sets cannot come from Allocate().
bool Descriptors::CreateSharedMemoryAndEdramLayout(uint32_t shared_memory_binding_count,
                                                   bool with_edram) {
  const VkDescriptorSetLayoutBinding bindings[] = {
      {spirv::kBindingSharedMemory, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, shared_memory_binding_count,
       guest_vertex_stages_ | VK_SHADER_STAGE_FRAGMENT_BIT},
      {spirv::kBindingEdram, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT}};
  // The EDRAM binding is last in the array so that a span of one element leaves it out.
  shared_memory_ = CreateSetLayout(device_, std::span(bindings, with_edram ? 2 : 1));
  if (shared_memory_) return true;
  QOR_GPU_LOG_ERROR(
      "Failed to create a Vulkan descriptor set layout for the shared memory and the EDRAM");
  return false;
}

TransientSetLayout* Descriptors::GetTextureDescriptorSetLayout(bool is_vertex, size_t textures,
                                                               size_t samplers) {
  // Both stages share the one empty layout, so a pipeline without textures has the same object as
  // its vertex and pixel layout.
  if (textures + samplers == 0) return &empty_;
  // The entry goes in before its layout exists. References into a std::map stay valid when others
  // are added, which lets PipelineLayout keep references to these entries.
  const auto [entry, is_new] = texture_layouts_.try_emplace({is_vertex, textures, samplers});
  if (!is_new) return &entry->second;

  const VkShaderStageFlags stages =
      is_vertex ? guest_vertex_stages_ : VkShaderStageFlags{VK_SHADER_STAGE_FRAGMENT_BIT};
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  // Textures take the first bindings and samplers follow: with two textures and one sampler,
  // bindings 0 and 1 are images and binding 2 is the sampler. This also keeps each type adjacent,
  // as CreateLayout() needs.
  for (uint32_t i = 0; i < textures + samplers; ++i) {
    bindings.push_back(
        {i, i < textures ? VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE : VK_DESCRIPTOR_TYPE_SAMPLER, 1,
         stages});
  }
  if (CreateLayout(entry->second, texture_allocator_, bindings)) return &entry->second;

  // Without this, the next request would find the entry and return a layout with a null handle. As
  // it is, the next request tries again.
  texture_layouts_.erase(entry);
  QOR_GPU_LOG_ERROR(
      "Failed to obtain a Vulkan descriptor set layout for {} sampled images and {} samplers for "
      "guest {} shaders",
      textures, samplers, is_vertex ? "vertex" : "pixel");
  return nullptr;
}

const PipelineLayout* Descriptors::GetPipelineLayout(size_t pixel_textures, size_t pixel_samplers,
                                                     size_t vertex_textures,
                                                     size_t vertex_samplers) {
  // The key has the pixel counts first, while the texture layout key and the set order below have
  // the vertex side first.
  const PipelineLayoutKey key{pixel_textures, pixel_samplers, vertex_textures, vertex_samplers};
  if (const auto known = pipeline_layouts_.find(key); known != pipeline_layouts_.end()) {
    return &known->second;
  }
  TransientSetLayout* vertex =
      GetTextureDescriptorSetLayout(true, vertex_textures, vertex_samplers);
  if (!vertex) return nullptr;
  TransientSetLayout* pixel = GetTextureDescriptorSetLayout(false, pixel_textures, pixel_samplers);
  if (!pixel) return nullptr;

  // The position in the array is the set number in the shaders: 0 is shared memory, 1 the
  // constants, 2 the vertex textures and 3 the pixel textures.
  Unique<VkPipelineLayout> layout = CreatePipelineLayout(
      device_, std::array{shared_memory_.get(), constants_.get(), vertex->get(), pixel->get()});
  if (!layout) {
    QOR_GPU_LOG_ERROR(
        "Failed to create a Vulkan pipeline layout for guest drawing with {} pixel shader and {} "
        "vertex shader textures",
        pixel_textures, vertex_textures);
    return nullptr;
  }
  return &pipeline_layouts_.try_emplace(key, std::move(layout), *vertex, *pixel).first->second;
}

VkDescriptorSet Descriptors::Allocate(TransientSetLayout& layout) {
  VkDescriptorSet set;
  if (layout.free_sets_.empty()) {
    set = layout.allocator_->Allocate(layout.get(), layout.counts_);
    if (!set) return VK_NULL_HANDLE;
  } else {
    // A reused set still holds the descriptors of its earlier frame, so the caller has to write it
    // before binding it.
    set = layout.free_sets_.back();
    layout.free_sets_.pop_back();
  }
  // Keeps a pointer to the layout, which therefore must not move or go away while the set is in
  // use.
  used_sets_.push_back({submissions_.current_frame(), &layout, set});
  return set;
}

VkDescriptorSet Descriptors::WriteTransientStorageBuffers(
    std::span<const VkDescriptorBufferInfo> buffers) {
  // One buffer selects index 0 and two select index 1. For an empty span the subtraction wraps
  // around, and at() throws for that as it does for three or more.
  const VkDescriptorSet set = Allocate(storage_buffers_.at(buffers.size() - 1));
  if (!set) return VK_NULL_HANDLE;
  // The descriptors beyond the first continue into the next binding.
  const VkWriteDescriptorSet write{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                   .dstSet = set,
                                   .descriptorCount = static_cast<uint32_t>(buffers.size()),
                                   .descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                   .pBufferInfo = buffers.data()};
  device_.functions().vkUpdateDescriptorSets(device_.device(), 1, &write, 0, nullptr);
  return set;
}

// Relies on used_sets_ being in frame order and stops at the first frame that is still in flight.
// With sets from frames 5, 5, 6 and 7 and frame 6 completed, the first three go back to their
// layouts and the last one stays.
void Descriptors::Reclaim() {
  auto used = used_sets_.begin();
  for (; used != used_sets_.end() && used->frame <= submissions_.completed_frame(); ++used) {
    used->layout->free_sets_.push_back(used->set);
  }
  used_sets_.erase(used_sets_.begin(), used);
}

void Descriptors::ClearTransientDescriptorPools() {
  // These entries name sets of the pools that are reset below. If they stayed, Reclaim() would
  // later put those handles back on the free lists.
  used_sets_.clear();
  constants_.free_sets_.clear();
  for (TransientSetLayout& layout : storage_buffers_) layout.free_sets_.clear();
  for (auto& [key, layout] : texture_layouts_) layout.free_sets_.clear();
  uniform_buffer_allocator_.Reset();
  storage_buffer_allocator_.Reset();
  texture_allocator_.Reset();
}

}  // namespace qor::graphics::vulkan
