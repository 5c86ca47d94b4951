#include "qor/ui/vulkan/layer_message.h"

#include <gtest/gtest.h>

namespace qor::ui::vulkan {
namespace {

TEST(LayerMessageTest, NamesTheCheckInFrontOnce) {
  const struct {
    const char* what;
    const char* check;
    const char* message;
    const char* named;
  } cases[] = {
      {"a newer layer's hazard", "SYNC-HAZARD-WRITE-AFTER-WRITE", "vkCmdFillBuffer(): a hazard.",
       "[ SYNC-HAZARD-WRITE-AFTER-WRITE ] vkCmdFillBuffer(): a hazard."},
      {"a newer layer's error, whose link names the check", "VUID-vkCmdFillBuffer-dstOffset-00025",
       "vkCmdFillBuffer(): dstOffset (2) is not a multiple of 4.\nThe Vulkan spec states: "
       "dstOffset "
       "must be a multiple of 4 (https://docs.vulkan.org/spec/latest/chapters/clears.html"
       "#VUID-vkCmdFillBuffer-dstOffset-00025)",
       "[ VUID-vkCmdFillBuffer-dstOffset-00025 ] vkCmdFillBuffer(): dstOffset (2) is not a "
       "multiple "
       "of 4.\nThe Vulkan spec states: dstOffset must be a multiple of 4 (https://docs.vulkan.org/"
       "spec/latest/chapters/clears.html#VUID-vkCmdFillBuffer-dstOffset-00025)"},
      {"an older layer's error, which names the check itself", "UNASSIGNED-VkFence-state-timeout",
       "Validation Error: [ UNASSIGNED-VkFence-state-timeout ] Object 0: handle = 0x2a | Timeout",
       "Validation Error: [ UNASSIGNED-VkFence-state-timeout ] Object 0: handle = 0x2a | Timeout"},
      {"a message that names no check", nullptr, "vkQueueSubmit(): a fault.",
       "vkQueueSubmit(): a fault."},
  };
  for (const auto& c : cases) {
    const VkDebugUtilsMessengerCallbackDataEXT data{
        .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT,
        .pMessageIdName = c.check,
        .pMessage = c.message,
    };
    EXPECT_EQ(LayerMessage(data), c.named) << c.what;
  }
}

}  // namespace
}  // namespace qor::ui::vulkan
