#include "varnok/app/info/folders.h"

#include "qor/base/environment.h"
#include "qor/base/process.h"
#include "qor/cvar/flag.h"

namespace varnok {
namespace {

// A flag's variable, registered under no name: it is safe on any thread, also during exit.
constinit qor::cvar::Flag<std::string> g_cache_dir{""};

}  // namespace

std::filesystem::path ExecutableDir() {
  return std::filesystem::path(qor::OwnExecutable()).parent_path();
}

std::filesystem::path PlayerRoot() {
  const std::optional<std::string> app_image = qor::GetNonEmptyEnv("APPIMAGE");
  return app_image ? std::filesystem::path(*app_image).parent_path() : ExecutableDir();
}

std::filesystem::path CacheDir() { return g_cache_dir.Get(); }

void SetCacheDir(const std::filesystem::path& folder) { g_cache_dir.Set(folder.native()); }

}  // namespace varnok
