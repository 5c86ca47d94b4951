#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "qor/system/graphics_system.h"

namespace qor::system {

struct LoadedGpuPlugin {
  // Null on failure.
  std::unique_ptr<IGraphicsSystem> graphics;
  // The reason for a failure, fit to be shown to the player.
  std::string error;
};

// Loads "libqorgpu-<name>.so" from the folder of the runtime library, checks its interface version
// and has it create the graphics system of a backend ("any", "vulkan" or "null"). The library
// stays loaded for the life of the process.
LoadedGpuPlugin LoadGpuPlugin(std::string_view name, const std::string& backend);

}  // namespace qor::system
