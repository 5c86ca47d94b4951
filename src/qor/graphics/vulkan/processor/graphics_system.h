#pragma once

#include <memory>
#include <string>

#include "qor/graphics/command/graphics_system.h"

namespace qor::graphics::vulkan {

// The graphics system whose command processor draws and presents the game with Vulkan.
class VulkanGraphicsSystem final : public GraphicsSystem {
 public:
  std::string name() const override { return "Vulkan"; }

 private:
  void CreateProvider(bool with_presentation) override;
  std::unique_ptr<CommandProcessor> CreateCommandProcessor() override;
};

}  // namespace qor::graphics::vulkan
