/*
 * Turns a plug-in name into a graphics system, or into an error text that is also logged. The name
 * is checked, the library is sought beside the binary that holds this code, its two exports are
 * looked up, and the interface version is compared before the graphics system is created. The
 * first step that fails ends the load.
 */
#include "qor/system/gpu_plugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace qor::system {
namespace {

// The name comes from a flag and must not choose the folder.
bool IsPlainName(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return IsLetter(c) || IsDigit(c) || c == '-' || c == '_';
  });
}

std::filesystem::path RuntimeFolder() {
  // The address of a function in this code lets dladdr name the binary that contains it; without a
  // name the path is empty.
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&IsPlainName), &info);
  return std::filesystem::path(info.dli_fname ? info.dli_fname : "").parent_path();
}

template <typename Function>
Function* FindExport(void* library, const char* name) {
  return reinterpret_cast<Function*>(dlsym(library, name));
}

LoadedGpuPlugin Failure(std::string_view name, std::string_view reason) {
  std::string error = fmt::format("The GPU plug-in \"{}\" {}", name, reason);
  QOR_LOG_ERROR("{}", error);
  return {nullptr, std::move(error)};
}

}  // namespace

LoadedGpuPlugin LoadGpuPlugin(std::string_view name, const std::string& backend) {
  if (!IsPlainName(name)) return Failure(name, "does not have a valid name");
  const std::filesystem::path file = RuntimeFolder() / fmt::format("libqorgpu-{}.so", name);
  // RTLD_NOW makes an unresolved function fail here, not at a later call.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return Failure(name, fmt::format("could not be loaded: {}", dlerror()));

  const auto abi_version =
      FindExport<decltype(qor_gpu_abi_version)>(library, "qor_gpu_abi_version");
  const auto create = FindExport<decltype(qor_gpu_create)>(library, "qor_gpu_create");
  if (!abi_version || !create) return Failure(name, "lacks the exports of a GPU plug-in");
  // Must precede create: virtual calls on its result work only when both sides agree on the order
  // of the operations.
  if (const uint32_t version = abi_version(); version != kGpuPluginAbiVersion) {
    return Failure(name, fmt::format("has interface version {}, but this program needs version {}",
                                     version, kGpuPluginAbiVersion));
  }

  std::unique_ptr<IGraphicsSystem> graphics(create(backend.c_str()));
  if (!graphics) return Failure(name, fmt::format("has no backend \"{}\"", backend));
  QOR_LOG_INFO("GPU plug-in {}: {}", name, graphics->name());
  return {std::move(graphics)};
}

}  // namespace qor::system
