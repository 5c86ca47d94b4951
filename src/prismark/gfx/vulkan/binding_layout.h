#pragma once

#include <vulkan/vulkan_core.h>

#include <compare>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "prismark/gfx/vulkan/fifo.h"

namespace prismark::gfx {

class Backend;

union Descriptor {
  VkDescriptorImageInfo image;
  VkDescriptorBufferInfo buffer;
};

struct BindingLayoutDesc {
  struct Entry {
    VkDescriptorType type;
    uint32_t count;
    VkShaderStageFlags stages;
    // Not Vulkan's concern, but they keep layouts apart whose bindings must not be exchanged.
    VkImageViewType shape;
    bool writable;

    auto operator<=>(const Entry&) const = default;
  };

  std::vector<Entry> entries;  // Numbered from 0, all in set 0.
  uint32_t push_bytes = 0;
  VkShaderStageFlags push_stages = 0;

  auto operator<=>(const BindingLayoutDesc&) const = default;
};

// A pipeline layout with the descriptor sets made for it, shared by all pipelines of its shape.
// Sets are never freed, only written again once the GPU has passed them. Any thread.
class BindingLayout {
 public:
  static std::unique_ptr<BindingLayout> Create(Backend& backend, const BindingLayoutDesc& desc);
  ~BindingLayout();

  VkPipelineLayout pipeline_layout() const { return pipeline_layout_; }
  const BindingLayoutDesc& desc() const { return desc_; }

  // Takes one descriptor for each element of each entry. Null on failure.
  VkDescriptorSet WriteSet(const Descriptor* descriptors);
  void ReleaseSet(VkDescriptorSet set);

 private:
  struct Released {
    VkDescriptorSet set;
    uint64_t submission;
  };

  BindingLayout(Backend& backend, const BindingLayoutDesc& desc) : backend_(backend), desc_(desc) {}
  bool CreateLayouts();
  bool CreateTemplate();
  VkDescriptorSet TakeSet();
  bool AddPool();

  Backend& backend_;
  BindingLayoutDesc desc_;
  VkDescriptorSetLayout set_layout_ = VK_NULL_HANDLE;
  VkPipelineLayout pipeline_layout_ = VK_NULL_HANDLE;
  VkDescriptorUpdateTemplate template_ = VK_NULL_HANDLE;

  std::mutex mutex_;
  std::vector<VkDescriptorPool> pools_;
  std::vector<VkDescriptorSet> unused_;
  Fifo<Released> released_;
};

}  // namespace prismark::gfx
