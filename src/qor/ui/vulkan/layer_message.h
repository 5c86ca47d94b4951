#pragma once

#include <vulkan/vulkan_core.h>

#include <string>
#include <string_view>

namespace qor::ui::vulkan {

// A validation layer's message with the name of the check that it failed in front, which newer
// layers give apart from the message and older ones within it.
inline std::string LayerMessage(const VkDebugUtilsMessengerCallbackDataEXT& data) {
  const std::string_view message = data.pMessage ? data.pMessage : "";
  const std::string_view check = data.pMessageIdName ? data.pMessageIdName : "";
  if (check.empty() || message.find(check) != std::string_view::npos) return std::string(message);
  return "[ " + std::string(check) + " ] " + std::string(message);
}

}  // namespace qor::ui::vulkan
