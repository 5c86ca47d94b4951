#include "varnok/app/varnok_app.h"

#include "qor/app/flags.h"
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "qor/system/runtime.h"
#include "qor/ui/window.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/game_folder.h"
#include "varnok/app/info/mode.h"
#include "varnok/app/info/version.h"
#include "varnok/app/start_failure.h"
#include "varnok/online/private_match/private_match.h"
#include "varnok/web/pipeline_upload.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using qor::cvar::SetFlagByName;

constexpr char kGpuPlugin[] = "vnnative";
// A game that ends by itself sooner than this has not really started.
constexpr std::chrono::seconds kEarlyEnd(10);

bool IsServer() { return FLAGS_server.Get(); }

void ConfigureClient(qor::PathConfig& paths) {
  if (paths.user_data_root.empty()) paths.user_data_root = PlayerRoot() / "user";
  if (FLAGS_log_file.Is("")) FLAGS_log_file.Set((paths.user_data_root / "varnok.log").native());
  SetFlagByName("prismark", "true");
  SetFlagByName("vn_engine_d3d_path", "true");
  if (qor::cvar::Query<double>("prismark_hitch_ms") <= 0) SetFlagByName("prismark_hitch_ms", "100");
}

void ConfigureServer(qor::RuntimeConfig& config) {
  SetFlagByName("window_start", "hidden");
  SetFlagByName("mnk_mode", "false");
  config.audio_factory = nullptr;
}

}  // namespace

VarnokApp::VarnokApp(qor::ui::WindowedAppContext& context)
    : QorApp(context, "varnok", PPCImageConfig) {}

void VarnokApp::OnConfigurePaths(qor::PathConfig& paths) {
  if (!IsServer()) ConfigureClient(paths);
  if (paths.cache_root.empty() && !paths.user_data_root.empty()) {
    paths.cache_root = paths.user_data_root / "cache";
  }
  SetCacheDir(paths.cache_root);
}

void VarnokApp::OnPostInitLogging() {
  QOR_LOG_INFO("VN start: {} {}{}", kProductName, VnVersion(),
               IsServer() ? ", dedicated server" : "");
}

void VarnokApp::OnPreSetup(qor::RuntimeConfig& config) {
  if (IsServer()) ConfigureServer(config);
  config.gpu_plugin = kGpuPlugin;
}

std::string VarnokApp::GpuBackend() const { return IsServer() ? "null" : "any"; }

fs::path VarnokApp::GameDir() const {
  if (!paths().game_data_root.empty()) return paths().game_data_root;
  return DefaultGameDir(/*saved=*/{}, PlayerRoot());
}

void VarnokApp::OnFinalizePaths(qor::PathConfig paths, Resume resume) {
  paths.game_data_root = GameDir();
  NotePrivateMatchPaths(paths.game_data_root, paths.user_data_root);
  resume(std::move(paths));
}

void VarnokApp::OnPostLoadXexImage() { StartPipelineUploads(paths().user_data_root, CacheDir()); }

void VarnokApp::OnPostSetup() { window()->SetTitle(kProductName); }

bool VarnokApp::StartHasFailed() const {
  if (quit().cause != qor::SelfQuitCause::kMainThreadEnded) return quit().exit_code != 0;
  return qor::Clock::now() - *launched_at() < kEarlyEnd;
}

void VarnokApp::OnShutdown() {
  if (!IsServer() && StartHasFailed()) ShowStartFailure(quit());
}

}  // namespace varnok

qor::ui::WindowedAppCreator qor::ui::GetWindowedAppCreator() {
  return [](WindowedAppContext& context) -> std::unique_ptr<QorApp> {
    return std::make_unique<varnok::VarnokApp>(context);
  };
}
