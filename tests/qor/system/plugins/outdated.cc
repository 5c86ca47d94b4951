// A GPU plug-in of an earlier interface version, which must never be asked to create anything.

#include <cstdlib>

#include "qor/system/graphics_system.h"

uint32_t qor_gpu_abi_version() { return qor::system::kGpuPluginAbiVersion - 1; }

qor::system::IGraphicsSystem* qor_gpu_create(const char*) { std::abort(); }
