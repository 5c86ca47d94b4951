/*
 * Connects the game's parts to the runtime's start-up and shutdown callbacks. The user and cache
 * folders are settled first, since settings, art, shaders and the renderer are all found through
 * them. The game folder follows, from the command line, the saved choice or the player in the
 * menu, and the start is then resumed with the finished paths. A dedicated server shares these
 * callbacks but skips the client's overlays, game art and renderer.
 */
#include "varnok/app/varnok_app.h"

#include "prismark/post/shader_test.h"
#include "prismark/prismark.h"
#include "qor/app/flags.h"
#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "qor/memory/memory.h"
#include "qor/system/runtime.h"
#include "qor/ui/window.h"
#include "qor/ui/windowed_app_context.h"
#include "varnok/app/game_file_flags/game_file_flags.h"
#include "varnok/app/info/folders.h"
#include "varnok/app/info/game_folder.h"
#include "varnok/app/info/mode.h"
#include "varnok/app/info/version.h"
#include "varnok/app/start_failure.h"
#include "varnok/files/art/extraction.h"
#include "varnok/files/hd_export/hd_export.h"
#include "varnok/files/install/game_install.h"
#include "varnok/files/level/level_watcher.h"
#include "varnok/files/shaders/shader_prep.h"
#include "varnok/guest/prismark_engine/profile.h"
#include "varnok/input/deploy/spawn_mouse.h"
#include "varnok/input/hud/hud_glyphs.h"
#include "varnok/input/look/mouse_look.h"
#include "varnok/menu/core/launcher.h"
#include "varnok/menu/widgets/fonts.h"
#include "varnok/online/private_match/private_match.h"
#include "varnok/overlay/chat/comms_overlay.h"
#include "varnok/overlay/graphics_panel/graphics_panel.h"
#include "varnok/overlay/perf_overlay.h"
#include "varnok/overlay/playtest_mark.h"
#include "varnok/settings/soldier_name.h"
#include "varnok/settings/startup.h"
#include "varnok/web/pipeline_upload.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using qor::cvar::SetFlagByName;

// A game that ends by itself sooner than this has not really started.
constexpr std::chrono::seconds kEarlyEnd(10);

bool IsServer() { return FLAGS_server.Get(); }

// Fills in only the folder and log file that were not given. The user folder comes first because
// the default log lies in it.
void ConfigureClient(qor::PathConfig& paths) {
  if (paths.user_data_root.empty()) paths.user_data_root = PlayerRoot() / "user";
  if (FLAGS_log_file.Is("")) FLAGS_log_file.Set((paths.user_data_root / "varnok.log").native());
  SetFlagByName("prismark", "true");
  SetFlagByName("vn_engine_d3d_path", "true");
  // A positive threshold that is already set is kept; zero or less becomes 100.
  if (qor::cvar::Query<double>("prismark_hitch_ms") <= 0) SetFlagByName("prismark_hitch_ms", "100");
}

void ConfigureServer(qor::RuntimeConfig& config) {
  SetFlagByName("window_start", "hidden");
  SetFlagByName("mnk_mode", "false");
  config.audio_factory = nullptr;
}

// Starts all that a client takes from the game's files besides the game itself.
void UseGameFiles(const fs::path& game_dir) {
  ExtractGameArt(game_dir, ExtractedDir());
  SetLevelGameRoot(game_dir);
  HdExportUi(game_dir);
}

// Translates the guest's base address into a host pointer. The contents are there only once the
// executable has been loaded, so this is for the callbacks after that.
LoadedImage GameImage(const qor::memory::Memory& memory) {
  const uint32_t address = PPCImageConfig.image_base;
  return {address, {memory.TranslateVirtual<uint8_t>(address), PPCImageConfig.image_size}};
}

}  // namespace

VarnokApp::VarnokApp(qor::ui::WindowedAppContext& context)
    : QorApp(context, "varnok", PPCImageConfig) {}

void VarnokApp::OnConfigurePaths(qor::PathConfig& paths) {
  if (!IsServer()) ConfigureClient(paths);
  // A server is given no default user folder, so it can end up without a cache folder too; later
  // users of CacheDir have to allow for an empty path.
  if (paths.cache_root.empty() && !paths.user_data_root.empty()) {
    paths.cache_root = paths.user_data_root / "cache";
  }
  SetCacheDir(paths.cache_root);
}

void VarnokApp::OnPostInitLogging() {
  QOR_LOG_INFO("VN start: {} {}{}", kProductName, VnVersion(),
               IsServer() ? ", dedicated server" : "");
  // With this flag the run is only an installation, into the folder that would otherwise be played
  // from.
  if (!FLAGS_install_game.Is("")) ExitNow(install::InstallFromCommandLine(GameDir()));
}

void VarnokApp::OnPreSetup(qor::RuntimeConfig& config) {
  const fs::path& user_dir = paths().user_data_root;
  ApplyStartupDisplaySettings(user_dir);
  ApplyPlayerIdentity(user_dir);
  // Comes after the startup settings, so that the server's hidden window is the last word.
  if (IsServer()) ConfigureServer(config);
  // A plugin that is already configured wins over the saved one.
  if (config.gpu_plugin.empty()) config.gpu_plugin = StartupGpuPlugin(user_dir);
}

std::string VarnokApp::GpuBackend() const { return IsServer() ? "null" : "any"; }

void VarnokApp::OnConfigureFonts(ImFontAtlas* atlas) { menu::LoadMenuFonts(atlas); }

