/*
 * Creates the Vulkan objects that describe a set of bindings, and supplies descriptor sets that
 * match them. WriteSet takes a set, preferably a released one whose submission has completed, and
 * fills it through an update template from a flat array of descriptors. ReleaseSet queues a set
 * together with a submission number, which TakeSet later compares with the queue's progress. When
 * neither list can serve, AddPool allocates a whole batch at once. The mutex guards the pools and
 * both lists of sets.
 */
#include "prismark/gfx/vulkan/binding_layout.h"

#include <algorithm>

#include "prismark/gfx/vulkan/backend.h"

namespace prismark::gfx {

std::unique_ptr<BindingLayout> BindingLayout::Create(Backend& backend,
                                                     const BindingLayoutDesc& desc) {
  std::unique_ptr<BindingLayout> layout(new BindingLayout(backend, desc));
  // The template refers to the set layout, so the layouts come first. On failure the destructor
  // cleans up whatever was already created.
  if (!layout->CreateLayouts() || !layout->CreateTemplate()) return nullptr;
  return layout;
}

BindingLayout::~BindingLayout() {
  const VkDevice device = backend_.device();
  // Destroying a pool also frees the sets allocated from it, so they are not freed one by one.
  for (VkDescriptorPool pool : pools_) vkDestroyDescriptorPool(device, pool, nullptr);
  if (template_) vkDestroyDescriptorUpdateTemplate(device, template_, nullptr);
  vkDestroyPipelineLayout(device, pipeline_layout_, nullptr);
  vkDestroyDescriptorSetLayout(device, set_layout_, nullptr);
}

bool BindingLayout::CreateLayouts() {
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const auto& entry : desc_.entries) {
    // The binding number is the entry's position, and CreateTemplate must number them in the same
    // way.
    bindings.push_back(
        {static_cast<uint32_t>(bindings.size()), entry.type, entry.count, entry.stages});
  }
  const VkDescriptorSetLayoutCreateInfo set{
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
      .bindingCount = static_cast<uint32_t>(bindings.size()),
      .pBindings = bindings.data(),
  };
  const VkPushConstantRange push{desc_.push_stages, 0, desc_.push_bytes};
  const VkPipelineLayoutCreateInfo pipeline{
      .sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
      .setLayoutCount = 1,
      .pSetLayouts = &set_layout_,
      .pushConstantRangeCount = desc_.push_bytes ? 1u : 0u,
      .pPushConstantRanges = &push,
  };
  const VkDevice device = backend_.device();
  // The pipeline layout info points at set_layout_, which the first call fills in. The && keeps
  // that order and skips the second call if the first fails.
  return backend_.Created(vkCreateDescriptorSetLayout(device, &set, nullptr, &set_layout_),
                          "descriptor set layout") &&
         backend_.Created(vkCreatePipelineLayout(device, &pipeline, nullptr, &pipeline_layout_),
                          "pipeline layout");
}

bool BindingLayout::CreateTemplate() {
  // Vulkan does not allow a template without entries. template_ then stays null, so WriteSet is
  // only for layouts that have entries.
  if (desc_.entries.empty()) return true;
  std::vector<VkDescriptorUpdateTemplateEntry> entries;
  size_t offset = 0;
  for (const auto& entry : desc_.entries) {
    // Every descriptor takes one full union slot, whatever its type. Entries with counts 1, 3 and
    // 1 start at slots 0, 1 and 4, and the caller's array must be packed the same way.
    entries.push_back({static_cast<uint32_t>(entries.size()), 0, entry.count, entry.type, offset,
                       sizeof(Descriptor)});
    offset += entry.count * sizeof(Descriptor);
  }
  const VkDescriptorUpdateTemplateCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_UPDATE_TEMPLATE_CREATE_INFO,
      .descriptorUpdateEntryCount = static_cast<uint32_t>(entries.size()),
      .pDescriptorUpdateEntries = entries.data(),
      .templateType = VK_DESCRIPTOR_UPDATE_TEMPLATE_TYPE_DESCRIPTOR_SET,
      .descriptorSetLayout = set_layout_,
  };
  return backend_.Created(
      vkCreateDescriptorUpdateTemplate(backend_.device(), &info, nullptr, &template_),
      "descriptor template");
}

VkDescriptorSet BindingLayout::WriteSet(const Descriptor* descriptors) {
  const VkDescriptorSet set = TakeSet();
  // No lock is needed here, because a taken set is in neither list and belongs to this caller
  // alone.
  if (set) vkUpdateDescriptorSetWithTemplate(backend_.device(), set, template_, descriptors);
  return set;
}

void BindingLayout::ReleaseSet(VkDescriptorSet set) {
  if (!set) return;
  const std::lock_guard lock(mutex_);
  released_.PushBack({set, backend_.queue().next()});
}

VkDescriptorSet BindingLayout::TakeSet() {
  const std::lock_guard lock(mutex_);
  // Sets are queued in order of release, so only the oldest is tested. If the GPU has not passed
  // it, a fresh set is used instead of waiting.
  if (!released_.empty() && released_.front().submission <= backend_.queue().completed()) {
    const VkDescriptorSet set = released_.front().set;
    released_.PopFront();
    return set;
  }
  if (unused_.empty() && !AddPool()) return VK_NULL_HANDLE;
  const VkDescriptorSet set = unused_.back();
  unused_.pop_back();
  return set;
}

// Expects the caller to hold the mutex and unused_ to be empty. Batches double from 16 sets for
// the first pool to 1024 for the seventh, and stay at that size.
bool BindingLayout::AddPool() {
  // Most layouts need a handful of sets and a few need thousands.
  const uint32_t count = 16u << std::min<size_t>(pools_.size(), 6);
  std::vector<VkDescriptorPoolSize> sizes;
  // An entry with 3 descriptors reserves 96 in the second pool, which holds 32 sets. Vulkan adds
  // up sizes that repeat a type.
  for (const auto& entry : desc_.entries) sizes.push_back({entry.type, entry.count * count});
  const VkDescriptorPoolCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
      .maxSets = count,
      .poolSizeCount = static_cast<uint32_t>(sizes.size()),
      .pPoolSizes = sizes.data(),
  };
  const VkDevice device = backend_.device();
  VkDescriptorPool pool = VK_NULL_HANDLE;
  if (!backend_.Created(vkCreateDescriptorPool(device, &info, nullptr, &pool), "descriptor pool")) {
    return false;
  }
  // Stored before the sets are allocated, so that the destructor frees the pool even if that
  // allocation fails.
  pools_.push_back(pool);

  const std::vector<VkDescriptorSetLayout> layouts(count, set_layout_);
  const VkDescriptorSetAllocateInfo allocation{
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
      .descriptorPool = pool,
      .descriptorSetCount = count,
      .pSetLayouts = layouts.data(),
  };
  unused_.resize(count);
  if (!backend_.Check(vkAllocateDescriptorSets(device, &allocation, unused_.data()),
                      "descriptor sets")) {
    unused_.clear();
  }
  return !unused_.empty();
}

}  // namespace prismark::gfx
