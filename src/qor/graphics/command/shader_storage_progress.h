#pragma once

#include <atomic>
#include <cstdint>

namespace qor::graphics {

// How far the preparation of the stored pipelines has come. The menus poll it through the
// plug-in's export qor_gpu_shader_storage_progress.
struct ShaderStorageProgress {
  std::atomic<uint32_t> queued = 0;
  std::atomic<uint32_t> done = 0;
  std::atomic<uint32_t> loading = 0;
  std::atomic<uint32_t> finished = 0;
};

inline ShaderStorageProgress& GetShaderStorageProgress() {
  static ShaderStorageProgress progress;
  return progress;
}

}  // namespace qor::graphics
