/*
 * Helpers that read the lists Vulkan reports into vectors and search the extension lists by exact
 * name.
 */
#pragma once

#include <vulkan/vulkan_core.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qor::ui::vulkan {

// Runs Vulkan's count-then-fill idiom: `function(args..., &count, items)`. Empty on failure.
template <typename T, typename Function, typename... Args>
std::vector<T> Enumerate(Function function, Args... args) {
  uint32_t count = 0;
  function(args..., &count, nullptr);
  std::vector<T> items(count);
  if (count != 0) function(args..., &count, items.data());
  // The second call sets the count to what it wrote: if 5 were counted and 4 written, the blank
  // fifth is dropped.
  items.resize(count);
  return items;
}

inline bool HasExtension(std::span<const VkExtensionProperties> available, std::string_view name) {
  return std::ranges::any_of(available, [&](const auto& e) { return name == e.extensionName; });
}

}  // namespace qor::ui::vulkan
