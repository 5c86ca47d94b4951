#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qor/app/self_quit.h"
#include "qor/base/clock.h"
#include "qor/ppc/image_info.h"
#include "qor/system/path_config.h"
#include "qor/ui/window_listener.h"

struct ImFontAtlas;

namespace qor {

class Runtime;
struct RuntimeConfig;
namespace ui {
class ImGuiDrawer;
class ImmediateDrawer;
class Window;
class WindowedAppContext;
}  // namespace ui

// The application shell. It takes a translated title from the command line to its running main
// thread, and calls the hooks below on the way, in the order in which they are declared. It owns
// the window, the dialogs and the runtime. UI thread only.
class QorApp : private ui::WindowListener {
 public:
  ~QorApp() override;

  void set_positional_arguments(std::vector<std::string> arguments) {
    positional_arguments_ = std::move(arguments);
  }
  // The names on the command line that no flag had when it was read. One that is still unknown once
  // the plug-in has registered its flags ends the start.
  void set_unknown_command_line_flags(std::vector<std::string> names) {
    unknown_command_line_flags_ = std::move(names);
  }

  // False when the start has failed already; `quit()` then says why.
  bool OnInitialize();
  // Ends the process with the recorded exit code. Only with QOR_FULL_TEARDOWN set to "1" does it
  // take everything down in order and return.
  void OnDestroy();

  const SelfQuit& quit() const { return quit_; }

 protected:
  // Goes on with the start, from the message loop. It may be called from within a dialog.
  using Resume = std::function<void(PathConfig paths)>;

  // `name` is that of the configuration file and the window's first title.
  QorApp(ui::WindowedAppContext& context, std::string name, const PPCImageInfo& image);

  // The paths are those of the flags, before the configuration file is read.
  virtual void OnConfigurePaths(PathConfig& paths) {}
  virtual void OnPostInitLogging() {}
  // Before the GPU plug-in loads and the window opens.
  virtual void OnPreSetup(RuntimeConfig& config) {}
  virtual std::string GpuBackend() const { return "any"; }
  virtual void OnConfigureFonts(ImFontAtlas* atlas) {}
  virtual void OnCreateDialogs(ui::ImGuiDrawer* drawer) {}
  // Calls `resume` once, now or when the player has chosen; dialogs are drawn meanwhile.
  virtual void OnFinalizePaths(PathConfig paths, Resume resume) { resume(std::move(paths)); }
  virtual void OnPostLoadXexImage() {}
  virtual void OnPostSetup() {}
  virtual void OnPreLaunchModule() {}
  // The game's main thread exists and has not run yet.
  virtual void OnPostLaunchModule() {}
  // At the end, whichever of the steps above have been taken. The game has been told to stop.
  virtual void OnShutdown() {}
  // Only in a full teardown: the game's threads have ended, the window and the runtime still exist.
  virtual void OnTearDown() {}

  // At any time while the window is open.
  virtual void OnDpiScaleChanged(float scale) {}

  // For a command line that names no flag of the program.
  static constexpr int kUsageExitCode = 2;

  // Flushes the log and ends the process at once: no destructor runs under the game's threads.
  [[noreturn]] static void ExitNow(int exit_code);

  ui::WindowedAppContext& app_context() const { return context_; }
  const std::vector<std::string>& positional_arguments() const { return positional_arguments_; }
  const PathConfig& paths() const { return paths_; }
  // Each is null until its step has been taken.
  ui::Window* window() const { return window_.get(); }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_.get(); }
  Runtime* runtime() const { return runtime_.get(); }
  // Empty until the game's main thread has been let go.
  std::optional<Clock::time_point> launched_at() const { return launched_at_; }

 private:
  // Empty for a step that has succeeded, else what the player is told.
  using Failure = std::optional<std::string>;

  Failure SetUpEnvironment();
  Failure LoadGraphics();
  Failure CheckCommandLineFlags() const;
  Failure SetUpPresentation();
  bool AttachPresenter();
  bool WindowShows() const;
  // What the player is told when the window shows nothing, for the reason that was logged.
  std::string CannotShowWindow(std::string reason) const;
  Failure SetUpRuntime();
  Failure LaunchModule();
  void ContinueStart(PathConfig paths);
  void WarnOfUnknownFlags() const;
  // Records the first reason to quit and ends the message loop. The exit code is 0 when the game's
  // main thread has ended, else 1, unless one is given.
  void Quit(SelfQuitCause cause, std::string_view reason, std::string detail = {},
            std::optional<int> exit_code = std::nullopt);
  void TearDown();

  void OnClosing() override;
  void OnDpiChanged() override;

  ui::WindowedAppContext& context_;
  const std::string name_;
  const PPCImageInfo& image_;
  std::vector<std::string> positional_arguments_;
  std::vector<std::string> unknown_command_line_flags_;
  // Names from the command line or the configuration file that were unknown when it was read.
  std::vector<std::string> unclaimed_flags_;
  PathConfig paths_;
  SelfQuit quit_;
  std::optional<Clock::time_point> launched_at_;

  // Holds the graphics system until the runtime takes it.
  std::unique_ptr<RuntimeConfig> config_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer_;
  std::jthread main_thread_watcher_;
};

namespace ui {

using WindowedAppCreator = std::unique_ptr<QorApp> (*)(WindowedAppContext& context);

// The program defines this, to give `main` its application class.
WindowedAppCreator GetWindowedAppCreator();

}  // namespace ui
}  // namespace qor
