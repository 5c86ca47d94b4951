// The exports of libqorgpu-vnnative.

#include <string_view>

#include "plugin/null_graphics.h"
#include "qor/graphics/command/shader_storage_progress.h"
#include "qor/graphics/vulkan/processor/graphics_system.h"
#include "qor/logging/log.h"
#include "qor/system/graphics_system.h"

namespace {

using qor::system::IGraphicsSystem;

// A constant table pairs each backend name with a function that allocates its graphics system, and
// the exported C functions serve the plug-in's host: they report the ABI version, create a backend
// by name and copy out the shader storage counters. The name is looked up by exact comparison in
// table order, so a new backend needs one more row and no other change here. A name without a row
// gives a logged error and a null pointer.
template <typename System>
IGraphicsSystem* Create() {
  return new System;
}

struct Backend {
  std::string_view name;
  IGraphicsSystem* (*create)();
};

constexpr Backend kBackends[] = {
    {"vulkan", Create<qor::graphics::vulkan::VulkanGraphicsSystem>},
    {"null", Create<varnok::gpu::NullGraphicsSystem>},
};

void CopyOut(uint32_t* output, uint32_t value) {
  if (output) *output = value;
}

}  // namespace

extern "C" {

uint32_t qor_gpu_abi_version() { return qor::system::kGpuPluginAbiVersion; }

IGraphicsSystem* qor_gpu_create(const char* backend_name) {
  // Building a string_view from a null pointer is undefined, so a null name is replaced before it
  // is compared.
  std::string_view wanted = backend_name ? backend_name : "";
  if (wanted == "any") wanted = "vulkan";
  for (const Backend& backend : kBackends) {
    if (backend.name != wanted) continue;
    QOR_GPU_LOG_INFO("qorgpu-vnnative: using the {} backend", wanted);
    return backend.create();
  }
  QOR_GPU_LOG_ERROR("qorgpu-vnnative: there is no backend \"{}\"", wanted);
  return nullptr;
}

void qor_gpu_shader_storage_progress(uint32_t* queued, uint32_t* done, uint32_t* loading,
                                     uint32_t* finished) {
  const auto& progress = qor::graphics::GetShaderStorageProgress();
  CopyOut(queued, progress.queued);
  CopyOut(done, progress.done);
  CopyOut(loading, progress.loading);
  CopyOut(finished, progress.finished);
}

// The plug-in offers no operations beyond those of its graphics system.
const void* vn_native_get_api() { return nullptr; }

}  // extern "C"