// The menu calls these from within a frame, which must end before the window changes or goes.
menu::Shell VarnokApp::MenuShell() {
  const auto set_fullscreen = [this](bool fullscreen) {
    app_context().CallInUIThreadDeferred([this, fullscreen] {
      // The window is looked up when the deferred call runs, as it may have gone since the menu
      // asked.
      if (window()) window()->SetFullscreen(fullscreen);
    });
  };
  const auto quit = [this] {
    app_context().CallInUIThreadDeferred(
        [this] { window() ? window()->RequestClose() : app_context().RequestQuit(); });
  };
  return {.set_fullscreen = set_fullscreen,
          .quit = quit,
          .main_window = [this] { return window(); },
          .game_folder = [this] { return GameDir(); }};
}

void VarnokApp::OnCreateDialogs(qor::ui::ImGuiDrawer* drawer) {
  menu_ = menu::CreateGameMenu(drawer, paths().user_data_root, MenuShell());
  if (!AbOff("overlay")) CreatePerfOverlay(drawer);
  if (!IsServer()) {
    CreateCommsOverlay(drawer);
    CreateSpawnMouseOverlay(drawer);
    CreateGraphicsPanel(drawer);
    InstallHudGlyphs();
  }
  InstallPlaytestMark(window());
  InstallLook(window());
}

fs::path VarnokApp::GameDir() const {
  // The command line's folder is returned even if it holds no game. Callers check it, so that the
  // player is told instead of another folder being used silently.
  if (!paths().game_data_root.empty()) return paths().game_data_root;
  return DefaultGameDir(SavedGameDir(paths().user_data_root), PlayerRoot());
}

// Why the folder that the command line names cannot be played from; empty when it can, or when the
// command line names none.
std::string VarnokApp::GivenGameDirProblem() const {
  const fs::path& given = paths().game_data_root;
  if (given.empty()) return {};
  const std::string problem = GameDirProblem(given, install::ProbeFolder(given));
  if (problem.empty()) return {};
  QOR_LOG_WARN("VN setup: {} The game files are asked for.", problem);
  return problem + " Choose your game files here.";
}

void VarnokApp::OnFinalizePaths(qor::PathConfig paths, Resume resume) {
  if (qor::GetEnv("PMX_SHADER_TEST").value_or("").starts_with('1')) {
    ExitNow(prismark::TestUtilityShaders());
  }
  paths.game_data_root = GameDir();
  // Without a menu nobody can be asked, so the start goes on even when the folder holds no
  // executable.
  if (!menu_ || install::Installed(paths.game_data_root)) {
    return ContinueWithGame(std::move(paths), std::move(resume));
  }
  // The choice arrives after this function has returned, so the callback owns copies of `paths`
  // and `resume`. It moves them onward and may therefore run only once.
  menu::BeginGameSetup(
      *menu_, paths.game_data_root,
      [=, this](fs::path chosen) mutable {
        paths.game_data_root = std::move(chosen);
        ContinueWithGame(std::move(paths), std::move(resume));
      },
      GivenGameDirProblem());
}

void VarnokApp::ContinueWithGame(qor::PathConfig paths, Resume resume) {
  if (!IsServer()) {
    SetGameFileFlags(paths.user_data_root);
    UseGameFiles(paths.game_data_root);
  }
  NotePrivateMatchPaths(paths.game_data_root, paths.user_data_root);
  // A missing name takes precedence over the launcher. This branch does not call `resume`, nor
  // does it hand the menu a way to do so.
  if (menu_ && NameNeeded(paths.user_data_root)) {
    menu::BeginNameSetup(*menu_);
  } else if (menu::LauncherFirst(menu_)) {
    // The launcher decides when to go on, so the callback keeps its own copies and passes `paths`
    // on without using them up.
    menu::BeginLauncher(*menu_, [=] { resume(paths); });
  } else {
    resume(std::move(paths));
  }
}

void VarnokApp::OnPostLoadXexImage() {
  if (!IsServer()) CheckShadersAfterUpdate(paths().user_data_root, CacheDir());
  // A server has no cache unless it is given one.
  if (!CacheDir().empty()) {
    // Needs the image in guest memory, which is why it waits for this callback.
    PrepareShaders(ExecutableDir() / "data" / "shaders", paths().game_data_root, CacheDir(),
                   GameImage(*runtime()->memory()));
  }
  StartPipelineUploads(paths().user_data_root, CacheDir());
}

void VarnokApp::OnPostSetup() {
  window()->SetTitle(kProductName);
  if (!IsServer()) {
    // The renderer takes over the runtime's graphics system and window, so both must exist by now.
    prismark::Initialize(PrismarkProfile(), runtime()->graphics_system(), window(), CacheDir());
  }
}

void VarnokApp::OnPreLaunchModule() { FinishNameCheck(); }

// If the game's main thread ended by itself, the time since launch decides and the exit code is
// ignored: an end after 4 seconds is a failure, one after 10 is not. For other causes a nonzero
// exit code decides. They return first, because the launch time is dereferenced and must have been
// recorded.
bool VarnokApp::StartHasFailed() const {
  if (quit().cause != qor::SelfQuitCause::kMainThreadEnded) return quit().exit_code != 0;
  return qor::Clock::now() - *launched_at() < kEarlyEnd;
}

void VarnokApp::OnShutdown() {
  // A server reports no failure in a box, as there may be nobody to answer it.
  if (!IsServer() && StartHasFailed()) ShowStartFailure(quit());
}

// Called for a server as well, where Initialize was not, so Shutdown has to accept a renderer that
// never started.
void VarnokApp::OnTearDown() { prismark::Shutdown(); }

}  // namespace varnok

// The runtime obtains the application through this function, which has to be defined in the
// namespace that declares it.
qor::ui::WindowedAppCreator qor::ui::GetWindowedAppCreator() {
  return [](WindowedAppContext& context) -> std::unique_ptr<QorApp> {
    return std::make_unique<varnok::VarnokApp>(context);
  };
}
