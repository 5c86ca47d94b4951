/*
 * Makes the Vulkan provider and then a command processor on its device; CreateProvider has to come
 * first, since the processor is built from the provider stored there.
 */
#include "qor/graphics/vulkan/processor/graphics_system.h"

#include "qor/graphics/vulkan/processor/command_processor.h"
#include "qor/ui/vulkan/provider.h"

namespace qor::graphics::vulkan {

using ui::vulkan::VulkanProvider;

void VulkanGraphicsSystem::CreateProvider(bool with_presentation) {
  provider_ = VulkanProvider::Create(/*with_gpu_emulation=*/true, with_presentation);
}

std::unique_ptr<CommandProcessor> VulkanGraphicsSystem::CreateCommandProcessor() {
  return std::make_unique<VulkanCommandProcessor>(
      this, kernel_state(), static_cast<VulkanProvider&>(*provider_).device());
}

}  // namespace qor::graphics::vulkan
