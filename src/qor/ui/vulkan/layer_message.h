#pragma once

#include <vulkan/vulkan_core.h>

#include <string>
#include <string_view>

namespace qor::ui::vulkan {

// A validation layer's message with the name of the check that it failed in front, which newer
// layers give apart from the message and older ones within it, as "[ name ]" after the severity.
// A newer layer's text may hold the name too, as in its link to the rule that the check enforces,
// but not in front.
inline std::string LayerMessage(const VkDebugUtilsMessengerCallbackDataEXT& data) {
  const std::string_view message = data.pMessage ? data.pMessage : "";
  const std::string_view check = data.pMessageIdName ? data.pMessageIdName : "";
  const std::string named = "[ " + std::string(check) + " ]";
  if (check.empty() || message.find(named) != std::string_view::npos) return std::string(message);
  return named + " " + std::string(message);
}

}  // namespace qor::ui::vulkan
